# make run   set up, build and start the player on the demo folder
# make test  set up, build with sanitizers and run the whole suite
# make bench build and run the benchmarks
# make fuzz  build the fuzz targets with clang and run each (FUZZ_SECONDS, default 60)
# make cross build the console player and the tests for mipsel (build/cross)
# make cross-test  run those tests under qemu-mipsel
JOBS ?= $(shell nproc)
RELEASE := build/release
ASAN := build/asan
FUZZ := build/fuzz
CROSS := build/cross
FUZZ_SECONDS ?= 60

.PHONY: setup build run test bench fuzz cross cross-test clean

setup:
	bash scripts/setup

build: setup
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
	cmake --build $(RELEASE) -j $(JOBS)

run: build
	bash tools/demo/make_demo.sh $(RELEASE)/run/music
	@if [ -z "$$DISPLAY" ] && [ -z "$$SDL_VIDEODRIVER" ]; then \
		echo "make run: no X display (DISPLAY is not set); start it from a desktop session or under xvfb-run." >&2; \
		exit 1; \
	fi
	cd $(RELEASE)/run && exec ./velmora

test: setup
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)
	@bash tests/list_skipped $(ASAN)

bench: build
	bash bench/run

fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF
	cmake --build $(FUZZ) -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run $(FUZZ)

cross:
	bash scripts/setup --cross
	cmake -S . -B $(CROSS) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
		-DCMAKE_BUILD_TYPE=Release -DVELMORA_PLATFORM=console
	cmake --build $(CROSS) -j $(JOBS)

cross-test: cross
	ctest --test-dir $(CROSS) --output-on-failure -j $(JOBS)

clean:
	rm -rf build
