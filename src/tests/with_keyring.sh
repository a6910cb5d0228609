#!/bin/sh
# Runs a command inside a private D-Bus session with a real, unlocked gnome-keyring whose files, like the
# command's data folder, live in a temporary directory removed afterwards.
set -eu
dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-keyring-XXXXXX")
trap 'rm -rf "$dir"' EXIT INT TERM
mkdir -p "$dir/data" "$dir/runtime"
chmod 700 "$dir/runtime"
export XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/runtime"
dbus-run-session -- sh -c 'printf %s tarvo-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
