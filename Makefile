# The README's commands. Each one first installs what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Four builds of the same sources (plain, two sanitizers, Windows) and every
# fresh clone share one compiler cache; paths are taken relative to the clone
# so clones in other folders hit it too.
export CMAKE_CXX_COMPILER_LAUNCHER ?= $(shell command -v ccache)
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

.PHONY: deps configure build test bench run clean test-asan test-tsan fuzz windows-deps windows test-windows package test-package

deps:
	./scripts/install-deps.sh

# Each build's settings are a preset in CMakePresets.json (plain, asan,
# tsan, fuzz, windows); CMAKE_FLAGS adds to them.
configure: deps
	cmake --preset plain -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target tarvex-bench tarvex-segment-data

run: build
	./$(BUILD)/ui/tarvex

# The .deb: $(BUILD)/tarvex_<version>_<arch>.deb, the only one there.
package: build
	rm -f $(BUILD)/tarvex_*.deb
	cd $(BUILD) && cpack -G DEB

# Builds the package, checks it and runs the programs from it
# (packaging/linux/test-package.sh says what exactly).
test-package:
	./scripts/install-deps.sh package-checks
	$(MAKE) package
	./packaging/linux/test-package.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)

# Windows: the window tarvex.exe, tarvex-cli.exe, their tests and the MSI,
# cross-built with mingw-w64 against a static Qt for Windows and run under
# Wine (a Wine folder of its own in the build folder). That Qt is built from
# Debian's sources by scripts/build-qt-windows.sh into ~/.cache/tarvex the
# first time (about 40 minutes), and taken from there afterwards; WINDOWS_QT
# names another prefix with such a Qt instead.
WINDOWS_BUILD ?= build-windows
WINDOWS_QT ?=
WINE := WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD)/wine

windows-deps:
	./scripts/install-deps.sh windows

windows: windows-deps
	@qt="$(WINDOWS_QT)"; \
	if [ -z "$$qt" ]; then \
		qt=$$(./scripts/build-qt-windows.sh) || exit 1; qt=$$(printf '%s\n' "$$qt" | tail -n 1); \
	fi; \
	toolchain=$$qt/lib/cmake/Qt6/qt.toolchain.cmake; \
	[ -f "$$toolchain" ] || { echo "windows: no Qt for Windows in $$qt"; exit 1; }; \
	if [ -f $(WINDOWS_BUILD)/CMakeCache.txt ] && \
	   ! grep -qx "CMAKE_TOOLCHAIN_FILE:[A-Z]*=$$toolchain" $(WINDOWS_BUILD)/CMakeCache.txt; then \
		echo "windows: $(WINDOWS_BUILD) was configured with another toolchain; configuring afresh"; \
		rm -rf $(WINDOWS_BUILD)/CMakeCache.txt $(WINDOWS_BUILD)/CMakeFiles; \
	fi; \
	set -x; \
	TARVEX_WINDOWS_QT=$$qt cmake --preset windows -B $(WINDOWS_BUILD) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows
	$(WINE) ./scripts/wine-run.sh --start
	cd $(WINDOWS_BUILD) && $(WINE) ctest --output-on-failure -j $(JOBS); \
		status=$$?; $(WINE) $(CURDIR)/scripts/wine-run.sh --server -k || true; exit $$status

# Sanitizer builds: every test in its own build folder, any finding fatal.
# Their build and test presets set the sanitizers' options; SAN_ENV gives
# the same to the fuzz programs.
SAN_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

test-asan: deps
	cmake --preset asan $(CMAKE_FLAGS)
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Debian's Qt is not built for ThreadSanitizer: its futex-based locks are
# invisible to it, so memory Qt hands between its own threads (thread-pool
# tasks) looks raced. In the Qt tests, accesses made through interceptors
# (malloc, free, memcpy) called from uninstrumented libraries are therefore
# not checked; Tarvex's own code is checked everywhere. The Qt tests carry
# the label qt: the test preset tsan runs the others, tsan-qt those; the
# build leaves out the window tests that start none of Tarvex's threads.

# The window starts many times slower under ThreadSanitizer; the smoke test
# waits longer for it there (the preset's TARVEX_SMOKE_WAIT_FACTOR).
test-tsan: deps
	cmake --preset tsan $(CMAKE_FLAGS)
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)
	ctest --preset tsan-qt -j $(JOBS)

# Fuzzing: each libFuzzer program for FUZZ_SECONDS, JOBS of them at once.
# The growing corpus, the logs and any crash input stay in build-fuzz;
# fuzz/corpus holds the seeds. FUZZERS are the programs the build preset
# fuzz builds.
FUZZ_SECONDS ?= 60
FUZZERS := list-file segment-set filter-run form-run place-names segment-table

fuzz: deps
	cmake --preset fuzz $(CMAKE_FLAGS)
	cmake --build --preset fuzz -j $(JOBS)
	@printf '%s\n' $(FUZZERS) | $(SAN_ENV) FUZZ_SECONDS=$(FUZZ_SECONDS) xargs -P $(JOBS) -I '{}' sh -c '\
		f={}; mkdir -p build-fuzz/corpus/$$f build-fuzz/artifacts/$$f build-fuzz/logs; \
		echo "fuzz-$$f: $$FUZZ_SECONDS s, log in build-fuzz/logs/$$f.log"; \
		if ! ./build-fuzz/fuzz/fuzz-$$f -max_total_time=$$FUZZ_SECONDS -timeout=30 \
			-print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/$$f/ \
			build-fuzz/corpus/$$f fuzz/corpus/$$f >build-fuzz/logs/$$f.log 2>&1; then \
			tail -n 60 build-fuzz/logs/$$f.log; \
			echo "fuzz-$$f failed; the input is in build-fuzz/artifacts/$$f/"; exit 255; \
		fi; \
		grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" build-fuzz/logs/$$f.log | sed "s/^/fuzz-$$f: /"'
