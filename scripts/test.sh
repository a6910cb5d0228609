#!/usr/bin/env bash
# Runs every test suite against the sanitized build in $1.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
export TARVO_BUILD_DIR=$PWD/$build
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp}

step() { printf '\n== %s\n' "$*"; }

# A suite that is present but cannot run fails the whole run before anything starts; it is never skipped.
for suite in tests/vectors/run scripts/fuzz.sh tests/e2e/*/run; do
  if [ -e "$suite" ] && [ ! -x "$suite" ]; then
    echo "test: $suite is not executable (chmod +x it)" >&2
    exit 1
  fi
done

step "C++ tests"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

step "interface tests"
(cd ui && npx vitest run)

if [ -x tests/vectors/run ]; then
  step "shared rule vectors"
  tests/vectors/run tests/vectors
fi
if [ -x scripts/fuzz.sh ]; then
  step "differential fuzz (short)"
  scripts/fuzz.sh "$build"
fi

for suite in tests/e2e/*/run; do
  [ -e "$suite" ] || continue
  step "end to end: $(basename "$(dirname "$suite")")"
  "$suite"
done
echo
echo "all tests passed"
