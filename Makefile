# The two commands: `make run` and `make test`. Everything else is a convenience around CMake.
BUILD     ?= build
SAN_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS      ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps test-deps deb-deps build run test test-sanitize fuzz bench install deb clean

all: build

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

deb-deps:
	@scripts/install-deps --deb

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Vorel keeps its settings file in the directory it starts from: here, the directory make runs in.
run: build
	exec $(BUILD)/app/vorel

test: test-deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: test-deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOREL_SANITIZE=address,undefined
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

fuzz: test-deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVOREL_FUZZ=ON -DVOREL_APP=OFF -DVOREL_TESTS=OFF -DVOREL_SANITIZE=address,undefined
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	bench/split-vs-coreutils $(BUILD)/cli/vorel-cli
	bench/many-small-files $(BUILD)/cli/vorel-cli

install: build
	cmake --install $(BUILD)

# The Debian package, built from a copy of the tree's files (what git tracks, and new files it
# does not ignore) so that no build directory of the tree leaks in; the .deb and its
# .buildinfo and .changes land in dist/, and lintian must find no error in it.
DEB_WORK := out/deb
deb: deb-deps
	rm -rf $(DEB_WORK) && mkdir -p $(DEB_WORK)/vorel dist
	git ls-files -z --cached --others --exclude-standard | \
	  tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C $(DEB_WORK)/vorel
	cd $(DEB_WORK)/vorel && dpkg-buildpackage -us -uc -b -j$(JOBS)
	mv $(DEB_WORK)/*.deb $(DEB_WORK)/*.buildinfo $(DEB_WORK)/*.changes dist/
	lintian --fail-on error dist/*.deb

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(DEB_WORK) dist
