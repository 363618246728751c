#!/usr/bin/env bash
# Runs the GUI's end-to-end test program beside a chat server, an FTP server
# and an HTTP server, all on one loopback: the chat server's private network
# namespace (tests/prosody-service.sh) holds the transfer servers too
# (with-transfer-servers.sh, told that it already runs inside a private
# network, or on the shared loopback when no namespace could be made).
#
#   with-servers.sh <program> [arguments...]
#
# The program runs on an X server of its own (gui/tests/private-display.sh),
# so that no other test's window lies under the pointer it moves; X clients
# inside the namespace reach it through its socket file. No desktop message
# bus is passed on, so no password can reach the desktop's secret store.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
unset DBUS_SESSION_BUS_ADDRESS || true

if [ "${1:-}" = "--inside-chat-server" ]; then
  shift
  # The transfer script would otherwise make a namespace of its own, which
  # the client could not reach.
  if [ -n "${KORVANTH_TEST_NETNS:-}" ]; then
    export KORVANTH_IN_PRIVATE_NET=1
  else
    export KORVANTH_IN_PRIVATE_NET=shared
  fi
  exec bash "$root/platform/wininet/tests/servers/with-transfer-servers.sh" \
    bash "$root/gui/tests/private-display.sh" "$@"
fi

exec bash "$root/chat/tests/prosody-service.sh" run bash "$here/with-servers.sh" --inside-chat-server "$@"
