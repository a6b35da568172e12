# Front door of the build: `make check` runs the tests, `make demo` the sample
# calculation, `make tarvel` the GUI program, `make bench` the benchmarks.
# `make check CXX=clang++` builds with clang into its own folder, build-clang/.
ifneq ($(filter command line environment,$(origin CXX)),)
  ifneq ($(filter command line environment,$(origin CC)),)
    C_FOR_CXX := $(CC)
  else
    C_FOR_CXX := $(subst g++,gcc,$(subst clang++,clang,$(CXX)))
  endif
  COMPILER_ARGS := -DCMAKE_CXX_COMPILER=$(CXX) -DCMAKE_C_COMPILER=$(C_FOR_CXX)
  ifneq ($(findstring clang,$(CXX)),)
    BUILD_DIR ?= build-clang
  endif
endif
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Each GUI test has an X server of its own; two of them run at a time beside
# the other tests (RESOURCE_GROUPS gui_slots), so a many-core run does not
# put every session on the machine's software renderer at once.
GUI_SLOTS := $(CURDIR)/scripts/ctest-resources.json

.PHONY: all deps configure build check bench fuzz asan tsan demo tarvel clean

all: build

deps:
	@scripts/install-deps.sh

# Configures a build folder that has none yet; afterwards the build runs
# CMake again by itself when a CMakeLists.txt changes. Options of a
# configured folder change with `cmake -B $(BUILD_DIR) -D...`.
configure: deps
	@test -f $(BUILD_DIR)/CMakeCache.txt -a -f $(BUILD_DIR)/build.ninja || \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(COMPILER_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Ends with the cases that skipped and why (scripts/list-skipped.sh), and
# with ctest's exit status.
check: build
	@rm -rf $(BUILD_DIR)/Testing/Skipped
	@cd $(BUILD_DIR) && status=0 && { ctest --output-on-failure -j $(JOBS) --resource-spec-file $(GUI_SLOTS) --timeout 600 || status=$$?; } && \
	  $(CURDIR)/scripts/list-skipped.sh Testing/Skipped && exit $$status

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# libFuzzer programs with clang and the address and undefined-behaviour sanitizers,
# each run FUZZ_SECONDS over a scratch copy of its seed corpus, FUZZ_JOBS at a time.
# Undefined behaviour stops the run as a finding, as in make asan.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZ_DIR ?= build-fuzz
FUZZ_FLAGS := -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELO_FUZZ=ON \
	  -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The suite under the address and undefined-behaviour sanitizers, and under the
# thread sanitizer, each in its own build folder (KELO_SANITIZE in CMakeLists.txt).
# scripts/lsan.supp holds the allocations of outside libraries that are not leaks.
# The runtime's watch on __tls_get_addr stays off: up to GCC 13 it takes some
# thread-local blocks of libraries loaded at run time for an old glibc's, and
# the leak check at exit dies reading them ("Tracer caught signal 11").
asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELO_SANITIZE=address $(COMPILER_ARGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS="intercept_tls_get_addr=0 $(ASAN_OPTIONS)" \
	  LSAN_OPTIONS="suppressions=$(CURDIR)/scripts/lsan.supp $(LSAN_OPTIONS)" \
	  ctest --output-on-failure -j $(JOBS) --resource-spec-file $(GUI_SLOTS) --timeout 1200

# scripts/tsan.supp holds the reports of outside libraries that are not races.
tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELO_SANITIZE=thread $(COMPILER_ARGS) >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp $(TSAN_OPTIONS)" \
	  ctest --output-on-failure -j $(JOBS) --resource-spec-file $(GUI_SLOTS) --timeout 1200

# The Olinda example: rain on a coastal town. Outputs (result set, application
# log, terrain cache) go to $(BUILD_DIR)/demo/; the cache stays for the next run.
DEMO_DIR := $(abspath $(BUILD_DIR))/demo
demo: build
	@mkdir -p $(DEMO_DIR)
	@cd examples/olinda && $(abspath $(BUILD_DIR))/bin/hydrorun -c settings.xml \
	  -L $(DEMO_DIR) -O $(DEMO_DIR) --terrain-cache-folder=$(DEMO_DIR)
	@echo "make demo: result set $(DEMO_DIR)/olinda.fsxidx, .fsxdat, .fsxext; application log $(DEMO_DIR)/hydrorun.log; terrain cache $(DEMO_DIR)/*.xtrc"

# Tarvel, the GUI program, from the build tree on the sample dataset; under
# xvfb-run with a screenshot when there is no display (scripts/run-tarvel.sh).
tarvel: build
	@scripts/run-tarvel.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
