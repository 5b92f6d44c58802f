# Every target works alone on a fresh machine: test and demo install and build what they need.
SHELL := /bin/bash
PRESET ?= $(if $(CI),ci,default)
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
FRONTEND := frontend
# Where the machine's Node.js is older than the front-end tools need, scripts/deps.sh puts a current
# one in .cache/node; every step that runs node or npm then has it first on PATH. Expanded when a
# recipe runs, so a recipe after deps sees what deps just installed.
PROJECT_NODE := $(CURDIR)/.cache/node/bin
WITH_NODE = $(if $(wildcard $(PROJECT_NODE)/node),PATH="$(PROJECT_NODE):$$PATH")
NPM = $(WITH_NODE) npm

.PHONY: all deps build frontend-build cpp-build test test-cpp test-asan test-frontend test-e2e demo bench package clean
.PHONY: fuzz fuzz-build test-fuzz

all: build

deps:
	@scripts/deps.sh

build: deps
	$(MAKE) frontend-build cpp-build

frontend-build:
	cd $(FRONTEND) && $(NPM) run build

cpp-build:
	cmake --preset $(PRESET) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	$(MAKE) build
	$(MAKE) test-frontend
	$(MAKE) test-cpp
	$(MAKE) test-e2e
	$(MAKE) test-asan
	$(MAKE) test-fuzz
	$(MAKE) test-windows

test-cpp:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake --preset asan >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The parsers of outside input under libFuzzer (clang, ASan, UBSan): test-fuzz replays the committed
# corpus only; fuzz searches for new inputs, FUZZ_SECONDS per target (fuzz/run.sh).
fuzz-build:
	cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

test-fuzz: fuzz-build
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)

fuzz: deps fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh $(FUZZ_BUILD)

test-frontend:
	cd $(FRONTEND) && $(NPM) run typecheck && $(NPM) run lint && $(NPM) test

# The served page in Debian's Chromium (headless, fresh profile). The desktop window's test runs
# the program on its own Xvfb as part of test-cpp.
test-e2e:
	cd $(FRONTEND) && QUORVANE_BUILD_DIR=$(CURDIR)/$(BUILD) $(NPM) run e2e

DEMO_IMAGE := demo/demo.qvmem

$(DEMO_IMAGE):
	mkdir -p $(dir $@)
	$(BUILD)/quorvane-mkimage --players 30000 --seed 2026 -o $@

# The window when there is a display; otherwise the loopback address to open in a browser.
demo: deps
	$(MAKE) build
	$(MAKE) $(DEMO_IMAGE)
	@scripts/demo-read.sh $(BUILD)/quorvane $(DEMO_IMAGE)
	$(BUILD)/quorvane --image $(DEMO_IMAGE)

# The read benchmarks make two 1 GiB and two 2 GiB images in $(BUILD)/bench-data on their first run.
bench: deps
	$(MAKE) build
	cd $(FRONTEND) && $(NPM) run bench
	cd $(FRONTEND) && QUORVANE_BUILD_DIR=$(CURDIR)/$(BUILD) $(NPM) run bench:ui
	cd $(FRONTEND) && QUORVANE_BUILD_DIR=$(CURDIR)/$(BUILD) $(NPM) run bench:views
	for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] || continue; "$$b" || exit 1; done
	$(BUILD)/tests/load/loopback_load --build $(BUILD) --players 2000 --readers 50 --rate 1000 --seconds 30 \
	  --stalled 5 --slow 50 --rss-limit-mb 600

# The portable tarball and the .deb, then the signed release document for them. Needs the update
# signing key: QUORVANE_UPDATE_SECRET_KEY=/path/to/secret.key make package
package: deps frontend-build
	cmake --preset $(PRESET) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target quorvane
	cd $(BUILD) && cpack
	$(WITH_NODE) scripts/release-document.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD) $(FRONTEND)/dist

# The Windows program and its test programs, cross-built with mingw-w64 into $(WIN_BUILD); the
# libraries Debian ships only for Linux are built there once by scripts/windows-third-party.sh.
WIN_BUILD := build-windows
.PHONY: windows test-windows package-windows

windows: deps
	@scripts/windows-deps.sh
	[ -f $(FRONTEND)/dist/index.html ] || $(MAKE) frontend-build
	JOBS=$(JOBS) scripts/windows-third-party.sh $(WIN_BUILD)
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE='-O2 -DNDEBUG' -DQUORVANE_BENCH=OFF -DQUORVANE_LINUX_BUILD=$(CURDIR)/$(BUILD) \
	  $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS)

# Under Wine, against the Linux build of the same sources (make build first). Where Wine cannot
# start at all, the Windows build and its tests are skipped with a message saying so.
WIN_WINE := env WINEPREFIX=$(CURDIR)/$(WIN_BUILD)/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine
test-windows:
	@scripts/windows-deps.sh
	@mkdir -p $(WIN_BUILD)
	@if ! $(WIN_WINE) cmd /c exit 0 >/dev/null 2>&1; then \
	  echo "test-windows: SKIPPED: Wine cannot start here ('wine cmd /c exit 0' failed), so the Windows build was not tested"; \
	else \
	  $(MAKE) windows && ctest --test-dir $(WIN_BUILD) --output-on-failure -j $(JOBS); \
	fi

# The NSIS installer: $(WIN_BUILD)/quorvane-<version>-windows-x86_64-setup.exe
package-windows: windows
	@scripts/windows-deps.sh --package
	scripts/package-windows.sh $(WIN_BUILD)
