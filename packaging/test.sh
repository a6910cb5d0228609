#!/usr/bin/env bash
# Builds the packages with a throwaway signing key and checks them: the contents of both Debian packages, the
# server's systemd unit (systemd-analyze verify), the server started as its unit starts it answering
# /api/v1/auth/me with 401, and the update's signature and manifest.
# With TARVO_PACKAGE_INSTALL=1 (a disposable machine, as root) the server package is also installed with dpkg -i.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build/package-test
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "not ok - $*" >&2; exit 1; }
ok() { echo "ok - $*"; }

# The release tool of an earlier build makes the throwaway key; else the packaging builds it first.
tool=$out/cmake/bin/tarvo_update_sign
if [ ! -x "$tool" ]; then
  cmake -G Ninja -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF >/dev/null
  cmake --build "$out/cmake" --target tarvo_update_sign >/dev/null
fi
"$tool" keygen "$work/release.key" "$work/release.pub"
TARVO_SIGNING_KEY_FILE=$work/release.key TARVO_UPDATE_URL=http://127.0.0.1:9 packaging/build.sh build/package-test
version=$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' src/main/identity.hpp)
arch=$(dpkg --print-architecture)
desktop_deb=$out/tarvo_${version}_${arch}.deb
server_deb=$out/tarvo-server_${version}_${arch}.deb

# Not grep -q: it stops reading at the first match, and dpkg-deb, killed by the broken pipe, fails the pipe.
dpkg-deb --contents "$desktop_deb" | grep ' ./usr/lib/tarvo/tarvo$' >/dev/null || fail "the desktop package holds the program"
dpkg-deb --field "$desktop_deb" Depends | grep libwebkit2gtk-4.1 >/dev/null || fail "the desktop package depends on WebKitGTK"
ok "desktop package: $(dpkg-deb --field "$desktop_deb" Package Version | tr '\n' ' ')"
for path in ./usr/bin/tarvo-server ./lib/systemd/system/tarvo-server.service ./etc/default/tarvo-server \
  ./usr/share/tarvo-server/ui/index.html; do
  dpkg-deb --contents "$server_deb" | grep " $path\$" >/dev/null || fail "the server package holds $path"
done
[ "$(dpkg-deb --ctrl-tarfile "$server_deb" | tar -xO ./conffiles)" = /etc/default/tarvo-server ] ||
  fail "the server's settings are a conffile"
ok "server package: program, unit, settings and interface"

root=$work/root
dpkg-deb -x "$server_deb" "$root"
unit=$root/lib/systemd/system/tarvo-server.service
# The package alone lacks the targets every unit depends on; an installed one finds the system's.
mkdir -p "$root/usr/lib/systemd/system"
cp -a /lib/systemd/system/*.target "$root/usr/lib/systemd/system/"
# A misspelt key or value is only a warning to verify, but a unit that would run without it: any word fails.
if ! systemd-analyze verify --root="$root" "$unit" >"$work/verify.log" 2>&1 || [ -s "$work/verify.log" ]; then
  cat "$work/verify.log"
  fail "the unit verifies"
fi
ok "systemd-analyze verify of the unit"

# The unit's command line with the settings file's values, run as written (the folders under a temporary root).
set -a
# shellcheck disable=SC1091
. "$root/etc/default/tarvo-server"
set +a
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
TARVO_LISTEN=127.0.0.1:$port
data=$work/var/lib/tarvo-server
mkdir -p "$data"
TARVO_DB=${TARVO_DB//\/var\/lib\/tarvo-server/$data}
exec_start=$(sed -n '/^ExecStart=/,/[^\\]$/p' "$unit" | sed 's/^ExecStart=//; s/\\$//' | tr -d '\n')
exec_start=${exec_start//\/var\/lib\/tarvo-server/$data}
exec_start=${exec_start//\/usr\//$root/usr/}
exec_start=${exec_start//\$\{TARVO_DB\}/$TARVO_DB}
exec_start=${exec_start//\$\{TARVO_LISTEN\}/$TARVO_LISTEN}
exec_start=${exec_start//\$TARVO_ARGS/$TARVO_ARGS}
(cd "$data" && exec $exec_start) >"$work/server.log" 2>&1 &
server_pid=$!
status=
for _ in $(seq 100); do
  status=$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 "http://127.0.0.1:$port/api/v1/auth/me" || true)
  [ "$status" = 401 ] && break
  sleep 0.2
done
[ "$status" = 401 ] || { cat "$work/server.log"; fail "the server answers /api/v1/auth/me with 401 (got $status)"; }
ok "the server started as its unit starts it answers /api/v1/auth/me with 401"

if [ "${TARVO_PACKAGE_INSTALL:-}" = 1 ]; then
  dpkg -i "$server_deb" >/dev/null
  getent passwd tarvo-server >/dev/null || fail "installing creates the tarvo-server user"
  [ "$(stat -c %U "/var/lib/tarvo-server")" = tarvo-server ] || fail "the data folder belongs to tarvo-server"
  ok "dpkg -i of the server package: its user and data folder"
fi

updates=$out/updates
file=tarvo-$version-linux-$(uname -m)
pubkey=$(TARVO_SIGNING_KEY_FILE=$work/release.key "$tool" pubkey)
"$tool" verify "$pubkey" "$updates/$file" "$updates/$file.sig" || fail "the update package verifies"
python3 - "$updates/latest.json" "$version" "$file" <<'PY' || fail "the manifest names the package"
import json, sys
manifest = json.load(open(sys.argv[1]))
package = manifest["platforms"]["linux-x86_64"]
assert manifest["version"] == sys.argv[2] and package["url"].endswith("/updates/" + sys.argv[3]), manifest
PY
cmp -s "$updates/$file" "$out/cmake/bin/tarvo" || fail "the update package is the program"
ok "update package, signature and manifest"
