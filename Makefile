# The README's two commands: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE   ?= cmake
# Further builds of `make test`: sanitizers, aarch64 under qemu, fuzzers.
BUILD_ASAN    ?= build-asan
BUILD_AARCH64 ?= build-aarch64
BUILD_FUZZ    ?= build-fuzz
# korvelan.exe for 64-bit Windows (`make windows`), and its checks under wine.
BUILD_WINDOWS ?= build-windows
WINDOWS_CMAKE  = $(CMAKE) -S . -B $(BUILD_WINDOWS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                 -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/x86_64-w64-mingw32.cmake
WINE_PREFIX    = $(abspath $(BUILD_WINDOWS))/wine-prefix
# `make bench` (not part of `make test`): its own optimized build; BENCH_ROUNDS
# pairs of korvelan and cp runs give the median ratio.
BUILD_BENCH   ?= build-bench
BENCH_ROUNDS  ?= 51
FUZZ_SECONDS  ?= 60
# Any single test that runs longer than this many seconds fails, so a hang
# (under qemu too) ends the phase instead of stalling it.
TEST_TIMEOUT  ?= 300
CTEST = ctest --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT)
# A sanitizer report ends the program with status 86, never with the
# program's own status 1, and prints the stack.
SANITIZER_ENV = ASAN_OPTIONS=exitcode=86:detect_leaks=1 \
                UBSAN_OPTIONS=exitcode=86:halt_on_error=1:print_stacktrace=1

.PHONY: run test build deps clean test-native test-asan test-aarch64 test-windows test-fuzz \
        bench windows

build:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/src/app/korvelan

deps:
	./scripts/install-deps.sh

# Every check, one phase after the other; each prints its time, the first
# failure fails the target.
test: deps
	@scripts/timed.sh native $(MAKE) --no-print-directory test-native
	@scripts/timed.sh sanitizers $(MAKE) --no-print-directory test-asan
	@scripts/timed.sh aarch64 $(MAKE) --no-print-directory test-aarch64
	@scripts/timed.sh windows $(MAKE) --no-print-directory test-windows
	@scripts/timed.sh fuzz $(MAKE) --no-print-directory test-fuzz

test-native: build
	cd $(BUILD) && $(CTEST)

test-asan:
	$(CMAKE) -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/sanitize.cmake
	$(CMAKE) --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && $(SANITIZER_ENV) $(CTEST)

test-aarch64:
	$(CMAKE) -S . -B $(BUILD_AARCH64) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake
	$(CMAKE) --build $(BUILD_AARCH64) -j $(JOBS)
	cd $(BUILD_AARCH64) && $(CTEST)

# korvelan.exe and the unit checks that build for Windows, run under wine;
# the end-to-end checks of the native build start korvelan.exe under wine.
# wine sets its prefix up once before (some seconds), so that cannot count
# against the time of a test. The cases skipped there are listed at the end.
test-windows: build
	$(WINDOWS_CMAKE) -DKORVELAN_TESTS=ON \
	    -DKORVELAN_E2E_HARNESS=$(abspath $(BUILD))/tests/e2e/e2e_tests
	$(CMAKE) --build $(BUILD_WINDOWS) -j $(JOBS)
	scripts/wine.sh $(WINE_PREFIX) wineboot --init < /dev/null
	WINEPREFIX=$(WINE_PREFIX) wineserver --wait
	cd $(BUILD_WINDOWS) && $(CTEST)
	@echo "Cases skipped under wine, each after its reason:"
	@grep -B1 '^\[  SKIPPED \] .*ms)$$' $(BUILD_WINDOWS)/Testing/Temporary/LastTest.log | \
	    grep -v -e '^--$$' -e ': Skipped$$' || true

test-fuzz:
	scripts/fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

# Measures, never fails on a figure: Google Benchmark timings of the
# per-piece functions, then the largest job against cp and korvelan's peak
# memory for 50 and 32767 pieces.
bench:
	./scripts/install-deps.sh libbenchmark-dev
	$(CMAKE) -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELAN_BENCH=ON
	$(CMAKE) --build $(BUILD_BENCH) -j $(JOBS) --target korvelan bench_hot_functions bench_whole_job
	./$(BUILD_BENCH)/bench/bench_hot_functions
	./$(BUILD_BENCH)/bench/bench_whole_job ./$(BUILD_BENCH)/src/app/korvelan $(BENCH_ROUNDS)

# korvelan.exe alone, with the mingw-w64 compiler: $(BUILD_WINDOWS)/src/app/korvelan.exe
windows:
	$(WINDOWS_CMAKE) -DKORVELAN_TESTS=OFF
	$(CMAKE) --build $(BUILD_WINDOWS) -j $(JOBS) --target korvelan

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_AARCH64) $(BUILD_WINDOWS) $(BUILD_FUZZ) $(BUILD_BENCH)
