#!/usr/bin/env bash
# Installs what building, running and testing need: Debian packages and npm packages.
# Idempotent: it only touches what is missing or out of date, so it is fast on a ready machine.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libfmt-dev libspdlog-dev
  libssl-dev libsodium-dev libcurl4-openssl-dev libzstd-dev zstd
  libsqlite3-dev sqlite3 libpq-dev postgresql libicu-dev
  libjwt-dev libpango1.0-dev libcairo2-dev libxlsxwriter-dev
  fonts-noto-core poppler-utils unzip
  libhttp-parser-dev libasio-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver libsecret-1-dev libglib2.0-dev
  gnome-keyring libsecret-tools dbus dbus-x11 xvfb xauth x11-utils
  chromium chromium-driver fonts-noto-color-emoji
  curl ca-certificates python3
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm projects: install only when the lock file changed since the last install.
lock_sum() { { cat "$1/package.json" "$1/package-lock.json" 2>/dev/null || true; } | sha256sum | cut -d' ' -f1; }
npm_install() {
  local dir=$1
  local stamp="$dir/node_modules/.deps-stamp"
  local sum
  sum=$(lock_sum "$dir")
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then return 0; fi
  echo "deps: npm install in $dir"
  if [ -f "$dir/package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  else
    (cd "$dir" && npm install --no-audit --no-fund --loglevel=error)
  fi
  sum=$(lock_sum "$dir")
  echo "$sum" > "$stamp"
}
npm_install third_party
npm_install ui
