# reelkit: every target installs what is missing, configures and builds first.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps build test demo bench sanitize fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) -- --no-print-directory

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)

bench:
	@bash scripts/install-deps.sh bench
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRK_CHECKS=OFF -DRK_BUILD_TESTS=OFF -DRK_BUILD_BENCH=ON >/dev/null
	@cmake --build build-bench -j$(JOBS) -- --no-print-directory
	@bash scripts/bench.sh build-bench

# AddressSanitizer + UndefinedBehaviorSanitizer over every test, then ThreadSanitizer over the
# tests labelled "threaded".
sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRK_SANITIZE=address,undefined >/dev/null
	@cmake --build build-asan -j$(JOBS) -- --no-print-directory
	@UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
		ctest --test-dir build-asan --output-on-failure -j$(JOBS)
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DRK_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j$(JOBS) -- --no-print-directory
	@TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j$(JOBS) -L threaded

# Every fuzz target for FUZZ_SECONDS each (clang's libFuzzer with ASan + UBSan).
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/install-deps.sh fuzz
	@CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DRK_BUILD_TESTS=OFF -DRK_BUILD_FUZZ=ON -DRK_SANITIZE=address,undefined >/dev/null
	@cmake --build build-fuzz -j$(JOBS) -- --no-print-directory
	@bash scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-bench build-asan build-tsan build-fuzz
