# The two commands: `make run` and `make test`. Everything else is a convenience around CMake.
BUILD     ?= build
SAN_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
WIN_BUILD ?= build-win64
FUZZ_SECONDS ?= 60
JOBS      ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps test-deps deb-deps windows-deps bench-deps build run test test-large test-sanitize fuzz bench bench-durable install deb windows dist clean

all: build

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

deb-deps:
	@scripts/install-deps --deb

windows-deps:
	@scripts/install-deps --windows

bench-deps:
	@scripts/install-deps --bench

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Vorel keeps its settings file in the directory it starts from: a folder of its own in the build
# directory, so that the checkout gets no dvs.x.
run: build
	mkdir -p $(BUILD)/run && cd $(BUILD)/run && exec $(abspath $(BUILD))/app/vorel

# The Windows build comes along: its tests run under Wine, the Linux suite compares the split
# of its vorel-cli.exe with the Linux one's, and the window's tests compare vorel.exe's split
# with the Linux vorel-cli's.
test: test-deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	scripts/windows-suite build $(WIN_BUILD) $(JOBS)
	cd $(BUILD) && VOREL_WINDOWS_CLI=$(abspath $(WIN_BUILD))/cli/vorel-cli.exe \
	  ctest --output-on-failure -j $(JOBS) -LE large
	VOREL_LINUX_CLI=$(abspath $(BUILD))/cli/vorel-cli VOREL_DRAG_SOURCE=$(abspath $(BUILD))/tests/app/vorel-drag-source \
	  scripts/windows-suite test $(WIN_BUILD) $(JOBS)

# The tests of sources beyond 4 GiB: about 10 GiB written in the temporary directory.
test-large: test-deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -L large

test-sanitize: test-deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOREL_SANITIZE=address,undefined
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE large

fuzz: test-deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVOREL_FUZZ=ON -DVOREL_APP=OFF -DVOREL_TESTS=OFF -DVOREL_SANITIZE=address,undefined
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	bench/split-vs-coreutils $(BUILD)/cli/vorel-cli
	bench/many-small-files $(BUILD)/cli/vorel-cli
	bench/join-vs-cat $(BUILD)/cli/vorel-cli
	bench/recovery $(BUILD)/cli/vorel-cli

# Durability and the kernel's copy, as root: loop-mounted ext4, a throttled stick, fusefat, XFS
# with reflink, two cores. Not part of CI: benchmarks need a quiet machine.
bench-durable: build bench-deps
	bench/durable-split $(BUILD)/cli/vorel-cli
	bench/clone-join $(BUILD)/cli/vorel-cli
	bench/many-small-files $(BUILD)/cli/vorel-cli
	LARGE=0 taskset -c 0,1 bench/split-vs-coreutils $(BUILD)/cli/vorel-cli

# vorel-cli.exe for 64-bit Windows, statically linked: it needs no DLL beside it.
$(WIN_BUILD)/build.ninja:
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release

windows: windows-deps $(WIN_BUILD)/build.ninja
	cmake --build $(WIN_BUILD) -j $(JOBS) --target vorel-cli vorel

# dist/vorel-cli-VERSION-win64.zip: vorel-cli.exe and the window vorel.exe, their README and the licence.
dist: windows
	cmake --build $(WIN_BUILD) --target dist

install: build
	cmake --install $(BUILD)

# The Debian package, built from a copy of the tree's files (what git tracks, and new files it
# does not ignore) so that no build directory of the tree leaks in; the .deb and its
# .buildinfo and .changes land in dist/, and lintian must find no error in it. Its Build-Depends
# are checked first on their own, so that a library the build needs but debian/control forgets
# fails here with its name rather than somewhere in the build.
DEB_WORK := out/deb
deb: deb-deps
	rm -rf $(DEB_WORK) && mkdir -p $(DEB_WORK)/vorel dist
	git ls-files -z --cached --others --exclude-standard | \
	  tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C $(DEB_WORK)/vorel
	cd $(DEB_WORK)/vorel && dpkg-checkbuilddeps
	cd $(DEB_WORK)/vorel && dpkg-buildpackage -us -uc -b -j$(JOBS)
	mv $(DEB_WORK)/*.deb $(DEB_WORK)/*.buildinfo $(DEB_WORK)/*.changes dist/
	lintian --fail-on error dist/*.deb

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD) $(DEB_WORK) dist
