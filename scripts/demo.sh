#!/usr/bin/env bash
# The local demo behind `bash scripts/run`: a private chat server on this
# computer (Prosody on 127.0.0.1:5222 only, started as the user), the demo
# accounts demo1 and demo2 for people and demobuddy for the demo buddy, and
# the demo buddy program. Everything lives in BUILD/demo: the server's
# config, data, log and pid file, and the accounts' passwords (random per
# machine, files of mode 0600, never printed).
#
#   demo.sh settings PROGRAM USER
#       Writes PROGRAM/korvanth.ini for the demo account USER when the file
#       does not exist (atomically); an existing file is left alone.
#   demo.sh is-demo PROGRAM
#       Exit status 0 when PROGRAM/korvanth.ini names the local host and a
#       demo account.
#   demo.sh user PROGRAM
#       Prints the demo account PROGRAM/korvanth.ini names.
#   demo.sh start BUILD PROGRAM
#       Starts what is not running yet: the server (the accounts are created
#       the first time, and their rosters set up), then the buddy. Prints the
#       process ids it started to BUILD/demo/started.
#   demo.sh stop BUILD [PIDS...]
#       Stops the given processes (default: those of BUILD/demo/started) by
#       their ids, with a grace period.
#   demo.sh run BUILD PROGRAM [CLIENT ARGUMENTS...]
#       start, then the client of PROGRAM logged in as the settings' demo
#       account; when the client ends (also on Ctrl+C or a closed terminal)
#       stops exactly what this run started.
set -euo pipefail

SCRIPT=$(readlink -f "$0")
source "$(dirname "$SCRIPT")/prosody-config.sh"

PORT=5222
HOST=localhost
BUDDY_NAME="Demo Buddy (local demo)"

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null
}

alive() {
  [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null
}

# The value of KEY in section [Chat] of a settings file ("" when missing).
setting() {
  local file=$1 key=$2
  [ -f "$file" ] || return 0
  awk -F= -v key="$key" '
    /^\[/ { chat = ($0 ~ /^\[Chat\]/) }
    chat && $1 == key { sub(/^[^=]*=/, ""); sub(/\r$/, ""); print; exit }' "$file"
}

# Waits up to 30 seconds (the machine may be busy) for COMMAND to succeed.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 1 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "demo: gave up waiting for $what" >&2
  return 1
}

stop_pid() {
  local pid=$1
  alive "$pid" || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    alive "$pid" || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

cmd_settings() {
  local program=$1 user=$2 file=$1/korvanth.ini
  [ -e "$file" ] && return 0
  local temporary
  temporary=$(mktemp "$program/.korvanth.ini.XXXXXX")
  cat >"$temporary" <<INI
; Written for the local demo by scripts/run; the client fills in the rest.
[Chat]
jabber_server=$HOST
dav_server=$HOST
username=$user
INI
  chmod 600 "$temporary"
  mv -n "$temporary" "$file"
  rm -f "$temporary"
}

cmd_user() {
  setting "$1/korvanth.ini" username
}

cmd_is_demo() {
  local file=$1/korvanth.ini server user
  server=$(setting "$file" jabber_server)
  user=$(setting "$file" username)
  [[ $server == localhost || $server == 127.0.0.1 ]] && [[ $user == demo1 || $user == demo2 ]]
}

password_file() {
  echo "$DEMO/passwords/$1"
}

create_accounts() {
  mkdir -p "$DEMO/passwords"
  chmod 700 "$DEMO/passwords"
  local user password
  for user in demo1 demo2 demobuddy; do
    password=$(head -c 15 /dev/urandom | base64 | tr '+/' 'xy')
    (umask 077 && printf '%s\n' "$password" >"$(password_file "$user")")
    # The password travels on standard input, never on a command line.
    printf '%s\n%s\n' "$password" "$password" |
      prosodyctl --config "$DEMO/prosody.cfg.lua" adduser "$user@$HOST" >/dev/null 2>&1
    [ -f "$DEMO/data/$HOST/accounts/$user.dat" ] || {
      echo "demo: cannot create the account $user" >&2
      return 1
    }
  done
  touch "$DEMO/accounts-created"
}

# korvanth-chat as USER adds the roster entries "JID NAME" given, then quits.
add_to_roster() {
  local user=$1
  shift
  local work=$DEMO/provision
  mkdir -p "$work"
  rm -f "$work/$user.in"
  mkfifo "$work/$user.in"
  "$PROGRAM/korvanth-chat" --user "$user" --server "$HOST" --password-file "$(password_file "$user")" \
    <"$work/$user.in" >"$work/$user.out" 2>&1 &
  local pid=$!
  exec 7>"$work/$user.in"
  if ! wait_until "$user to log in" grep -q '^presence: 1$' "$work/$user.out"; then
    exec 7>&-
    stop_pid "$pid"
    return 1
  fi
  local entry
  for entry in "$@"; do
    echo "add $entry" >&7
  done
  echo quit >&7
  exec 7>&-
  wait_until "$user to finish" bash -c "! kill -0 $pid 2>/dev/null" || stop_pid "$pid"
  wait "$pid" 2>/dev/null || true
}

provision() {
  add_to_roster demo1 "demobuddy@$HOST $BUDDY_NAME" "demo2@$HOST demo2"
  add_to_roster demo2 "demobuddy@$HOST $BUDDY_NAME" "demo1@$HOST demo1"
  touch "$DEMO/provisioned"
}

server_running() {
  [ -f "$DEMO/server.pid" ] && alive "$(cat "$DEMO/server.pid")" && port_open
}

start_server() {
  korvanth_prosody_config "$DEMO" "$PORT"
  [ -f "$DEMO/accounts-created" ] || create_accounts
  prosody --config "$DEMO/prosody.cfg.lua" -F >>"$DEMO/console.log" 2>&1 </dev/null &
  local pid=$!
  echo "$pid" >"$DEMO/server.pid"
  if ! wait_until "the demo server on port $PORT" bash -c "(exec 3<>/dev/tcp/127.0.0.1/$PORT) 2>/dev/null || ! kill -0 $pid 2>/dev/null" ||
    ! alive "$pid"; then
    echo "demo: the chat server did not start; see $DEMO/console.log" >&2
    stop_pid "$pid"
    return 1
  fi
  STARTED+=("$pid")
}

start_buddy() {
  if [ -f "$DEMO/buddy.pid" ] && alive "$(cat "$DEMO/buddy.pid")"; then
    return 0
  fi
  "$PROGRAM/demo-buddy" --user demobuddy --server "$HOST" --password-file "$(password_file demobuddy)" \
    --content "$PROGRAM" </dev/null >"$DEMO/buddy.log" 2>&1 &
  local pid=$!
  echo "$pid" >"$DEMO/buddy.pid"
  STARTED+=("$pid")
}

cmd_start() {
  STARTED=()
  mkdir -p "$DEMO"
  chmod 700 "$DEMO"
  OWN_SERVER=true
  if server_running; then
    :
  elif port_open; then
    OWN_SERVER=false
    cat >&2 <<TEXT
Another chat server answers on 127.0.0.1:$PORT, so the local demo cannot start its own.
The client is started anyway and talks to that server. To use a server of your own,
set jabber_server and username in section [Chat] of $PROGRAM/korvanth.ini and enter
the password in the client's first-time or configuration dialog (see README.md).
TEXT
  else
    start_server
  fi
  if $OWN_SERVER; then
    [ -f "$DEMO/provisioned" ] || provision
    start_buddy
  fi
  printf '%s\n' "${STARTED[@]}" >"$DEMO/started"
}

cmd_stop() {
  local pids=("$@")
  if [ ${#pids[@]} -eq 0 ] && [ -f "$DEMO/started" ]; then
    mapfile -t pids <"$DEMO/started"
  fi
  local pid
  # The buddy (started last) first, then the server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[$i]}
    [ -n "$pid" ] && stop_pid "$pid"
  done
}

cmd_run() {
  local user
  user=$(cmd_user "$PROGRAM")
  cmd_start
  local started=("${STARTED[@]}")
  trap 'cmd_stop "${started[@]}"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  if $OWN_SERVER; then
    cat <<TEXT
Local demo: a private chat server runs on this computer (127.0.0.1:$PORT, data in $DEMO).
Accounts: $user (this client), $([ "$user" = demo1 ] && echo demo2 || echo demo1) ("bash scripts/run --second"), and the demo buddy.
Settings: $PROGRAM/korvanth.ini. Close the client to stop the demo.
TEXT
  fi
  local status=0
  KORVANTH_PASSWORD_FILE=$(password_file "$user") "$PROGRAM/Korvanth" "$@" || status=$?
  return $status
}

command=${1:-}
shift || true
case "$command" in
settings) cmd_settings "$@" ;;
user) cmd_user "$@" ;;
is-demo) cmd_is_demo "$@" ;;
start)
  DEMO=$(readlink -f "$1")/demo
  PROGRAM=$(readlink -f "$2")
  cmd_start
  ;;
stop)
  DEMO=$(readlink -f "$1")/demo
  shift
  cmd_stop "$@"
  ;;
run)
  DEMO=$(readlink -f "$1")/demo
  PROGRAM=$(readlink -f "$2")
  shift 2
  cmd_run "$@"
  ;;
*)
  echo "usage: $0 settings PROGRAM USER | is-demo PROGRAM | user PROGRAM | start BUILD PROGRAM | stop BUILD [PIDS] | run BUILD PROGRAM [ARGS]" >&2
  exit 2
  ;;
esac
