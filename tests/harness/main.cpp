// The test program's start for the cases that run korvelan:
//
// usage: e2e_tests [gtest options] [--windows] [EMULATOR ARGS...] KORVELAN
//
// With --windows, KORVELAN is korvelan.exe and the emulator wine: the
// console text is expected with CR LF line ends, a folder in a file name may
// be written with \ too, and the cases that need a Linux terminal or a
// Linux-only failure are skipped with the reason.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "program.h"

int main(int argc, char** argv) {
    using namespace harness;
    testing::InitGoogleTest(&argc, argv);
    int first = 1;
    if (argc > first && std::strcmp(argv[first], "--windows") == 0) {
        windows_program = true;
        ++first;
    }
    for (int i = first; i < argc; ++i) {
        korvelan_command.push_back(argv[i]);
    }
    // Listing the cases (CTest's discovery) needs no program.
    if (korvelan_command.empty() && testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (korvelan_command.empty()) {
        std::fprintf(stderr,
                     "usage: e2e_tests [gtest options] [--windows] [EMULATOR ARGS...] KORVELAN\n");
        return 2;
    }
    // The program runs in a folder of its own: its path must not depend on ours.
    std::string& program = korvelan_command.back();
    if (program.find('/') != std::string::npos) {
        program = fs::absolute(program).string();
    }
    // A console reader that quits must end korvelan, never the test program.
    std::signal(SIGPIPE, SIG_IGN);
    return RUN_ALL_TESTS();
}
