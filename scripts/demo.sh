#!/usr/bin/env bash
# The local demo behind `bash scripts/run`: a private chat server on this
# computer (Prosody on 127.0.0.1:5222 only, started as the user), the demo
# accounts demo1 and demo2 for people and demobuddy for the demo buddy, the
# demo buddy program, and a file server for the transfers (FTP on 127.0.0.1
# only, scripts/demo-files.py). Everything lives in BUILD/demo: the servers'
# config, data, logs and process ids, and the accounts' passwords (random
# per machine, files of mode 0600, never printed).
#
# One demo serves every client that uses it. Each client run registers its
# process; a keeper process (in a session of its own, so that neither Ctrl+C
# nor a closed terminal reaches it) starts the servers and the buddy and
# stops them, by their ids, soon after the last registered client has ended,
# however it ended. When a keeper was itself killed, the next run starts a
# new one: while a registered client still runs, the new keeper takes over
# the servers that still serve it (and that client) and starts only what is
# missing; otherwise what the killed keeper left behind is stopped first.
#
#   demo.sh settings PROGRAM USER
#       Writes PROGRAM/korvanth.ini for the demo account USER when the file
#       does not exist (atomically); an existing file is left alone. The
#       second account's main window gets a place of its own, beside the
#       first one's ([Dialogs] frame_pos), when it has none.
#   demo.sh is-demo PROGRAM
#       Exit status 0 when PROGRAM/korvanth.ini names the local host and a
#       demo account.
#   demo.sh user PROGRAM
#       Prints the demo account PROGRAM/korvanth.ini names.
#   demo.sh run BUILD PROGRAM [CLIENT ARGUMENTS...]
#       Becomes the client of PROGRAM. With demo settings it joins the demo
#       first (starting it when it is not running), writes the file server's
#       account into section [Transfer] of PROGRAM/korvanth.ini, and the
#       client logs in as the settings' demo account.
#   demo.sh start BUILD PROGRAM
#       Joins the demo for the calling process, as a client run does, and
#       returns once the demo is ready: it lasts until that process ends or
#       `demo.sh stop`.
#   demo.sh stop BUILD
#       Ends the demo now, whatever still uses it, and waits until it is gone.
#   demo.sh keep BUILD/demo PROGRAM
#       The keeper itself, started by the first run that finds none.
set -euo pipefail

SCRIPT=$(readlink -f "$0")
source "$(dirname "$SCRIPT")/prosody-config.sh"

PORT=5222
HOST=localhost
BUDDY_NAME="Demo Buddy (local demo)"
FILES_USER=demofiles
PYTHON=/usr/bin/python3
# The main window's size, for the second client's place beside the first.
FRAME_WIDTH=437
FRAME_HEIGHT=494

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null
}

# STARTED := the start time of process PID (clock ticks since boot); fails
# when there is no such process or it has ended (a zombie has). Only the
# shell's own commands: the keeper looks often.
started_at() {
  local stat
  STARTED=""
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  # shellcheck disable=SC2086 # the fields, split at blanks
  set -- $stat
  [ "$1" != Z ] && [ -n "${20:-}" ] || return 1
  STARTED=${20}
}

# Prints the start time of process PID, as started_at.
start_time() {
  started_at "$1" && echo "$STARTED"
}

alive() {
  [ -n "${1:-}" ] && started_at "$1"
}

gone() {
  ! alive "$1"
}

# Whether COMMAND succeeds or process PID has ended (what a wait for a
# starting server waits for).
up_or_gone() {
  local pid=$1
  shift
  "$@" || gone "$pid"
}

# Whether process PID runs and its command line holds TEXT: a process id in
# a file of the demo is only acted on when it is still the process the demo
# started, never a process that got the same id later.
ours() {
  local pid=$1 text=$2 arguments
  alive "$pid" || return 1
  mapfile -d '' -t arguments 2>/dev/null <"/proc/$pid/cmdline" || return 1
  [[ " ${arguments[*]} " == *"$text"* ]]
}

# Reads a settings file into INI["section.key"] (names in lower case, values
# trimmed), as the programs read it: names match ignoring case, the first
# section of a name counts, and the first key of a name in it. No other
# process is started: a start of the demo should cost few.
declare -A INI
load_settings() {
  INI=()
  [ -f "$1" ] || return 0
  local line section="" key value
  local -A seen=()
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    line=${line#"${line%%[![:space:]]*}"}
    line=${line%"${line##*[![:space:]]}"}
    case $line in
    '' | ';'*) ;;
    '['*)
      section=${line#\[}
      section=${section%%]*}
      section=${section#"${section%%[![:space:]]*}"}
      section=${section%"${section##*[![:space:]]}"}
      section=${section,,}
      if [ -n "${seen[$section]:-}" ]; then section=$'\n'; fi
      seen[$section]=1
      ;;
    *=*)
      key=${line%%=*}
      key=${key%"${key##*[![:space:]]}"}
      value=${line#*=}
      value=${value#"${value%%[![:space:]]*}"}
      [ -n "$key" ] && [ -z "${INI[$section.${key,,}]+set}" ] && INI[$section.${key,,}]=$value
      ;;
    esac
  done <"$1"
  return 0
}

# The value of KEY in section SECTION of the settings read last ("").
setting() {
  echo "${INI[${1,,}.${2,,}]:-}"
}

# Sets KEY=VALUE pairs in section SECTION of a settings file: existing keys
# are replaced where they stand, missing ones added to the section (made
# when missing); every other line stays. The file is replaced atomically and
# is left owner-only (it may hold a password).
set_settings() {
  local file=$1 section=$2
  shift 2
  local pairs="" temporary input=$file
  [ -e "$file" ] || input=/dev/null
  while [ $# -ge 2 ]; do
    pairs+="$1"$'\037'"$2"$'\036'
    shift 2
  done
  temporary=$(mktemp "$(dirname "$file")/.korvanth.ini.XXXXXX")
  chmod 600 "$temporary"
  # The values travel in the environment: awk would read escapes in -v.
  DEMO_SECTION=$section DEMO_PAIRS=$pairs awk '
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t\r]+$/, "", s); return s }
    function add_missing(   i) {
      for (i = 1; i <= count; i++) if (!done[i]) { print keys[i] "=" values[i]; done[i] = 1 }
    }
    BEGIN {
      section = ENVIRON["DEMO_SECTION"]
      count = split(ENVIRON["DEMO_PAIRS"], list, "\036") - 1
      for (i = 1; i <= count; i++) {
        split(list[i], pair, "\037"); keys[i] = pair[1]; values[i] = pair[2]
      }
    }
    /^[ \t]*\[/ {
      if (inside) add_missing()
      name = $0; sub(/^[ \t]*\[/, "", name); sub(/\].*$/, "", name)
      inside = !seen && tolower(trim(name)) == tolower(section)
      seen = seen || inside
      print; next
    }
    inside && !/^[ \t]*;/ && index($0, "=") {
      key = tolower(trim(substr($0, 1, index($0, "=") - 1)))
      for (i = 1; i <= count; i++) if (tolower(keys[i]) == key) {
        if (!done[i]) { print keys[i] "=" values[i]; done[i] = 1 }
        next
      }
    }
    { print }
    END {
      if (inside) add_missing()
      else if (!seen) { print "[" section "]"; add_missing() }
    }' "$input" >"$temporary"
  mv "$temporary" "$file"
}

# Waits up to 30 seconds (the machine may be busy) for COMMAND to succeed.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 1 600); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  echo "demo: gave up waiting for $what" >&2
  return 1
}

# Stops process PID with a grace period; one of the caller's children is
# reaped as well.
stop_pid() {
  local pid=$1
  if alive "$pid"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      alive "$pid" || break
      sleep 0.05
    done
    if alive "$pid"; then kill -9 "$pid" 2>/dev/null || true; fi
  fi
  wait "$pid" 2>/dev/null || true
}

cmd_settings() {
  local program=$1 user=$2 file=$1/korvanth.ini
  if [ ! -e "$file" ]; then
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
  fi
  if [ "$user" = demo2 ] && cmd_is_demo "$program" && [ -z "${INI[dialogs.frame_pos]:-}" ]; then
    local place
    if place=$(beside_the_first); then
      set_settings "$file" Dialogs frame_pos "$place"
    fi
  fi
}

# "x,y" of a main window beside the first client's, which opens centred on
# the screen: to its right, as far as the screen allows. Fails when the
# screen's size cannot be learnt.
beside_the_first() {
  local size width height x y
  size=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { print $2; exit }')
  [[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || return 1
  width=${BASH_REMATCH[1]}
  height=${BASH_REMATCH[2]}
  x=$(((width - FRAME_WIDTH) / 2 + FRAME_WIDTH + 8))
  if ((x + FRAME_WIDTH > width)); then x=$((width - FRAME_WIDTH)); fi
  y=$(((height - FRAME_HEIGHT) / 2))
  echo "$((x < 0 ? 0 : x)),$((y < 0 ? 0 : y))"
}

cmd_user() {
  load_settings "$1/korvanth.ini"
  setting Chat username
}

# Leaves the settings read (INI).
cmd_is_demo() {
  load_settings "$1/korvanth.ini"
  local server=${INI[chat.jabber_server]:-} user=${INI[chat.username]:-}
  [[ $server == localhost || $server == 127.0.0.1 ]] && [[ $user == demo1 || $user == demo2 ]]
}

new_password() {
  local user=$1
  (umask 077 && head -c 15 /dev/urandom | base64 | tr '+/' 'xy' >"$DEMO/passwords/$user")
}

create_accounts() {
  local user password
  for user in demo1 demo2 demobuddy; do
    new_password "$user"
    read -r password <"$DEMO/passwords/$user"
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

# The buddies of each demo account: "USER JID NAME" lines.
DEMO_BUDDIES="demobuddy demo1@$HOST demo1
demobuddy demo2@$HOST demo2
demo1 demobuddy@$HOST $BUDDY_NAME
demo1 demo2@$HOST demo2
demo2 demobuddy@$HOST $BUDDY_NAME
demo2 demo1@$HOST demo1"

# The three accounts become one another's buddies, each way, before any
# client logs in, so that a client's first log-in finds nothing pending and
# sees each buddy come in its roster once and show its presence once, as at
# every later log-in. The three log in at once (korvanth-chat); each adds
# the other two to its roster, asks to see them and approves their request
# to see it. The server settles a request at once only while the account
# asked is online (an approval given beforehand by an account that has
# logged off is kept, but not acted upon), so all three stay online until
# the server has answered a last request of each, sent after the others.
provision() {
  local work=$DEMO/provision users=(demobuddy demo1 demo2) user jid name fd pid status=0
  local -a pids=()
  local -A input=()
  mkdir -p "$work"
  # Every session is started before any input is opened, so that none
  # holds another's input open.
  for user in "${users[@]}"; do
    rm -f "$work/$user.in"
    mkfifo "$work/$user.in"
    "$PROGRAM/korvanth-chat" --user "$user" --server "$HOST" --password-file "$DEMO/passwords/$user" \
      <"$work/$user.in" >"$work/$user.out" 2>&1 &
    pids+=("$!")
  done
  for user in "${users[@]}"; do
    exec {fd}>"$work/$user.in"
    input[$user]=$fd
  done
  for user in "${users[@]}"; do
    wait_until "$user to log in" grep -q '^presence: 1$' "$work/$user.out" || status=1
  done
  if [ $status -eq 0 ]; then
    while read -r user jid name; do
      echo "add $jid $name" >&"${input[$user]}"
      echo "raw <presence to='$jid' type='subscribed'/>" >&"${input[$user]}"
    done <<<"$DEMO_BUDDIES"
    for user in "${users[@]}"; do
      echo "raw <iq type='get' id='demo-provisioned' to='$HOST'><query xmlns='http://jabber.org/protocol/disco#info'/></iq>" \
        >&"${input[$user]}"
    done
    for user in "${users[@]}"; do
      wait_until "the server to settle the buddies of $user" grep -q "id='demo-provisioned'" "$work/$user.out" ||
        status=1
    done
  fi
  # (After a failure the end of its input ends a session.)
  for user in "${users[@]}"; do
    fd=${input[$user]}
    [ $status -ne 0 ] || echo quit >&"$fd"
    exec {fd}>&-
  done
  for pid in "${pids[@]}"; do
    wait_until "korvanth-chat to finish" gone "$pid" || stop_pid "$pid"
    wait "$pid" 2>/dev/null || true
  done
  [ $status -eq 0 ] && touch "$DEMO/provisioned"
}

# What the demo runs, in the order they are stopped; each has its
# process-id file BUILD/demo/NAME.pid. (These helpers set variables rather
# than print: a start of the demo should cost few processes.)
SERVICES=(buddy files server)

# PID := the process id of NAME ("" when none); MARK := the text its command
# line holds.
pid_of() {
  PID=""
  if [ -f "$DEMO/$1.pid" ]; then read -r PID <"$DEMO/$1.pid" || true; fi
  case $1 in
  buddy) MARK="--password-file $DEMO/passwords/demobuddy " ;;
  files) MARK="demo-files.py $DEMO/files " ;;
  server) MARK="--config $DEMO/prosody.cfg.lua " ;;
  keeper) MARK="demo.sh keep $DEMO " ;;
  esac
}

service_running() {
  pid_of "$1"
  ours "$PID" "$MARK"
}

# --- the keeper ------------------------------------------------------------

# The services this keeper stops when it ends: those it started and those
# it took over.
keeper_started=()

files_port_open() {
  local port=""
  [ -f "$DEMO/files.port" ] && read -r port <"$DEMO/files.port"
  [[ $port =~ ^[0-9]+$ ]] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
}

# Takes over service NAME when a keeper that was killed left it running and
# it still serves (the chat server and the file server answer on their
# ports); one that runs but no longer serves is stopped. Fails when there is
# nothing to take over. (Nothing runs here unless a registered client
# outlived the killed keeper: otherwise the run that started this keeper
# has stopped everything left behind.)
take_over() {
  local name=$1 serving=true
  service_running "$name" || return 1
  case $name in
  server) port_open || serving=false ;;
  files) files_port_open || serving=false ;;
  esac
  if ! $serving; then
    echo "demo: stopping the $name (process $PID) of the earlier keeper: it no longer serves"
    stop_pid "$PID"
    rm -f "$DEMO/$name.pid"
    return 1
  fi
  echo "demo: taking over the $name (process $PID) of the earlier keeper"
  keeper_started+=("$name")
}

# Starts the server, the file server and the buddy, or takes over those of
# a killed keeper that still serve its clients; the file server's port goes
# to BUILD/demo/files.port.
start_services() {
  korvanth_prosody_config "$DEMO" "$PORT"
  if [ ! -d "$DEMO/files" ]; then
    mkdir -p "$DEMO/passwords" "$DEMO/files"
    chmod 700 "$DEMO/passwords" "$DEMO/files"
  fi
  [ -f "$DEMO/accounts-created" ] || create_accounts || return 1
  # Demos made before the file server have no account for it yet.
  [ -f "$DEMO/passwords/$FILES_USER" ] || new_password "$FILES_USER" || return 1

  local server="" files="" old_server=false
  if take_over server; then
    old_server=true
  else
    # A buddy left running was logged in to a server that has gone.
    if service_running buddy; then
      echo "demo: stopping the buddy (process $PID) of the earlier keeper: its chat server has gone"
      stop_pid "$PID"
      rm -f "$DEMO/buddy.pid"
    fi
    prosody --config "$DEMO/prosody.cfg.lua" -F </dev/null >>"$DEMO/console.log" 2>&1 &
    server=$!
    echo "$server" >"$DEMO/server.pid"
    keeper_started+=(server)
  fi

  if ! take_over files; then
    # The file server keeps its port from run to run while it is free.
    local wanted=0
    [ -f "$DEMO/files.port" ] && read -r wanted <"$DEMO/files.port"
    [[ $wanted =~ ^[0-9]+$ ]] || wanted=0
    rm -f "$DEMO/files.ready"
    "$PYTHON" "${SCRIPT%/*}/demo-files.py" "$DEMO/files" "$FILES_USER" \
      "$DEMO/passwords/$FILES_USER" "$wanted" "$DEMO/files.ready" </dev/null >>"$DEMO/files.log" 2>&1 &
    files=$!
    echo "$files" >"$DEMO/files.pid"
    keeper_started+=(files)
  fi

  if [ -n "$server" ]; then
    if ! wait_until "the demo server on port $PORT" up_or_gone "$server" port_open || ! alive "$server"; then
      echo "demo: the chat server did not start; see $DEMO/console.log" >&2
      return 1
    fi
  fi
  if [ -n "$files" ]; then
    if ! wait_until "the demo file server" up_or_gone "$files" test -s "$DEMO/files.ready" || ! alive "$files"; then
      echo "demo: the file server did not start; see $DEMO/files.log" >&2
      return 1
    fi
    local port
    read -r port <"$DEMO/files.ready"
    echo "$port" >"$DEMO/files.port"
  fi

  [ -f "$DEMO/provisioned" ] || provision || return 1
  if ! $old_server || ! take_over buddy; then
    "$PROGRAM/demo-buddy" --user demobuddy --server "$HOST" --password-file "$DEMO/passwords/demobuddy" \
      --content "$PROGRAM" </dev/null >"$DEMO/buddy.log" 2>&1 &
    echo "$!" >"$DEMO/buddy.pid"
    keeper_started+=(buddy)
  fi
}

# Stops this keeper's services, the buddy first and the server last.
stop_services() {
  local name
  for name in "${SERVICES[@]}"; do
    [[ " ${keeper_started[*]} " == *" $name "* ]] || continue
    if service_running "$name"; then stop_pid "$PID"; fi
    rm -f "$DEMO/$name.pid"
  done
  keeper_started=()
}

# One lock over the clients' registrations and the keeper's start and end;
# processes started while it is held must not inherit it (9>&-).
LOCKED=false
lock() {
  exec 9>>"$DEMO/lock"
  flock 9
  LOCKED=true
}

unlock() {
  LOCKED=false
  exec 9>&-
}

# Forgets the registered clients that have ended.
prune_clients() {
  local entry recorded
  for entry in "$DEMO"/clients/*; do
    [ -e "$entry" ] || continue
    recorded=""
    read -r recorded <"$entry" || true
    if ! started_at "${entry##*/}" || [ "$STARTED" != "$recorded" ]; then rm -f "$entry"; fi
  done
}

clients_left() {
  compgen -G "$DEMO/clients/*" >/dev/null
}

# Whether a client is registered and every registered client still runs,
# looked at without the lock (a registration being written counts as ended
# here) and with the shell's own commands only.
clients_as_they_were() {
  local entry recorded any=false
  for entry in "$DEMO"/clients/*; do
    [ -e "$entry" ] || continue
    recorded=""
    read -r recorded <"$entry" || true
    started_at "${entry##*/}" && [ "$STARTED" = "$recorded" ] || return 1
    any=true
  done
  $any
}

# The keeper's end, also when it is stopped: the services go, and the next
# run starts a new keeper.
keeper_exit() {
  trap - EXIT TERM
  # Held from the decision to end: no run may join a keeper that is ending.
  $LOCKED || lock
  stop_services
  rm -f "$DEMO/keeper.pid" "$DEMO/state"
  unlock
}

cmd_keep() {
  # Nothing may end the keeper between its checks but its own decision.
  set +e
  trap keeper_exit EXIT
  trap 'exit 143' TERM
  trap '' INT HUP
  if ! start_services; then
    echo failed >"$DEMO/state.new" && mv "$DEMO/state.new" "$DEMO/state"
    exit 1
  fi
  echo ready >"$DEMO/state.new" && mv "$DEMO/state.new" "$DEMO/state"
  # The watch: every half second a look at the clients that starts no
  # process (the wait is a read that times out, from a pipe that no one
  # writes to; the look reads /proc). Only when a client has ended or the
  # registrations are gone is the decision taken again, under the lock.
  rm -f "$DEMO/keeper.wait"
  mkfifo -m 600 "$DEMO/keeper.wait" && exec 8<>"$DEMO/keeper.wait"
  rm -f "$DEMO/keeper.wait"
  while :; do
    # (A read that does not wait, had the pipe not been made, is a sleep.)
    read -r -t 0.5 -u 8 _ 2>/dev/null
    [ $? -gt 128 ] || sleep 0.5
    clients_as_they_were && continue
    lock
    prune_clients
    if ! clients_left; then exit 0; fi
    unlock
  done
}

# --- the clients' side -----------------------------------------------------

keeper_running() {
  service_running keeper
}

# Forgets a keeper that did not end in order.
forget_keeper() {
  rm -f "$DEMO/keeper.pid" "$DEMO/state" "$DEMO/started"
}

# What a keeper that did not end in order left running: stopped by its ids.
clean_stale() {
  local name
  for name in "${SERVICES[@]}"; do
    [ -f "$DEMO/$name.pid" ] || continue
    if service_running "$name"; then
      echo "demo: stopping the $name left running by an earlier demo (process $PID)" >&2
      stop_pid "$PID"
    fi
    rm -f "$DEMO/$name.pid"
  done
  forget_keeper
}

# Registers process PID as a client of the demo, starting the demo when it
# is not running. Status 2 (after saying so) when another chat server holds
# the port, 1 when the demo cannot be started. (Called in a condition, where
# a failing command does not end the script: each step is checked.)
join() {
  local pid=$1
  if [ ! -d "$DEMO/clients" ]; then
    mkdir -p "$DEMO/clients" && chmod 700 "$DEMO" || return 1
  fi
  lock || return 1
  prune_clients
  if ! keeper_running; then
    if clients_left; then
      # The keeper was killed while clients still run: its successor takes
      # over what still serves them, and their registrations.
      forget_keeper
      echo "demo: the demo's keeper had ended under running clients; a new one takes the demo over" >&2
    else
      clean_stale
    fi
    if port_open && ! service_running server; then
      unlock
      cat >&2 <<TEXT
Another chat server answers on 127.0.0.1:$PORT, so the local demo cannot start its own.
The client is started anyway and talks to that server. To use a server of your own,
set jabber_server and username in section [Chat] of $PROGRAM/korvanth.ini and enter
the password in the client's first-time or configuration dialog (see README.md).
TEXT
      return 2
    fi
    setsid bash "$SCRIPT" keep "$DEMO" "$PROGRAM" </dev/null >>"$DEMO/keeper.log" 2>&1 9>&- &
    echo "$!" >"$DEMO/keeper.pid"
    if ! wait_until "the demo's keeper" keeper_running; then
      unlock
      echo "demo: the local demo could not start; see $DEMO/keeper.log" >&2
      return 1
    fi
  fi
  if ! start_time "$pid" >"$DEMO/clients/$pid"; then
    rm -f "$DEMO/clients/$pid"
    unlock
    return 1
  fi
  unlock
}

demo_state() {
  local state=""
  [ -f "$DEMO/state" ] && read -r state <"$DEMO/state"
  echo "$state"
}

# Waits until the demo is ready; fails when it could not start.
await_ready() {
  pid_of keeper
  wait_until "the demo to start" up_or_gone "$PID" test -s "$DEMO/state" || true
  if [ "$(demo_state)" != ready ]; then
    echo "demo: the local demo could not start; see the logs in $DEMO" >&2
    return 1
  fi
}

# The file server's account in section [Transfer] of the demo settings
# PROGRAM/korvanth.ini, unless that section names another file server.
write_transfer_settings() {
  local password port host user
  load_settings "$PROGRAM/korvanth.ini"
  host=${INI[transfer.ftp_host]:-}
  user=${INI[transfer.ftp_user]:-}
  [ -z "$host" ] || [ "$user" = "$FILES_USER" ] || return 0
  read -r port <"$DEMO/files.port"
  read -r password <"$DEMO/passwords/$FILES_USER"
  if [ "$host" = "127.0.0.1:$port" ] && [ "${INI[transfer.ftp_password]:-}" = "$password" ]; then
    return 0
  fi
  set_settings "$PROGRAM/korvanth.ini" Transfer ftp_host "127.0.0.1:$port" ftp_user "$FILES_USER" \
    ftp_password "$password"
}

banner() {
  local user=$1 other=demo1 how='"bash scripts/run"' port
  if [ "$user" = demo1 ]; then
    other=demo2
    how='"bash scripts/run --second"'
  fi
  read -r port <"$DEMO/files.port"
  cat <<TEXT
Local demo: a private chat server runs on this computer (127.0.0.1:$PORT, data in $DEMO),
with a file server for file transfers (127.0.0.1:$port).
Accounts: $user (this client), $other ($how), and the demo buddy.
Settings: $PROGRAM/korvanth.ini. The demo stops when its last client closes.
TEXT
}

cmd_run() {
  if ! cmd_is_demo "$PROGRAM"; then
    exec "$PROGRAM/Korvanth" "$@"
  fi
  local user=${INI[chat.username]}
  local joined=0
  join $$ || joined=$?
  case $joined in
  0) ;;
  2) exec "$PROGRAM/Korvanth" "$@" ;;
  *) exit 1 ;;
  esac
  await_ready
  write_transfer_settings
  banner "$user"
  # This process becomes the client: the demo lasts as long as it runs.
  KORVANTH_PASSWORD_FILE=$DEMO/passwords/$user exec "$PROGRAM/Korvanth" "$@"
}

cmd_start() {
  local joined=0
  join "$PPID" || joined=$?
  [ "$joined" -eq 0 ] || exit 1
  await_ready
  write_transfer_settings
}

cmd_stop() {
  mkdir -p "$DEMO"
  lock
  rm -f "$DEMO"/clients/*
  unlock
  if keeper_running; then
    local keeper=$PID
    wait_until "the demo to stop" gone "$keeper" || stop_pid "$keeper"
  fi
  lock
  if ! keeper_running; then clean_stale; fi
  unlock
}

command=${1:-}
shift || true
case "$command" in
settings) cmd_settings "$@" ;;
user) cmd_user "$@" ;;
is-demo) cmd_is_demo "$@" ;;
keep)
  DEMO=$1
  PROGRAM=$2
  cmd_keep
  ;;
start | run)
  DEMO=$(readlink -f "$1")/demo
  PROGRAM=$(readlink -f "$2")
  shift 2
  "cmd_$command" "$@"
  ;;
stop)
  DEMO=$(readlink -f "$1")/demo
  cmd_stop
  ;;
*)
  echo "usage: $0 settings PROGRAM USER | is-demo PROGRAM | user PROGRAM | run BUILD PROGRAM [ARGS] | start BUILD PROGRAM | stop BUILD" >&2
  exit 2
  ;;
esac
