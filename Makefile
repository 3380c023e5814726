# The README's commands: `make run`, `make install` and `make test`.
# `make run` and `make install` need only a C++ compiler, CMake and make;
# `make test` installs what the checks need (Debian packages, as root).
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE   ?= cmake
# Further options for configuring $(BUILD), e.g. -DCMAKE_CXX_COMPILER=clang++.
CMAKE_FLAGS ?=
# `make install`: under $(DESTDIR)$(PREFIX), the program stripped.
PREFIX  ?= /usr/local
DESTDIR ?=
# Further builds of `make test`: sanitizers, aarch64 under qemu, fuzzers.
BUILD_ASAN    ?= build-asan
BUILD_AARCH64 ?= build-aarch64
BUILD_FUZZ    ?= build-fuzz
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

.PHONY: run test build deps clean install test-native test-asan test-aarch64 test-fuzz bench

# The top of the source tree, so that `make -f PATH/Makefile` works from any folder.
TOP := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))

# Configures quietly (warnings and notices only) so the program's banner is
# easy to find; the tests are built only where GoogleTest is found. The
# build's own make says nothing about the folders it enters.
build:
	@$(CMAKE) -S $(TOP) -B $(BUILD) --log-level=NOTICE -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	@MAKEFLAGS=--no-print-directory $(CMAKE) --build $(BUILD) -j $(JOBS) --target korvelan

run: build
	@$(BUILD)/src/app/korvelan

install: build
	DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD) --prefix "$(PREFIX)" --strip

deps:
	$(TOP)/scripts/install-deps.sh

# Every check, one phase after the other; each prints its time, the first
# failure fails the target.
test: deps
	@$(TOP)/scripts/timed.sh native $(MAKE) --no-print-directory test-native
	@$(TOP)/scripts/timed.sh sanitizers $(MAKE) --no-print-directory test-asan
	@$(TOP)/scripts/timed.sh aarch64 $(MAKE) --no-print-directory test-aarch64
	@$(TOP)/scripts/timed.sh fuzz $(MAKE) --no-print-directory test-fuzz

test-native:
	$(CMAKE) -S $(TOP) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELAN_TESTS=ON $(CMAKE_FLAGS)
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && $(CTEST)

test-asan:
	$(CMAKE) -S $(TOP) -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELAN_TESTS=ON \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/sanitize.cmake
	$(CMAKE) --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && $(SANITIZER_ENV) $(CTEST)

test-aarch64:
	$(CMAKE) -S $(TOP) -B $(BUILD_AARCH64) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELAN_TESTS=ON \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake
	$(CMAKE) --build $(BUILD_AARCH64) -j $(JOBS)
	cd $(BUILD_AARCH64) && $(CTEST)

test-fuzz:
	$(TOP)/scripts/fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

# Measures, never fails on a figure: Google Benchmark timings of the
# per-piece functions, then the largest job against cp and korvelan's peak
# memory for 50 and 32767 pieces.
bench:
	$(TOP)/scripts/install-deps.sh libbenchmark-dev
	$(CMAKE) -S $(TOP) -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELAN_BENCH=ON
	$(CMAKE) --build $(BUILD_BENCH) -j $(JOBS) --target korvelan bench_hot_functions bench_whole_job
	./$(BUILD_BENCH)/bench/bench_hot_functions
	./$(BUILD_BENCH)/bench/bench_whole_job ./$(BUILD_BENCH)/src/app/korvelan $(BENCH_ROUNDS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_AARCH64) $(BUILD_FUZZ) $(BUILD_BENCH)
