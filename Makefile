# The README's commands: `make run`, `make install` and `make test`.
# `make run` and `make install` need only a C++ compiler, CMake and make;
# `make test` installs what the checks need (Debian packages, as root).

# The top of the source tree, so that `make -f PATH/Makefile` works from any
# folder. Paths are text here, never words: make's own abspath, dir and
# lastword split them at spaces. This Makefile is the one make has read so
# far, so MAKEFILE_LIST is its path.
this_makefile := $(strip $(MAKEFILE_LIST))
TOP := $(subst /Makefile<end>,,$(if $(filter /%,$(firstword $(this_makefile))),,$(CURDIR)/)$(this_makefile)<end>)
# A path as one word of the shell, whatever characters it holds:
#   $(call quoted,it's here) -> 'it'\''s here'
quoted = '$(subst ','\'',$(1))'
# A path made absolute, as text.
absolute = $(if $(filter /%,$(firstword $(1))),$(1),$(CURDIR)/$(1))

BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE   ?= cmake
# Further options for configuring $(BUILD), e.g. -DCMAKE_CXX_COMPILER=clang++.
# The build type is CMakeLists.txt's (RelWithDebInfo unless one is given).
CMAKE_FLAGS ?=
# `make install`: under $(DESTDIR)$(PREFIX), the program stripped. `make
# uninstall` removes what the last install from $(BUILD) put there, under the
# same DESTDIR.
PREFIX  ?= /usr/local
DESTDIR ?=
# Further builds of `make test`: sanitizers, aarch64 under qemu, fuzzers.
BUILD_ASAN    ?= build-asan
BUILD_AARCH64 ?= build-aarch64
BUILD_FUZZ    ?= build-fuzz
# korvelan.exe for 64-bit Windows (`make windows`), and its checks under wine.
BUILD_WINDOWS ?= build-windows
WINDOWS_CMAKE  = $(CMAKE) -S $(call quoted,$(TOP)) -B $(call quoted,$(BUILD_WINDOWS)) \
                 -DCMAKE_TOOLCHAIN_FILE=$(call quoted,$(TOP)/cmake/x86_64-w64-mingw32.cmake)
# The wine prefix, as the toolchain file set it for the Windows build.
WINE_PREFIX    = "$$(sed -n 's/^KORVELAN_WINE_PREFIX:PATH=//p' $(call quoted,$(call absolute,$(BUILD_WINDOWS))/CMakeCache.txt))"
# `make package`: the release artefacts in $(DIST), built in
# $(BUILD_PACKAGE)-amd64, -arm64 and -windows (scripts/package.sh).
BUILD_PACKAGE ?= build-package
DIST          ?= dist
# `make bench` (not part of `make test`): its own optimized build; BENCH_ROUNDS
# pairs of korvelan and cp runs give the median ratio.
BUILD_BENCH   ?= build-bench
BENCH_ROUNDS  ?= 51
FUZZ_SECONDS  ?= 60
# `make web`: the page and the program as a WebAssembly module, in
# $(BUILD_WEB)/site for any static server. Needs Debian's clang-16 with its
# wasm32 WASI libraries, and npm for the page's JavaScript (pinned in
# web/package-lock.json); `make run` never does.
BUILD_WEB     ?= build-web
# Any single test that runs longer than this many seconds fails, so a hang
# (under qemu too) ends the phase instead of stalling it.
TEST_TIMEOUT  ?= 300
CTEST = ctest --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT)
# A sanitizer report ends the program with status 86, never with the
# program's own status 1, and prints the stack.
SANITIZER_ENV = ASAN_OPTIONS=exitcode=86:detect_leaks=1 \
                UBSAN_OPTIONS=exitcode=86:halt_on_error=1:print_stacktrace=1

.PHONY: run test build deps clean install uninstall test-native test-asan test-aarch64 \
        test-windows test-fuzz test-package test-web bench bench-web windows package package-native web web-paths FORCE

# Every path below goes to the shell quoted: a folder may hold spaces,
# quotes, brackets or `*`.
Q_TOP  = $(call quoted,$(TOP))
Q_BUILD = $(call quoted,$(BUILD))

# Configures quietly (warnings and notices only) so the program's banner is
# easy to find; the tests are configured only where GoogleTest is found, and
# a tool they miss is no warning here. The build's own make says nothing
# about the folders it enters.
build:
	@$(CMAKE) -S $(Q_TOP) -B $(Q_BUILD) --log-level=NOTICE -DKORVELAN_QUIET_TEST_TOOLS=ON \
	    $(CMAKE_FLAGS)
	@MAKEFLAGS=--no-print-directory $(CMAKE) --build $(Q_BUILD) -j $(JOBS) --target korvelan

run: build
	@$(call quoted,$(call absolute,$(BUILD))/src/app/korvelan)

install: build
	DESTDIR=$(call quoted,$(DESTDIR)) $(CMAKE) --install $(Q_BUILD) --prefix $(call quoted,$(PREFIX)) \
	    --strip

uninstall:
	DESTDIR=$(call quoted,$(DESTDIR)) $(CMAKE) \
	    -DMANIFEST=$(call quoted,$(call absolute,$(BUILD))/install_manifest.txt) \
	    -DPREFIX=$(call quoted,$(PREFIX)) -P $(Q_TOP)/cmake/uninstall.cmake

deps:
	$(Q_TOP)/scripts/install-deps.sh

# Every check, one phase after the other; each prints its time, the first
# failure fails the target.
test: deps
	@$(Q_TOP)/scripts/timed.sh native $(MAKE) -f $(call quoted,$(TOP)/Makefile) --no-print-directory test-native
	@$(Q_TOP)/scripts/timed.sh sanitizers $(MAKE) -f $(call quoted,$(TOP)/Makefile) --no-print-directory test-asan
	@$(Q_TOP)/scripts/timed.sh aarch64 $(MAKE) -f $(call quoted,$(TOP)/Makefile) --no-print-directory test-aarch64
	@$(Q_TOP)/scripts/timed.sh windows $(MAKE) -f $(call quoted,$(TOP)/Makefile) --no-print-directory test-windows
	@$(Q_TOP)/scripts/timed.sh package $(MAKE) -f $(call quoted,$(TOP)/Makefile) --no-print-directory test-package
	@$(Q_TOP)/scripts/timed.sh web $(MAKE) -f $(call quoted,$(TOP)/Makefile) --no-print-directory test-web
	@$(Q_TOP)/scripts/timed.sh fuzz $(MAKE) -f $(call quoted,$(TOP)/Makefile) --no-print-directory test-fuzz

test-native:
	$(CMAKE) -S $(Q_TOP) -B $(Q_BUILD) -DKORVELAN_TESTS=ON $(CMAKE_FLAGS)
	$(CMAKE) --build $(Q_BUILD) -j $(JOBS)
	cd $(Q_BUILD) && $(CTEST)

test-asan:
	$(CMAKE) -S $(Q_TOP) -B $(call quoted,$(BUILD_ASAN)) -DKORVELAN_TESTS=ON \
	    -DCMAKE_TOOLCHAIN_FILE=$(call quoted,$(TOP)/cmake/sanitize.cmake)
	$(CMAKE) --build $(call quoted,$(BUILD_ASAN)) -j $(JOBS)
	cd $(call quoted,$(BUILD_ASAN)) && $(SANITIZER_ENV) $(CTEST)

test-aarch64:
	$(CMAKE) -S $(Q_TOP) -B $(call quoted,$(BUILD_AARCH64)) -DKORVELAN_TESTS=ON \
	    -DCMAKE_TOOLCHAIN_FILE=$(call quoted,$(TOP)/cmake/aarch64-linux-gnu.cmake)
	$(CMAKE) --build $(call quoted,$(BUILD_AARCH64)) -j $(JOBS)
	cd $(call quoted,$(BUILD_AARCH64)) && $(CTEST)

# korvelan.exe and the unit checks that build for Windows, run under wine;
# the end-to-end checks of the native build start korvelan.exe under wine.
# One wine server serves the whole phase (scripts/wine-server.sh). The cases
# skipped there are listed at the end.
test-windows:
	$(CMAKE) -S $(Q_TOP) -B $(Q_BUILD) -DKORVELAN_TESTS=ON $(CMAKE_FLAGS)
	$(CMAKE) --build $(Q_BUILD) -j $(JOBS) --target e2e_tests
	$(WINDOWS_CMAKE) -DKORVELAN_TESTS=ON \
	    -DKORVELAN_E2E_HARNESS=$(call quoted,$(call absolute,$(BUILD))/tests/e2e/e2e_tests)
	$(CMAKE) --build $(call quoted,$(BUILD_WINDOWS)) -j $(JOBS)
	$(Q_TOP)/scripts/wine-server.sh start $(WINE_PREFIX)
	cd $(call quoted,$(BUILD_WINDOWS)) && $(CTEST); status=$$?; \
	    $(Q_TOP)/scripts/wine-server.sh stop $(WINE_PREFIX); exit $$status
	@echo "Cases skipped under wine, each after its reason:"
	@grep -B1 '^\[  SKIPPED \] .*ms)$$' $(call quoted,$(BUILD_WINDOWS))/Testing/Temporary/LastTest.log | \
	    grep -v -e '^--$$' -e ': Skipped$$' || true

# Every artefact of `make package` built, checked as a user meets it and
# built a second time from the source archive (scripts/package-check.sh).
test-package:
	JOBS=$(JOBS) $(Q_TOP)/scripts/package-check.sh $(call quoted,$(BUILD_PACKAGE)) $(call quoted,$(DIST))

test-fuzz:
	$(Q_TOP)/scripts/fuzz.sh $(call quoted,$(BUILD_FUZZ)) $(FUZZ_SECONDS)

# Measures, never fails on a figure: Google Benchmark timings of the
# per-piece functions, then the largest job against cp and korvelan's peak
# memory for 50 and 32767 pieces.
bench:
	$(Q_TOP)/scripts/install-deps.sh libbenchmark-dev
	$(CMAKE) -S $(Q_TOP) -B $(call quoted,$(BUILD_BENCH)) -DKORVELAN_BENCH=ON
	$(CMAKE) --build $(call quoted,$(BUILD_BENCH)) -j $(JOBS) --target korvelan bench_hot_functions \
	    bench_whole_job
	$(call quoted,$(call absolute,$(BUILD_BENCH))/bench/bench_hot_functions)
	$(call quoted,$(call absolute,$(BUILD_BENCH))/bench/bench_whole_job) \
	    $(call quoted,$(call absolute,$(BUILD_BENCH))/src/app/korvelan) $(BENCH_ROUNDS)

# korvelan.exe alone, with the mingw-w64 compiler: $(BUILD_WINDOWS)/src/app/korvelan.exe
windows:
	$(WINDOWS_CMAKE) -DKORVELAN_TESTS=OFF
	$(CMAKE) --build $(call quoted,$(BUILD_WINDOWS)) -j $(JOBS) --target korvelan

# The packages, the Debian ones for amd64 and arm64, the Linux archives, the
# Windows zip and the source archive, with SHA256SUMS: $(DIST)
package:
	JOBS=$(JOBS) $(Q_TOP)/scripts/package.sh $(call quoted,$(BUILD_PACKAGE)) $(call quoted,$(DIST))

# The package for this machine alone, with its own compiler: the Debian
# package where dpkg-deb is found, else the Linux archive, in $(DIST).
package-native:
	JOBS=$(JOBS) $(Q_TOP)/scripts/package.sh --native $(call quoted,$(BUILD_PACKAGE)) \
	    $(call quoted,$(DIST))

# The page: the program's run and the page's driver as one WebAssembly
# module; the page's modules bundled into one script; the HTML, CSS,
# manifest, icons and the service worker. Nothing is fetched from elsewhere
# when the page runs.
# make's own rules take a path as words, so the page's sources and site are
# named as make can hold them: relative to the project folder when make runs
# there (its path may then hold anything), and the site below $(BUILD_WEB).
# Every path given to the shell is quoted as above.
ifeq ($(TOP),$(CURDIR))
WEB_SRC     = web
else
WEB_SRC     = $(TOP)/web
endif
WEB_SITE    = $(BUILD_WEB)/site
WEB_SCRIPTS = $(wildcard $(WEB_SRC)/*.js $(WEB_SRC)/*.mjs)
WEB_MODULES = $(WEB_SRC)/node_modules/.package-lock.json
Q_WEB_SRC   = $(call quoted,$(WEB_SRC))
Q_SITE      = $(call quoted,$(WEB_SITE))

# The site's files; the service worker caches them, and names the cache
# after a digest of them, so that a new build replaces it. Beside each text
# file and the module, its .gz and .br for servers that send those.
WEB_COPIED  = index.html style.css manifest.webmanifest icon.svg icon-192.png icon-512.png
WEB_CACHED  = korvelan.wasm korvelan.js $(WEB_COPIED)
WEB_PACKED  = korvelan.wasm korvelan.js index.html style.css manifest.webmanifest icon.svg sw.js

web: web-paths $(addprefix $(WEB_SITE)/,$(WEB_CACHED) sw.js $(addsuffix .gz,$(WEB_PACKED)) $(addsuffix .br,$(WEB_PACKED)))

# From another folder, a project path with blanks cannot be a path of make's
# rules: the page is then built from the project folder (make web there).
web-paths:
	@if [ $(words $(WEB_SRC) $(WEB_SITE)) -ne 2 ]; then \
	    echo "make web: run it in the project folder, or give BUILD_WEB without blanks" >&2; exit 2; fi

# The module is CMake's target korvelan_web (web/CMakeLists.txt), built for
# wasm32-wasi (cmake/wasm32-wasi.cmake) in $(BUILD_WEB)/module with the
# sources and flags of every other build; CMake knows when it is up to date.
$(WEB_SITE)/korvelan.wasm: FORCE
	@$(CMAKE) -S $(Q_TOP) -B $(call quoted,$(BUILD_WEB)/module) --log-level=WARNING \
	    -DCMAKE_TOOLCHAIN_FILE=$(call quoted,$(TOP)/cmake/wasm32-wasi.cmake) -DKORVELAN_TESTS=OFF \
	    -DKORVELAN_WEB_SITE=$(call quoted,$(call absolute,$(WEB_SITE)))
	@MAKEFLAGS=--no-print-directory $(CMAKE) --build $(call quoted,$(BUILD_WEB)/module) -j $(JOBS) \
	    --target korvelan_web

FORCE:

$(WEB_MODULES): $(WEB_SRC)/package-lock.json
	cd $(Q_WEB_SRC) && npm ci --no-audit --no-fund

$(WEB_SITE)/korvelan.js: $(WEB_SCRIPTS) $(WEB_MODULES)
	@mkdir -p $(@D)
	$(Q_WEB_SRC)/node_modules/.bin/esbuild $(Q_WEB_SRC)/main.js --bundle --format=esm --minify \
	    --target=es2020 --log-level=warning --outfile=$(call quoted,$@)

$(WEB_SITE)/%: $(WEB_SRC)/%
	@mkdir -p $(call quoted,$(@D))
	cp $(call quoted,$<) $(call quoted,$@)

# The page holds its first picture, the default answers' object, drawn from
# the module's run (web/prerender.mjs).
$(WEB_SITE)/index.html: $(WEB_SRC)/index.html $(WEB_SITE)/korvelan.wasm $(WEB_SCRIPTS)
	node $(Q_WEB_SRC)/prerender.mjs $(call quoted,$<) $(Q_SITE)/korvelan.wasm $(call quoted,$@)

# The service worker, with the site's files and their digest written in.
$(WEB_SITE)/sw.js: $(WEB_SRC)/sw.js $(addprefix $(WEB_SITE)/,$(WEB_CACHED))
	sed -e "s/SITE_DIGEST/$$(cd $(Q_SITE) && cat $(WEB_CACHED) | sha256sum | cut -c1-16)/" \
	    -e "s/'SITE_FILES'/$(foreach file,$(WEB_CACHED),'$(file)',)/" $(call quoted,$<) > $(call quoted,$@)

$(WEB_SITE)/%.gz $(WEB_SITE)/%.br: $(WEB_SITE)/% $(WEB_SRC)/compress.mjs
	node $(Q_WEB_SRC)/compress.mjs $(call quoted,$<)

# The page's pure functions and the 3D view's arithmetic under node, the
# module under node's WASI against the console program on the end-to-end
# jobs, then the page from a local server in headless Chromium, and in
# Firefox on a virtual X display (headless Firefox has no WebGL), then the
# page's 3D view in both (its arithmetic's checks in Chromium only). The
# steps share nothing (each suite serves the site itself and starts its own
# browser), so they run side by side on one virtual display, all at once
# unless WEB_JOBS says fewer: their browsers wait on pages much of the time,
# which leaves a machine's cores idle when one step runs at a time. The
# checks under node that need no module run while the site is built. Each
# step's output is shown whole when it ends.
WEB_STEPS = view-chromium page-firefox page-chromium units module view-firefox
WEB_JOBS ?= $(words $(WEB_STEPS))
test-web: build web-paths
	xvfb-run -a $(MAKE) -f $(call quoted,$(TOP)/Makefile) --no-print-directory -O -j $(WEB_JOBS) \
	    $(addprefix test-web-,$(WEB_STEPS))

test-web-units: $(WEB_MODULES)
	node $(Q_WEB_SRC)/test/unit_test.mjs
	node $(Q_WEB_SRC)/test/view_unit_test.mjs
test-web-module: web
	node $(Q_WEB_SRC)/test/module_test.mjs $(Q_SITE)/korvelan.wasm $(Q_BUILD)/src/app/korvelan \
	    $(Q_TOP)/tests/e2e/golden
.PHONY: $(addprefix test-web-,$(WEB_STEPS))
test-web-page-chromium test-web-page-firefox: test-web-page-%: web
	node $(Q_WEB_SRC)/test/page_test.mjs $(Q_SITE) $(Q_BUILD)/src/app/korvelan $(Q_TOP)/tests/e2e/golden $*
test-web-view-chromium test-web-view-firefox: test-web-view-%: web
	node $(Q_WEB_SRC)/test/view_test.mjs $(Q_SITE) $*

# The page's figures, printed, never asserted: the first picture (warm and
# fresh) and 32,767 pieces drawn, in both engines.
bench-web: web
	node $(Q_WEB_SRC)/test/bench_page.mjs $(Q_SITE) chromium
	xvfb-run -a node $(Q_WEB_SRC)/test/bench_page.mjs $(Q_SITE) firefox

clean:
	rm -rf -- $(call quoted,$(BUILD)) $(call quoted,$(BUILD_ASAN)) $(call quoted,$(BUILD_AARCH64)) \
	    $(call quoted,$(BUILD_WINDOWS)) $(call quoted,$(BUILD_FUZZ)) $(call quoted,$(BUILD_BENCH)) \
	    $(call quoted,$(BUILD_WEB)) $(call quoted,$(DIST))
	rm -rf -- $(call quoted,$(BUILD_PACKAGE))-amd64 $(call quoted,$(BUILD_PACKAGE))-arm64 \
	    $(call quoted,$(BUILD_PACKAGE))-windows $(call quoted,$(BUILD_PACKAGE))-native \
	    $(call quoted,$(BUILD_PACKAGE))-stage $(call quoted,$(BUILD_PACKAGE))-check
