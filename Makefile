# make run   installs what is missing, builds and starts Quillvane
# make test  installs what is missing, builds and runs every test headless
#            (also a build with AddressSanitizer and UndefinedBehaviorSanitizer,
#            and a short run of each fuzz target)

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps build run test test-plain test-sanitized fuzz-smoke clean

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/quillvane

test: test-plain test-sanitized fuzz-smoke

test-plain: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-sanitized: deps
	cmake -S . -B build-sanitized -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
	cmake --build build-sanitized -j $(JOBS)
	cd build-sanitized && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) -LE slow

fuzz-smoke: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz-all
	bash fuzz/run-all build-fuzz 30

clean:
	rm -rf $(BUILD) build-sanitized build-fuzz
