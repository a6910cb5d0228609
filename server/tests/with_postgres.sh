#!/usr/bin/env bash
# Runs a test binary against a throwaway PostgreSQL cluster: owned by the postgres user, listening only on a
# Unix socket in a temporary folder, removed afterwards. Exits 77 (skipped) where PostgreSQL is not installed.
set -uo pipefail
bindir=$(pg_config --bindir 2>/dev/null || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "SKIPPED: PostgreSQL server binaries are not installed (apt package postgresql); PostgreSQL tests not run"
  exit 77
fi
dir=$(mktemp -d /tmp/tarvo-pg.XXXXXX)
as_owner() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  if ! id postgres >/dev/null 2>&1; then
    echo "SKIPPED: no postgres user to own the cluster"
    exit 77
  fi
  chown postgres: "$dir"
  as_owner() { runuser -u postgres -- "$@"; }
fi
user=$( [ "$(id -u)" -eq 0 ] && echo postgres || id -un )
cleanup() {
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1
  rm -rf "$dir"
}
trap cleanup EXIT
as_owner "$bindir/initdb" -D "$dir/data" -A trust -U "$user" --no-sync -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log"; exit 1; }
as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
  -o "-k $dir -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
  start >/dev/null || { cat "$dir/server.log"; exit 1; }
export TARVO_TEST_DB=postgres
export TARVO_TEST_PG_URL="postgresql:///postgres?host=$dir&user=$user"
"$@"
