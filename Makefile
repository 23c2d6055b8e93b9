# Thin entry points; the work is in scripts/ and CMake.
.PHONY: run test build test-build bench fuzz hunt clean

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

# The front end first: the program embeds its build, and without it CMake leaves the program out.
bench:
	scripts/install-deps
	npm run build
	cmake -S backend -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSL_TESTS=OFF -DTSL_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	scripts/run-benchmarks build-bench

fuzz:
	scripts/install-deps
	scripts/run-fuzzers $(or $(FUZZ_SECONDS),60)

# Property tests from fresh random seeds (ROUNDS=5 by default); `make test` runs them from a fixed one.
hunt:
	scripts/install-deps
	scripts/hunt-properties $(or $(ROUNDS),5)

clean:
	rm -rf build build-tests build-bench build-fuzz
