// Files and writes on POSIX systems: the console-file check, the scene file
// opened, locked and emptied, the guarded write and the checked close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <initializer_list>

#include "platform/platform.h"

namespace platform {
namespace {

// Holds an exclusive lock on all of the file until it is closed, waiting
// while another process holds one: a second korvelan run on the same file
// waits here while the first one writes. `waiting` is called once, before
// the wait, when the lock is not free at once. A record lock (fcntl) rather
// than flock: it is POSIX, and network file systems share it between
// machines. Where the file system keeps no locks (ENOLCK, EOPNOTSUPP and the
// like) the file is written without one rather than not at all.
void lock_whole_file(int descriptor, const std::function<void()>& waiting) {
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end, however far the file grows
    int result = fcntl(descriptor, F_SETLK, &whole);
    while (result != 0 && errno == EINTR) {
        result = fcntl(descriptor, F_SETLK, &whole);
    }
    if (result == 0 || (errno != EACCES && errno != EAGAIN)) {
        return;
    }
    if (waiting) {
        waiting();
    }
    while (fcntl(descriptor, F_SETLKW, &whole) != 0 && errno == EINTR) {
    }
}

// Whether the name still leads to the open file: another program may have
// renamed a file over it or removed it while this run waited for the lock,
// and then the open file is no longer the one the name shows. The name is
// followed through symbolic links, as the open followed it.
bool name_leads_to(const std::string& file_name, const struct stat& file) {
    struct stat named = {};
    return stat(file_name.c_str(), &named) == 0 && named.st_dev == file.st_dev &&
           named.st_ino == file.st_ino;
}

}  // namespace

bool is_console_file(const std::string& file_name) {
    struct stat named = {};
    if (stat(file_name.c_str(), &named) != 0 ||
        !(S_ISREG(named.st_mode) || S_ISFIFO(named.st_mode) || S_ISSOCK(named.st_mode))) {
        return false;
    }
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat console = {};
        if (fstat(descriptor, &console) == 0 && console.st_dev == named.st_dev &&
            console.st_ino == named.st_ino) {
            return true;
        }
    }
    return false;
}

// The file itself is opened, not replaced: its links, its mode and the file
// a symbolic link points to stay, as the shell's `>` keeps them. It is opened
// without emptying, so that a file another run is still writing is emptied
// only once that run has closed it; once the lock is held, a name that no
// longer leads to the locked file is opened again. A device or FIFO is
// neither locked nor emptied.
int create_file(const std::string& file_name, const std::function<void()>& waiting) {
    std::function<void()> first_wait = waiting;
    for (;;) {
        const int descriptor = open(file_name.c_str(), O_WRONLY | O_CREAT, 0666);
        if (descriptor < 0) {
            return -1;
        }
        struct stat file = {};
        if (fstat(descriptor, &file) != 0) {
            close(descriptor);
            return -1;
        }
        if (!S_ISREG(file.st_mode)) {
            return descriptor;
        }
        lock_whole_file(descriptor, first_wait);
        if (!name_leads_to(file_name, file)) {
            // The run has said that it waits; it says it only once.
            first_wait = nullptr;
            close(descriptor);
            continue;
        }
        if (ftruncate(descriptor, 0) != 0) {
            close(descriptor);
            return -1;
        }
        return descriptor;
    }
}

// SIGPIPE is held back during the write: a reader of the file that has quit
// fails it with EPIPE. The signal it left pending is discarded (an ignored
// signal is never delivered) before it could end the process.
std::ptrdiff_t write_some(int descriptor, const char* bytes, std::size_t length) {
    sigset_t pipe_signal;
    sigset_t previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_signal, &previous);
    const ssize_t written = write(descriptor, bytes, length);
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        struct sigaction ignore = {};
        struct sigaction action = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &action);
        sigaction(SIGPIPE, &action, nullptr);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return static_cast<std::ptrdiff_t>(written);
}

// A file system may store the written bytes only at the close and report a
// failure there (a network file system, a full disk): the close counts.
bool close_file(int descriptor) {
    return close(descriptor) == 0;
}

}  // namespace platform
