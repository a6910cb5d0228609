#!/usr/bin/env bash
# Runs every benchmark (bench/<area>/run) against the release build in $1; each prints one figure per line.
set -euo pipefail
cd "$(dirname "$0")/.."
export TARVO_BUILD_DIR=$PWD/${1:-build/release}
run_all() {
  for b in bench/*/run; do
    [ -x "$b" ] || continue
    echo "# $(basename "$(dirname "$b")")"
    "$b"
  done
}
# Round trips of a few tenths of a millisecond are otherwise dominated by the wake-up time of idle processors.
export -f run_all
scripts/awake.sh run_all
