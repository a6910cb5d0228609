# The two commands: `make run` and `make test`. Everything else supports them.
SHELL := /bin/bash
RELEASE_DIR := build/release
TEST_DIR := build/test
CMAKE_COMMON := -G Ninja -S .

.PHONY: all deps ui build build-test lint test run bench fuzz format package clean

all: build

deps:
	@scripts/deps.sh

ui: deps
	@cd ui && npm run --silent build

# Optimised binaries for `make run` and the benchmarks.
build: ui
	@cmake $(CMAKE_COMMON) -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF -DTARVO_BENCH=ON >/dev/null
	@cmake --build $(RELEASE_DIR)

# Sanitized binaries: every test suite runs against these.
build-test: ui
	@cmake $(CMAKE_COMMON) -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_DIR)

lint: deps
	@scripts/lint.sh

test: lint build-test
	@scripts/test.sh $(TEST_DIR)

run: build
	@scripts/run.sh $(RELEASE_DIR)

bench: build
	@scripts/bench.sh $(RELEASE_DIR)

fuzz: build-test
	@FUZZ_LONG=1 scripts/fuzz.sh $(TEST_DIR)

# Debian packages of the desktop program and the office server, and the signed update with its manifest.
# The signing key and the update server come from the release environment: see packaging/build.sh.
package: ui
	@packaging/build.sh build/package

format: deps
	@git ls-files '*.cpp' '*.hpp' '*.h' | grep -v '^third_party/' | xargs -r clang-format -i
	@cd ui && npx prettier --write . >/dev/null

clean:
	rm -rf build ui/dist
