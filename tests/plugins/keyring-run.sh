#!/bin/sh
# Runs a program with an unlocked gnome-keyring of its own; call inside dbus-run-session.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data" "$tmp/runtime" "$tmp/cache"
chmod 700 "$tmp/runtime"
export XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime" XDG_CACHE_HOME="$tmp/cache"
eval "$(printf 'keyring-test' | gnome-keyring-daemon --unlock --components=secrets)"
export KORVANI_KEYRING_TEST=1
"$@"
