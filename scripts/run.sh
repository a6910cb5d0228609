#!/usr/bin/env bash
# Starts the office server with a demo office on the embedded SQLite store and opens the desktop window.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/${1:-build/release}/bin
data=$PWD/build/run
listen=127.0.0.1:8080
mkdir -p "$data"
db="sqlite:$data/server.db"

# Prints the demo manager's mobile number and a freshly generated password (a new one on every run).
"$bin/tarvo-server" seed-demo --db "$db" --files "$data/files"

"$bin/tarvo-server" serve --db "$db" --listen "$listen" --files "$data/files" --config "$data/server.json" --ui "$PWD/ui/dist" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null' EXIT INT TERM

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/tarvo"
else
  echo "No display here, so the desktop window cannot open."
  echo "Browser mode: http://$listen/  (Ctrl+C stops the server)"
  wait $server
fi
