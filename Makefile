# make run       installs what is missing, builds and starts Quillvane
# make test      installs what is missing, builds and runs every test headless:
#                the plain build, the same tests built with AddressSanitizer and
#                UndefinedBehaviorSanitizer, the encoder's worker threads under
#                ThreadSanitizer, a short run of each fuzz target, and the
#                Debian package installed and removed (as root only)
# make test-deb  the Debian package alone (scripts/check-deb; sudo when not root)

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 30

# The sanitized build is clang's: GCC's shared ASan runtime hides the program's
# RUNPATH from dlopen. Leaks are checked; tests/support/lsan.supp names what
# the libraries under Qt keep until exit. Without a session bus Qt has libdbus
# start one, forking from its D-Bus thread, and under ASan that child can hang
# in the allocator before its exec: the tests get an address that fails at
# once instead (the accessibility walk brings a bus of its own).
SANITIZED_ENV = QT_QPA_PLATFORM=offscreen \
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/quillvane-test-bus \
  ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: deps build run test test-plain test-sanitized test-threads fuzz-smoke test-deb clean

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/quillvane

test: test-plain test-sanitized test-threads fuzz-smoke
	@if [ "$$(id -u)" -eq 0 ]; then $(MAKE) --no-print-directory test-deb; \
	else echo "make test: the Debian package check installs a package; run 'make test-deb' for it"; fi

test-plain: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

# A test that fails gets one more try: under ASan, with every core busy, the
# media service now and then misses a player test's wait (the failed try stays
# in the log).
test-sanitized: deps
	CC=clang CXX=clang++ cmake -S . -B build-sanitized -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
	cmake --build build-sanitized -j $(JOBS)
	cd build-sanitized && $(SANITIZED_ENV) ctest --output-on-failure -j $(JOBS) -LE slow --repeat until-pass:2 \
	  --timeout 300

# The codec's runs with workers, under ThreadSanitizer (with the turns
# between workers and the calling thread, and the trees shared out again); the
# 16-worker and megabyte cases are left to the other builds, as they take
# minutes here.
test-threads: deps
	CC=clang CXX=clang++ cmake -S . -B build-threads -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE_THREADS=ON
	cmake --build build-threads -j $(JOBS) --target qvcodec_tests
	TSAN_OPTIONS=halt_on_error=1 build-threads/bin/qvcodec_tests \
	  --gtest_filter='Sharings/*:*CannotStart*:*TakeTurns*:*SharedOutAgain*:-*SixteenWorkers*:*MegabytesOfData*'

fuzz-smoke: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz-all
	bash fuzz/run-all build-fuzz $(FUZZ_SECONDS)

test-deb: build
	bash scripts/check-deb $(BUILD)

clean:
	rm -rf $(BUILD) build-sanitized build-threads build-fuzz
