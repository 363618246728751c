#!/usr/bin/env bash
# A private Prosody chat server for the chat tests.
#
#   prosody-service.sh run COMMAND [ARG...]
#       Enters a network namespace of its own (only the loopback interface,
#       so the client's fixed port 5222 is free and nothing leaves the
#       machine), writes a config and data folder under a new temporary
#       folder, registers the test users, starts the server, runs COMMAND
#       with KORVANTH_PROSODY_DIR (the folder) and KORVANTH_PROSODY_SERVICE
#       (this script) set, then stops the server by its process id and
#       removes the folder. Exits with COMMAND's status.
#       Where network namespaces are not permitted (or KORVANTH_TEST_NO_NETNS
#       is set) the server listens on a free port of 127.0.0.1 instead, named
#       to the test drivers in KORVANTH_TEST_CHAT_PORT.
#   prosody-service.sh start DIR | stop DIR
#       Starts or stops the server of DIR again (inside `run`'s namespace).
#
# Users: alice (password alicepw) and bob (bobpw) on the host "localhost".
set -euo pipefail

SCRIPT=$(readlink -f "$0")
PORT=5222
PYTHON=/usr/bin/python3
# shellcheck source=../../platform/paths/tests/support/wait-until.sh
. "$(dirname "$SCRIPT")/../../platform/paths/tests/support/wait-until.sh"

# The config is shared with the local demo's server.
source "$(dirname "$SCRIPT")/../../scripts/prosody-config.sh"

write_config() {
  korvanth_prosody_config "$1" "$PORT" debug
}

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null
}

start_server() {
  local dir=$1
  PORT=$(cat "$dir/port")
  prosody --config "$dir/prosody.cfg.lua" -F >>"$dir/console.log" 2>&1 </dev/null &
  echo $! >"$dir/service.pid"
  # Until the port opens or the server has ended.
  open_or_ended() { port_open || ! kill -0 "$(cat "$dir/service.pid")" 2>/dev/null; }
  wait_until "the server opens port $PORT" open_or_ended || true
  if port_open; then return 0; fi
  echo "prosody-service: the server did not open port $PORT" >&2
  cat "$dir/console.log" >&2 || true
  return 1
}

stop_server() {
  local dir=$1 pid
  [ -f "$dir/service.pid" ] || return 0
  pid=$(cat "$dir/service.pid")
  rm -f "$dir/service.pid"
  kill "$pid" 2>/dev/null || return 0
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  wait_until "the server ends" ended && return 0
  kill -9 "$pid" 2>/dev/null || true
}

case "${1:-}" in
run)
  shift
  if [ -z "${KORVANTH_TEST_NETNS:-}" ] && [ -z "${KORVANTH_TEST_NO_NETNS:-}" ]; then
    if unshare -n true 2>/dev/null; then
      exec env KORVANTH_TEST_NETNS=1 unshare -n -- bash "$SCRIPT" run "$@"
    fi
    echo "prosody-service: no network namespace here; the server takes a free port" >&2
    KORVANTH_TEST_NO_NETNS=1
  fi
  if [ -n "${KORVANTH_TEST_NETNS:-}" ]; then
    ip link set lo up
  else
    PORT=$("$PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    export KORVANTH_TEST_CHAT_PORT=$PORT
  fi
  dir=$(mktemp -d "${TMPDIR:-/tmp}/korvanth-prosody.XXXXXX")
  trap 'stop_server "$dir"; rm -rf "$dir"' EXIT
  echo "$PORT" >"$dir/port"
  write_config "$dir"
  prosodyctl --config "$dir/prosody.cfg.lua" register alice localhost alicepw >/dev/null
  prosodyctl --config "$dir/prosody.cfg.lua" register bob localhost bobpw >/dev/null
  start_server "$dir"
  status=0
  KORVANTH_PROSODY_DIR=$dir KORVANTH_PROSODY_SERVICE=$SCRIPT "$@" || status=$?
  exit $status
  ;;
start)
  start_server "$2"
  ;;
stop)
  stop_server "$2"
  ;;
*)
  echo "usage: $0 run COMMAND [ARG...] | start DIR | stop DIR" >&2
  exit 2
  ;;
esac
