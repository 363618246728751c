#!/usr/bin/env bash
# The local demo's life with two clients, in a network namespace of its own:
# a first and a second client run (stand-in clients from two program
# folders, started as scripts/run starts them, each in a terminal session of
# its own), then end in the order and the ways of a table row: the window
# closed, Ctrl+C or a closed terminal (a signal to the run's whole process
# group), SIGTERM of the run, SIGKILL of the client or of the run's whole
# process group. While one client still runs, the servers, the buddy and
# the file server that the demo started keep running, the same processes;
# once the last client has ended, none of them is left and nothing listens
# on the demo's ports. A last row kills the demo's keeper too: the next run
# stops what it left behind, by its ids, before starting afresh.
#   demo-life-test.sh SOURCE_DIR PROGRAM_DIR
set -euo pipefail
programs=$(readlink -f "$2")

source "$(dirname "$0")/support/demo-test-setup.sh" "$@"
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanth-demo-life.XXXXXX")
build=$work/build
runs=()
other=""
cleanup() {
  local pid
  for pid in "${runs[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
  [ -z "$other" ] || kill "$other" 2>/dev/null || true
  bash "$demo" stop "$build" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "demo-life-test: $*" >&2
  local log
  for log in "$work"/*.out "$build"/demo/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  demo_processes >&2
  exit 1
}

# Two program folders: the programs the demo needs, and a stand-in client
# that says it runs and then waits for its window to be closed.
for folder in one two; do
  mkdir -p "$work/$folder"
  for name in korvanth-chat demo-buddy scenes avatars; do
    cp -al "$programs/$name" "$work/$folder/$name"
  done
  cat >"$work/$folder/Korvanth" <<'CLIENT'
#!/usr/bin/env bash
here=$(dirname "$0")
[ -r "${KORVANTH_PASSWORD_FILE:-}" ] || echo "stand-in: no password file" >&2
echo $$ >"$here/client.pid.new" && mv "$here/client.pid.new" "$here/client.pid"
read -r _ <"$here/window"
CLIENT
  chmod +x "$work/$folder/Korvanth"
done
bash "$demo" settings "$work/one" demo1
bash "$demo" settings "$work/two" demo2

# Every process of the demo: its command line names the demo's folder.
demo_processes() {
  local entry arguments
  for entry in /proc/[0-9]*; do
    mapfile -d '' -t arguments 2>/dev/null <"$entry/cmdline" || continue
    [[ " ${arguments[*]} " == *"$build/demo"* ]] && echo "${entry#/proc/} ${arguments[*]}"
  done
  return 0
}
service_pids() {
  demo_processes | awk '/prosody|demo-buddy|demo-files/ { print $1 }' | sort
}
nothing_of_the_demo() {
  [ -z "$(demo_processes)" ]
}
# Whether process PID has ended (a zombie not yet reaped has).
ended() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}
listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}
files_port() {
  awk -F'[=:]' '/^ftp_host=/ { print $3 }' "$work/one/korvanth.ini"
}

# Starts the client of FOLDER the way scripts/run does, in a session of its
# own (the run leads its process group, and takes Ctrl+C, as in a
# terminal); waits until the client runs.
start_client() {
  local folder=$1
  rm -f "$work/$folder/client.pid" "$work/$folder/window"
  mkfifo "$work/$folder/window"
  setsid env --default-signal=INT,QUIT bash "$demo" run "$build" "$work/$folder" >"$work/$folder.out" 2>&1 </dev/null &
  eval "run_$folder=$!"
  runs+=("$!")
  disown # ended by the rows' signals: nothing to report
  wait_until "the client of $folder to run" test -s "$work/$folder/client.pid" ||
    fail "the client of $folder did not start"
}

# Ends the client of FOLDER in one way.
end_client() {
  local folder=$1 way=$2 run client
  run=$(eval "echo \$run_$folder")
  read -r client <"$work/$folder/client.pid"
  case $way in
  close) echo >"$work/$folder/window" ;;
  ctrl-c) kill -INT -- "-$run" ;;
  hang-up) kill -HUP -- "-$run" ;;
  term) kill -TERM "$run" ;;
  kill-client) kill -KILL "$client" ;;
  kill-group) kill -KILL -- "-$run" ;;
  *) fail "no way $way" ;;
  esac
  wait_until "the client of $folder to end" eval "ended $client && ended $run" ||
    fail "the client of $folder did not end by $way"
}

# The way the first client ends, the way the last one ends, and which of
# them ends first: each way ends a first and a last client once.
rows=(
  "close close one"
  "ctrl-c hang-up two"
  "term kill-client one"
  "kill-client ctrl-c two"
  "hang-up kill-group one"
  "kill-group term two"
)
for row in "${rows[@]}"; do
  read -r first_way last_way first <<<"$row"
  last=$([ "$first" = one ] && echo two || echo one)
  echo "demo-life-test: $row ($SECONDS s)"
  start_client one
  start_client two
  mapfile -t services < <(service_pids)
  [ ${#services[@]} -eq 3 ] || fail "$row: expected a server, a buddy and a file server, got: ${services[*]}"
  port=$(files_port)
  { [ -n "$port" ] && listening "$port"; } || fail "$row: the file server of the settings does not answer"

  end_client "$first" "$first_way"
  # The demo has seen that client go (its registration is gone, the
  # decision taken under the demo's lock) and still serves the other one.
  read -r gone_client <"$work/$first/client.pid"
  wait_until "the demo to see the client of $first go" test ! -e "$build/demo/clients/$gone_client" || true
  flock "$build/demo/lock" true 2>/dev/null || true
  [ "$(service_pids)" = "$(printf '%s\n' "${services[@]}")" ] ||
    fail "$row: a service was stopped or replaced under the client of $last"
  listening 5222 || fail "$row: the chat server went under the client of $last"

  end_client "$last" "$last_way"
  wait_until "nothing of the demo left after $row" nothing_of_the_demo || fail "$row: the demo outlived its clients"
  if listening 5222; then fail "$row: something still listens on 5222"; fi
  if listening "$port"; then fail "$row: something still listens on the file server's port"; fi
done

# Each run is told which account it is and how to start the other.
grep -qF 'Accounts: demo1 (this client), demo2 ("bash scripts/run --second")' "$work/one.out" ||
  fail "the first client's banner is wrong"
grep -qF 'Accounts: demo2 (this client), demo1 ("bash scripts/run")' "$work/two.out" ||
  fail "the second client's banner is wrong"
if grep -q 'stand-in: no password file' "$work/one.out" "$work/two.out"; then
  fail "a client was started without its password file"
fi

# A keeper killed outright leaves its servers running without a client; the
# next run stops them by their ids and starts its own.
start_client one
mapfile -t stale < <(service_pids)
read -r keeper <"$build/demo/keeper.pid"
kill -KILL "$keeper"
end_client one kill-client
[ "$(service_pids)" = "$(printf '%s\n' "${stale[@]}")" ] || fail "the servers did not outlive their killed keeper"
start_client two
for pid in "${stale[@]}"; do
  ended "$pid" || fail "process $pid of the earlier demo is still running"
done
mapfile -t fresh < <(service_pids)
[ ${#fresh[@]} -eq 3 ] || fail "the new run did not start the demo afresh: ${fresh[*]}"
grep -q 'left running by an earlier demo' "$work/two.out" || fail "the new run did not say what it stopped"
end_client two close
wait_until "nothing of the demo left" nothing_of_the_demo || fail "the demo outlived its clients"

# Another chat server on the port: the client starts without the demo, and
# nothing of the demo starts.
/usr/bin/python3 -c 'import signal, socket
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 5222)); s.listen(1)
signal.pause()' &
other=$!
wait_until "the other server" listening 5222 || fail "the other server did not start"
start_client one
grep -q 'Another chat server answers on 127.0.0.1:5222' "$work/one.out" || fail "the run did not say why there is no demo"
nothing_of_the_demo || fail "a demo started beside another chat server"
end_client one close
kill "$other"
wait "$other" 2>/dev/null || true
other=""
echo "demo-life-test: passed"
