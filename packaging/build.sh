#!/usr/bin/env bash
# `make package`: Debian packages of the desktop program and of the office server, and the signed update
# (the program, its minisign signature and the manifest) for the update server's /updates/ folder.
#
# From the release environment, never from the repository:
#   TARVO_SIGNING_KEY_FILE  the update-signing secret key (minisign's unencrypted format, `minisign -G -W`
#                           or `tarvo_update_sign keygen`); the programs carry its public key
#   TARVO_UPDATE_URL        the update server, e.g. https://updates.example.com (the manifest is
#                           $TARVO_UPDATE_URL/updates/latest.json)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/${1:-build/package}
: "${TARVO_SIGNING_KEY_FILE:?set TARVO_SIGNING_KEY_FILE to the release signing key file}"
: "${TARVO_UPDATE_URL:?set TARVO_UPDATE_URL to the update server address}"
update_url=${TARVO_UPDATE_URL%/}

version=$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' src/main/identity.hpp)
arch=$(dpkg --print-architecture)
platform=linux-$(uname -m)
build=$out/cmake
bin=$build/bin

# The public key goes into the program, so the tool that derives it is built first.
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF >/dev/null
cmake --build "$build" --target tarvo_update_sign
pubkey=$("$bin/tarvo_update_sign" pubkey)
cmake -S . -B "$build" -DTARVO_UPDATE_PUBKEY="$pubkey" \
  -DTARVO_UPDATE_ENDPOINT="$update_url/updates/latest.json" >/dev/null
cmake --build "$build" --target tarvo tarvo-server

# Shared-library dependencies of the executables, as dpkg-shlibdeps finds them.
depends_of() {
  local scratch
  scratch=$(mktemp -d)
  mkdir "$scratch/debian"
  printf 'Source: tarvo\n\nPackage: tarvo\nArchitecture: any\n' > "$scratch/debian/control"
  (cd "$scratch" && dpkg-shlibdeps -O "$@" 2>/dev/null) | sed -n 's/^shlibs:Depends=//p'
  rm -rf "$scratch"
}

# control template, staging folder, package file
make_deb() {
  local template=$1 root=$2 deb=$3 depends=$4
  mkdir -p "$root/DEBIAN"
  sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" "$template" > "$root/DEBIAN/control"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
  echo "package: $deb"
}

stage=$out/stage
rm -rf "$stage"

# Desktop program. Installed by dpkg it updates through the package manager; a copy installed where its user
# may write updates itself.
desktop=$stage/tarvo
install -D -m 0755 "$bin/tarvo" "$desktop/usr/lib/tarvo/tarvo"
mkdir -p "$desktop/usr/bin"
ln -s ../lib/tarvo/tarvo "$desktop/usr/bin/tarvo"
install -D -m 0644 packaging/desktop/tarvo.desktop "$desktop/usr/share/applications/app.tarvo.desktop.desktop"
make_deb packaging/desktop/control "$desktop" "$out/tarvo_${version}_${arch}.deb" "$(depends_of "$bin/tarvo")"

# Office server with its systemd unit, its user and its data folder.
server=$stage/tarvo-server
install -D -m 0755 "$bin/tarvo-server" "$server/usr/bin/tarvo-server"
install -D -m 0644 packaging/server/tarvo-server.service "$server/lib/systemd/system/tarvo-server.service"
install -D -m 0644 packaging/server/tarvo-server.default "$server/etc/default/tarvo-server"
mkdir -p "$server/usr/share/tarvo-server"
cp -r ui/dist "$server/usr/share/tarvo-server/ui"
mkdir -p "$server/DEBIAN"
for script in postinst prerm postrm; do install -m 0755 "packaging/server/$script" "$server/DEBIAN/$script"; done
echo /etc/default/tarvo-server > "$server/DEBIAN/conffiles"
make_deb packaging/server/control "$server" "$out/tarvo-server_${version}_${arch}.deb" \
  "$(depends_of "$bin/tarvo-server")"

# The update: the program itself, signed, and the manifest that points at it.
updates=$out/updates
rm -rf "$updates"
mkdir -p "$updates"
file=tarvo-$version-$platform
cp "$bin/tarvo" "$updates/$file"
"$bin/tarvo_update_sign" sign "$updates/$file" "$updates/$file.sig"
"$bin/tarvo_update_sign" verify "$pubkey" "$updates/$file" "$updates/$file.sig"
"$bin/tarvo_update_sign" manifest "$version" "$platform" "$update_url/updates/$file" "$updates/$file.sig" \
  > "$updates/latest.json"
echo "update: $updates (publish as $update_url/updates/)"
