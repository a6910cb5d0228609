#!/usr/bin/env bash
# Formatting and static checks of both languages; `make test` fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t cpp < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' '*.h' | grep -v '^third_party/' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ ${#cpp[@]} -gt 0 ]; then
  clang-format --dry-run --Werror "${cpp[@]}"
fi

cd ui
npx tsc --noEmit -p tsconfig.json
npx eslint --max-warnings 0 .
npx prettier --check --log-level warn .
echo "lint: ok"
