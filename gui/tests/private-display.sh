#!/usr/bin/env bash
# Runs one test command on an X server of its own, so that the pixels it
# reads and the pointer and keys it simulates are not shared with any other
# test running at the same time. Listing the cases needs no X server.
#
#   private-display.sh <test program> [arguments...]
set -uo pipefail

for argument in "$@"; do
  if [[ $argument == --gtest_list_tests ]]; then
    exec "$@"
  fi
done

displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
server=$!
stop_server() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -f "$displayfile"
}
trap stop_server EXIT
trap 'exit 143' TERM INT

# The server writes its display number once it accepts connections.
for _ in $(seq 600); do
  if grep -q '[0-9]' "$displayfile"; then
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "private-display: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
number=$(tr -dc '0-9' <"$displayfile")
if [[ -z $number ]]; then
  echo "private-display: Xvfb gave no display number" >&2
  exit 1
fi

DISPLAY=":$number" "$@"
