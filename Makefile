# Thin wrapper over CMake. `make` builds build/enhsim (Release).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all run test bench asan format clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: all
	./$(BUILD)/enhsim

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DENHSIM_TESTS=OFF -DENHSIM_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/enhsim_bench

format:
	clang-format -i src/*.h src/*.cpp tests/*.cpp tests/*.h bench/*.cpp

clean:
	rm -rf $(BUILD) build-asan build-bench
