#!/usr/bin/env bash
# scripts/fuzz.sh BUILD_DIR: differential fuzzing of the shared rules. Random inputs (seeded) go to both the
# TypeScript and the C++ implementation, and every result must agree to the last bit. A few seconds by
# default; FUZZ_LONG=1 runs many more rounds. FUZZ_SEED picks the first seed (fixed by default, so a failure
# reproduces); a failing round leaves its cases in BUILD_DIR/fuzz for inspection.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/test}
[[ $build = /* ]] || build=$root/$build
export TARVO_BUILD_DIR=$build
[ -x "$TARVO_BUILD_DIR/bin/tarvo-vectors" ] || { echo "fuzz: $TARVO_BUILD_DIR/bin/tarvo-vectors is missing"; exit 1; }

seed=${FUZZ_SEED:-1}
if [ "${FUZZ_LONG:-0}" = 1 ]; then rounds=40; cases=200; else rounds=1; cases=40; fi

work=$TARVO_BUILD_DIR/fuzz
tests/vectors/lib/bundle.sh fuzz "$work/fuzz.mjs"
tests/vectors/lib/bundle.sh runner "$work/runner.mjs"
for ((round = 0; round < rounds; round++)); do
  s=$((seed + round))
  rm -rf "$work/cases" && mkdir -p "$work/cases"
  node "$work/fuzz.mjs" "$s" "$cases" "$work/cases"
  files=("$work"/cases/*.json)
  "$TARVO_BUILD_DIR/bin/tarvo-vectors" 2026-10-01 "${files[@]}" >"$work/cpp-results.json"
  if ! node "$work/runner.mjs" compare 2026-10-01 "$work/cpp-results.json" "${files[@]}" >"$work/report.txt"; then
    grep -m 20 -A3 '^FAIL' "$work/report.txt" || true
    echo "fuzz: seed $s: the two languages disagree (cases kept in $work/cases)"
    exit 1
  fi
  echo "fuzz: seed $s: $(tail -n 1 "$work/report.txt" | sed 's/^vectors: //')"
done
