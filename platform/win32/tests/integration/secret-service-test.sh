#!/usr/bin/env bash
# Runs the credential-store check against a real Secret Service: a private
# session bus (dbus-run-session) with gnome-keyring on a private, unlocked
# keyring in a temporary home. Exits 77 (skipped) when that cannot be set up.
set -u
check=$1

for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

home=$(mktemp -d /tmp/korvanth-keyring-XXXXXX)
chmod 700 "$home"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
unset DISPLAY WAYLAND_DISPLAY

export KORVANTH_CHECK=$check
export KORVANTH_WAIT_UNTIL=$(cd "$(dirname "$0")" && pwd)/../../../paths/tests/support/wait-until.sh
timeout 90 dbus-run-session -- bash -c '
  . "$KORVANTH_WAIT_UNTIL"
  printf "test" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$HOME/keyring.log" 2>&1 &
  keyring=$!
  up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
  }
  up_or_ended() { up || ! kill -0 "$keyring" 2>/dev/null; }
  wait_until "gnome-keyring comes up" up_or_ended
  if ! up; then
    echo "SKIP: gnome-keyring did not come up on the private session bus"
    cat "$HOME/keyring.log"
    kill "$keyring" 2>/dev/null
    wait "$keyring" 2>/dev/null
    exit 77
  fi
  "$KORVANTH_CHECK"
  rc=$?
  kill "$keyring"
  wait "$keyring" 2>/dev/null
  exit $rc
'
