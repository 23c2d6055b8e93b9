# Thin entry points; the work is in scripts/ and CMake.
.PHONY: run test build test-build bench fuzz clean

JOBS ?= $(shell nproc)

run:
	scripts/install-deps
	scripts/run-app

build:
	scripts/install-deps
	scripts/build-app

test:
	scripts/install-deps
	scripts/run-tests

bench:
	scripts/install-deps
	cmake -S backend -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSL_TESTS=OFF -DTSL_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	scripts/run-benchmarks build-bench

fuzz:
	scripts/install-deps
	scripts/run-fuzzers $(or $(FUZZ_SECONDS),60)

clean:
	rm -rf build build-tests build-bench build-fuzz
