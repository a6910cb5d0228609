#!/usr/bin/env bash
# bundle.sh MAIN OUT: bundles tests/vectors/MAIN.ts together with every ui/shared/*/vectors.ts registry into one
# Node module OUT (Node 20 cannot run TypeScript), calling MAIN's main(modules).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
main=$1
out=$2
mkdir -p "$(dirname "$out")"
entry="${out%.mjs}.entry.ts"
{
  echo "import { main } from \"$root/tests/vectors/lib/$main.ts\";"
  i=0
  names=()
  for registry in "$root"/ui/shared/*/vectors.ts; do
    echo "import * as m$i from \"$registry\";"
    names+=("m$i")
    i=$((i + 1))
  done
  echo "main([$(IFS=,; echo "${names[*]}")]);"
} >"$entry.tmp"
mv "$entry.tmp" "$entry"
"$root/ui/node_modules/.bin/rolldown" "$entry" --file "$out" --format esm --platform node --log-level warn >/dev/null
