# shellcheck shell=bash
# Sourced by the demo's tests with clients, after demo-test-setup.sh, with
# the script's PROGRAM_DIR: a work folder (removed at the end, with every
# run and the demo stopped; a script's own `test_cleanup` runs first when
# it has one), and two program folders, one and two, holding the programs
# the demo needs and a stand-in client that says it runs and then waits
# for its window (a FIFO) to be closed. With a file "chat" in its folder the
# stand-in is a real chat client instead: it logs in to the demo as the
# run's account and takes its commands from the window. The demo's build
# folder is $build.
#   source .../demo-clients.sh PROGRAM_DIR
: "${demo:?demo-clients.sh is sourced after demo-test-setup.sh}"
programs=$(readlink -f "$1")
test_name=${0##*/}
test_name=${test_name%.sh}
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanth-$test_name.XXXXXX")
build=$work/build
runs=()
cleanup() {
  local pid
  if declare -F test_cleanup >/dev/null; then test_cleanup; fi
  for pid in "${runs[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
  bash "$demo" stop "$build" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$test_name: $*" >&2
  local log
  for log in "$work"/*.out "$work"/*/chat.out "$build"/demo/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  demo_processes >&2
  exit 1
}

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
if [ -e "$here/chat" ]; then
  exec "$here/korvanth-chat" --user "${KORVANTH_PASSWORD_FILE##*/}" --server localhost \
    --password-file "$KORVANTH_PASSWORD_FILE" <"$here/window" >"$here/chat.out" 2>&1
fi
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
# The process id of the demo's service NAME (server, files, buddy), when it
# runs.
service_pid() {
  local pid
  read -r pid 2>/dev/null <"$build/demo/$1.pid" && ! ended "$pid" && echo "$pid"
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
# The file server's port in the settings of FOLDER.
files_port() {
  awk -F'[=:]' '/^ftp_host=/ { print $3 }' "$work/$1/korvanth.ini"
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
  disown # ended by the tests' signals: nothing to report
  wait_until "the client of $folder to run" test -s "$work/$folder/client.pid" ||
    fail "the client of $folder did not start"
}

# Ends the client of FOLDER in one way: its window closed, Ctrl+C, a closed
# terminal, SIGTERM of the run, SIGKILL of the client or of the run's group.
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
