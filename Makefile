# Every target works alone on a fresh machine: test and demo install and build what they need.
SHELL := /bin/bash
PRESET ?= $(if $(CI),ci,default)
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
FRONTEND := frontend

.PHONY: all deps build frontend-build cpp-build test test-cpp test-asan test-frontend demo bench clean

all: build

deps:
	@scripts/deps.sh

build: frontend-build cpp-build

frontend-build:
	cd $(FRONTEND) && npm run build

cpp-build:
	cmake --preset $(PRESET) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	$(MAKE) build
	$(MAKE) test-frontend
	$(MAKE) test-cpp
	$(MAKE) test-asan

test-cpp:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake --preset asan >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test-frontend:
	cd $(FRONTEND) && npm run typecheck && npm test

demo: deps
	$(MAKE) build
	@echo "demo: nothing to show yet"

bench: deps
	$(MAKE) build
	cd $(FRONTEND) && npm run bench
	for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] || continue; "$$b" || exit 1; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FRONTEND)/dist
