# Thin wrapper over CMake. `make` builds build/enhsim (Release); `make windows`
# cross-compiles build-windows/enhsim.exe with mingw-w64.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
MINGW_CXX := $(shell command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++)
EMXX := $(shell command -v em++)
# Debian's emscripten runs its tools with whatever node is first on the PATH
# and finds their modules (acorn) only through NODE_PATH.
WEB_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

.PHONY: all run test windows web web-screenshot bench asan format clean chart readme

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

# The program alone: no tests are compiled for `make` or `make run`.
all:
	$(CONFIGURE) -DENHSIM_REQUIRE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target enhsim

run: all
	./$(BUILD)/enhsim

# Builds the program and every test, and the Windows program too where the
# cross compiler is installed, for the end-to-end tests that run it under Wine
# (skipped without it), and the web page where emscripten is, for its
# browser test (skipped without it).
test: $(if $(MINGW_CXX),windows) $(if $(EMXX),web)
	$(CONFIGURE) -DENHSIM_REQUIRE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

windows:
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DENHSIM_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-windows -j $(JOBS)

# The web page: build-web/enhsim.html, one file with the engine inside.
web:
	$(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DENHSIM_TESTS=OFF $(CMAKE_FLAGS)
	$(WEB_ENV) cmake --build build-web -j $(JOBS)

# The README's picture of the page, from a fixed seed.
web-screenshot: web
	node tests/web/screenshot.mjs build-web/enhsim.html docs/web-page.png

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DENHSIM_TESTS=OFF -DENHSIM_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/enhsim_bench

# The example chart in the README, from a fixed seed.
chart: all
	./$(BUILD)/enhsim --level 150 --start 12 --target 22 --nojak 2.5 --event 0 --seed 2026 \
	  --compare --budget 100 --plot docs/cost-chart.svg > /dev/null

# The README's texts on the events (the event row, the discounts, the samples
# of the dialogue and the comparison, the ranges), made again from kEvents.
readme:
	$(CONFIGURE) -DENHSIM_REQUIRE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target enhsim_readme
	./$(BUILD)/tests/enhsim_readme README.md

format:
	clang-format -i $$(find src tests bench -name '*.h' -o -name '*.cpp')

clean:
	rm -rf $(BUILD) build-asan build-bench build-windows build-web
