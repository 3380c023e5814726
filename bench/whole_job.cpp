// Whole-process benchmark of korvelan's largest job: length 20, 32767 pieces,
// 1 twist, the file written into a fresh temporary folder. Each round runs
// korvelan, then `cp` of the very file it wrote to a new file in the same
// folder, and takes the ratio of the two wall-clock times; the rounds
// alternate the two programs so that both see the same load, and the median
// of the ratios is printed. Then the peak resident memory of korvelan, from
// wait4's rusage, for the default 50 pieces and for 32767 pieces.
//
// Usage: bench_whole_job KORVELAN [ROUNDS]
// Prints figures; the exit status is 0 unless a run failed (it does not judge
// the figures).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int warm_up_rounds = 3;
constexpr int default_rounds = 51;
constexpr int memory_runs = 15;

// The dialogue's six answers: file name, union and quadric names (defaults),
// length, pieces, twists.
const char* const largest_answers = "largest.pov\n\n\n20\n32767\n1\n";
const char* const default_answers = "default.pov\n\n\n\n\n\n";

struct run_figures {
    double wall_ms = 0;
    double cpu_ms = 0;  // user + system; the kernel's split of the two is sampled
    long peak_kib = 0;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_whole_job: %s\n", what.c_str());
    std::exit(1);
}

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ms(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs `argv` in `folder` with standard input from `input` (nullptr: /dev/null)
// and standard output to /dev/null; fails unless it ends with status 0.
run_figures run(const std::string& folder, const std::vector<std::string>& argv,
                const char* input) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const std::string input_path = folder + "/answers";
    if (input != nullptr) {
        FILE* f = std::fopen(input_path.c_str(), "wb");
        if (f == nullptr || std::fputs(input, f) < 0 || std::fclose(f) != 0) {
            fail("cannot write " + input_path);
        }
    }
    const double start = now_ms();
    const pid_t child = fork();
    if (child < 0) {
        fail(std::string("fork: ") + std::strerror(errno));
    }
    if (child == 0) {
        const int in = open(input != nullptr ? input_path.c_str() : "/dev/null", O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        fail(std::string("wait4: ") + std::strerror(errno));
    }
    const double end = now_ms();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(argv[0] + " ended with status " + std::to_string(status));
    }
    run_figures figures;
    figures.wall_ms = end - start;
    figures.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
    figures.peak_kib = usage.ru_maxrss;  // kibibytes on Linux
    return figures;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long file_size(const std::string& path) {
    struct stat s {};
    if (stat(path.c_str(), &s) != 0) {
        fail("missing " + path);
    }
    return static_cast<long>(s.st_size);
}

void remove_file(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        fail("cannot remove " + path);
    }
}

std::string find_cp() {
    for (const char* path : {"/usr/bin/cp", "/bin/cp"}) {
        if (access(path, X_OK) == 0) {
            return path;
        }
    }
    fail("no cp in /usr/bin or /bin");
}

struct timing {
    std::vector<double> ratio, korvelan_wall, korvelan_cpu, cp_wall, cp_cpu;
};

// One round: korvelan writes largest.pov (a new file), then cp copies that
// file to copy.pov (a new file). Both files are removed before, untimed.
void round_of(const std::string& folder, const std::string& korvelan, const std::string& cp,
              timing* into) {
    const std::string written = folder + "/largest.pov";
    const std::string copy = folder + "/copy.pov";
    remove_file(written);
    remove_file(copy);
    const run_figures k = run(folder, {korvelan}, largest_answers);
    const run_figures c = run(folder, {cp, "largest.pov", "copy.pov"}, nullptr);
    if (into != nullptr) {
        into->ratio.push_back(k.wall_ms / c.wall_ms);
        into->korvelan_wall.push_back(k.wall_ms);
        into->korvelan_cpu.push_back(k.cpu_ms);
        into->cp_wall.push_back(c.wall_ms);
        into->cp_cpu.push_back(c.cpu_ms);
    }
}

// The median peak over several runs: the peak of one run varies by a few
// percent with where the shared libraries' pages happen to fall.
long peak_memory(const std::string& folder, const std::string& korvelan, const char* answers) {
    std::vector<double> peaks;
    for (int i = 0; i < memory_runs; ++i) {
        peaks.push_back(static_cast<double>(run(folder, {korvelan}, answers).peak_kib));
    }
    return static_cast<long>(median(peaks));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_whole_job KORVELAN [ROUNDS]\n");
        return 2;
    }
    char resolved[PATH_MAX];
    if (realpath(argv[1], resolved) == nullptr) {
        fail(std::string("no program ") + argv[1]);
    }
    const std::string korvelan = resolved;
    const int rounds = argc == 3 ? std::atoi(argv[2]) : default_rounds;
    if (rounds < 1) {
        fail("ROUNDS must be at least 1");
    }
    const std::string cp = find_cp();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvelan-bench.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        fail("cannot create a folder from " + pattern);
    }
    const std::string folder = pattern;

    for (int i = 0; i < warm_up_rounds; ++i) {
        round_of(folder, korvelan, cp, nullptr);
    }
    timing t;
    for (int i = 0; i < rounds; ++i) {
        round_of(folder, korvelan, cp, &t);
    }
    const long bytes = file_size(folder + "/largest.pov");
    if (file_size(folder + "/copy.pov") != bytes) {
        fail("the copy differs in size from korvelan's file");
    }

    const long peak_default = peak_memory(folder, korvelan, default_answers);
    const long peak_largest = peak_memory(folder, korvelan, largest_answers);

    for (const char* name : {"answers", "largest.pov", "copy.pov", "default.pov"}) {
        remove_file(folder + "/" + name);
    }
    rmdir(folder.c_str());

    std::printf("largest job: length 20, 32767 pieces, 1 twist; %ld bytes written into %s\n", bytes,
                folder.c_str());
    std::printf(
        "%d rounds, each korvelan then cp of its file (after %d warm-up rounds); medians:\n",
        rounds, warm_up_rounds);
    std::printf("  korvelan  %6.2f ms wall, %6.2f ms cpu\n", median(t.korvelan_wall),
                median(t.korvelan_cpu));
    std::printf("  cp        %6.2f ms wall, %6.2f ms cpu\n", median(t.cp_wall), median(t.cp_cpu));
    std::printf("median ratio korvelan / cp: %.2f  (target: at most 1)\n", median(t.ratio));
    std::printf("peak resident memory of korvelan (median of %d runs):\n", memory_runs);
    std::printf("     50 pieces: %6ld KiB\n", peak_default);
    std::printf("  32767 pieces: %6ld KiB  (%+.1f %%, target: within 5 %%)\n", peak_largest,
                100.0 * static_cast<double>(peak_largest - peak_default) /
                    static_cast<double>(peak_default));
    return 0;
}
