#!/usr/bin/env bash
# Runs a test program beside an FTP server (pyftpdlib, port 2121) and an HTTP
# server (port 8080), both on 127.0.0.1 inside a private network namespace,
# with private data folders. The servers are stopped by their PIDs at the end.
#
#   with-transfer-servers.sh <program> [arguments...]
#
# The program finds the servers through KORVANTH_TEST_FTP_HOST, _FTP_USER,
# _FTP_PASSWORD, _FTP_ROOT, KORVANTH_TEST_WEB_HOST and _WEB_ROOT.
set -euo pipefail

if [ -z "${KORVANTH_IN_PRIVATE_NET:-}" ]; then
  # A private network namespace (as an unprivileged user: inside a user
  # namespace of its own), so the fixed ports are free.
  if unshare -n true 2>/dev/null; then
    exec env KORVANTH_IN_PRIVATE_NET=1 unshare -n bash "$0" "$@"
  elif unshare -rn true 2>/dev/null; then
    exec env KORVANTH_IN_PRIVATE_NET=1 unshare -rn bash "$0" "$@"
  fi
  echo "with-transfer-servers: no private network namespace here; using 127.0.0.1 as it is" >&2
  KORVANTH_IN_PRIVATE_NET=shared
fi

here=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3
# shellcheck source=../../../paths/tests/support/wait-until.sh
. "$here/../../../paths/tests/support/wait-until.sh"

if [ "$KORVANTH_IN_PRIVATE_NET" != shared ]; then
  ip link set lo up
fi

work=$(mktemp -d /tmp/korvanth-servers-XXXXXX)
mkdir -p "$work/ftproot" "$work/www/dav/ads"
password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')

ftp_pid=""
http_pid=""
cleanup() {
  for pid in $ftp_pid $http_pid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $ftp_pid $http_pid; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

"$PY" -m pyftpdlib -i 127.0.0.1 -p 2121 -w -d "$work/ftproot" -u webdav -P "$password" \
  >"$work/ftp.log" 2>&1 &
ftp_pid=$!
"$PY" "$here/http_server.py" 127.0.0.1 8080 "$work/www" >"$work/http.log" 2>&1 &
http_pid=$!

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}
wait_port() {
  if ! wait_until "a server opens port $1" port_open "$1"; then
    cat "$work/ftp.log" "$work/http.log" >&2
    return 1
  fi
}
wait_port 2121
wait_port 8080

unset http_proxy https_proxy ftp_proxy all_proxy HTTP_PROXY HTTPS_PROXY FTP_PROXY ALL_PROXY
export no_proxy=127.0.0.1,localhost
export KORVANTH_TEST_FTP_HOST=127.0.0.1:2121
export KORVANTH_TEST_FTP_USER=webdav
export KORVANTH_TEST_FTP_PASSWORD="$password"
export KORVANTH_TEST_FTP_ROOT="$work/ftproot"
export KORVANTH_TEST_WEB_HOST=127.0.0.1:8080
export KORVANTH_TEST_WEB_ROOT="$work/www"

status=0
"$@" || status=$?
exit $status
