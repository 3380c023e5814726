// Starting korvelan and reading how it ended, shared by the process and the
// terminal session.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "program.h"

namespace harness {

// Starts `wrapped` + korvelan's command + `extra` in `folder`, with the given
// descriptors as its standard input and output (and error, for a terminal).
// posix_spawn rather than fork: a forked child of a test that itself runs
// under user-mode qemu never gets to its exec. Returns 0 or the error.
// With a terminal, korvelan is either the leader of a session of its own
// whose controlling terminal it is, or (`own_session` false) in a process
// group of its own within the test's session, where a stop signal stops it
// (the system discards one sent to a group that has no parent in its session).
int spawn_korvelan(pid_t& pid, const fs::path& folder, const wrapper& wrapped,
                   const std::vector<std::string>& extra, int input, int output,
                   const char* terminal = nullptr, bool own_session = true);

// Notes in `result` how the child ended, from its wait status.
void record_exit(int wait_status, outcome& result);

}  // namespace harness
