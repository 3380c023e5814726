// Faults on demand for the end-to-end checks, loaded into korvelan with
// LD_PRELOAD. Environment variables choose them:
//   KORVELAN_FAULT_WRITE=N        the N-th write() to a file whose name ends
//                                 in ".pov" fails with EIO; the others go through
//   KORVELAN_FAULT_ALLOCATION=N   every malloc of N bytes or more fails
//   KORVELAN_FAULT_LOG=PATH       a line is appended to PATH for each fault
//                                 injected, so a check can tell that the
//                                 shim was in effect (a sanitizer runtime
//                                 keeps malloc for itself)
// Only the program's own calls of write() are seen (the C library's stdio
// calls its internal one), so the console is never counted.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

long number_from(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atol(text) : 0;
}

void log_fault(const char* what) {
    const char* path = std::getenv("KORVELAN_FAULT_LOG");
    if (path == nullptr) {
        return;
    }
    const int log = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
        const ssize_t ignored = write(log, what, std::strlen(what));
        (void)ignored;
        close(log);
    }
}

// Whether `descriptor` is open on a file whose name ends in ".pov".
bool scene_file_descriptor(int descriptor) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    return length >= 4 && std::memcmp(target + length - 4, ".pov", 4) == 0;
}

long scene_file_writes = 0;

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    static const long smallest_refused = number_from("KORVELAN_FAULT_ALLOCATION");
    if (smallest_refused > 0 && size >= static_cast<std::size_t>(smallest_refused)) {
        log_fault("allocation refused\n");
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

ssize_t write(int descriptor, const void* bytes, std::size_t size) {
    static const long failing_write = number_from("KORVELAN_FAULT_WRITE");
    if (failing_write > 0 && scene_file_descriptor(descriptor) &&
        ++scene_file_writes == failing_write) {
        log_fault("write failed\n");
        errno = EIO;
        return -1;
    }
    return syscall(SYS_write, descriptor, bytes, size);
}

}  // extern "C"
