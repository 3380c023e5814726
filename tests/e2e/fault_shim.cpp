// Faults on demand for the end-to-end checks, loaded into korvelan with
// LD_PRELOAD. Environment variables choose them:
//   KORVELAN_FAULT_WRITE=N        the N-th write() to a file whose name ends
//                                 in ".pov" fails with EIO; the others go through
//   KORVELAN_FAULT_CLOSE=1        the close() of a file whose name ends in
//                                 ".pov" closes it, then fails with EIO, as a
//                                 file system that stores at the close does
//   KORVELAN_SLOW_WRITE=MS        every write() to a file whose name ends in
//                                 ".pov" waits MS milliseconds first: a slow disk
//   KORVELAN_FAULT_ALLOCATION=N   every malloc of N bytes or more fails
//   KORVELAN_FAULT_LOG=PATH       a line is appended to PATH for each fault
//                                 injected, so a check can tell that the
//                                 shim was in effect (a sanitizer runtime
//                                 keeps malloc for itself)
// Only the program's own calls of write() and close() are seen (the C
// library's stdio calls its internal ones), so the console is never counted.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
    static const long slow_write_ms = number_from("KORVELAN_SLOW_WRITE");
    if (slow_write_ms > 0 && scene_file_descriptor(descriptor)) {
        log_fault("slow write\n");
        const timespec pause = {slow_write_ms / 1000, (slow_write_ms % 1000) * 1000000};
        nanosleep(&pause, nullptr);
    }
    if (failing_write > 0 && scene_file_descriptor(descriptor) &&
        ++scene_file_writes == failing_write) {
        log_fault("write failed\n");
        errno = EIO;
        return -1;
    }
    return syscall(SYS_write, descriptor, bytes, size);
}

int close(int descriptor) {
    static const bool failing_close = number_from("KORVELAN_FAULT_CLOSE") > 0;
    const bool scene_file = failing_close && scene_file_descriptor(descriptor);
    const long closed = syscall(SYS_close, descriptor);
    if (scene_file && closed == 0) {
        log_fault("close failed\n");
        errno = EIO;
        return -1;
    }
    return static_cast<int>(closed);
}

}  // extern "C"
