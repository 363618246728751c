#!/usr/bin/env bash
# The local demo after its keeper was killed (SIGKILL: nothing of it runs
# on), in a network namespace of its own, with the stand-in clients of
# demo-life-test.sh. With no client left, the next run stops what the
# killed keeper left running, by its ids, and starts afresh. With a client
# still running, the next run takes the demo over as it stands: that
# client, logged in to the demo's chat server, keeps its connection and
# talks with the new one, and the demo still ends with the last client,
# nothing left running or listening. A service killed with the keeper is
# started again, the others kept (a buddy whose chat server has gone is
# replaced too).
#   demo-keeper-test.sh SOURCE_DIR PROGRAM_DIR
set -euo pipefail

source "$(dirname "$0")/support/demo-test-setup.sh" "$@"
source "$(dirname "$0")/support/demo-clients.sh" "$2"

# The local port of process PID's connection to the chat server.
connection_of() {
  ss -tnpH state established '( dport = :5222 )' |
    awk -v pid="pid=$1," 'index($0, pid) { n = split($3, a, ":"); print a[n] }'
}

# A keeper killed outright leaves its servers running without a client; the
# next run stops them by their ids and starts its own.
echo "demo-keeper-test: the keeper killed, then its client ($SECONDS s)"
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
if grep -q 'takes the demo over' "$work/two.out"; then fail "the new run took over a demo no client used"; fi
end_client two close
wait_until "nothing of the demo left" nothing_of_the_demo || fail "the demo outlived its clients"

# A keeper killed while its client still runs: the next run takes the demo
# over as it stands. The first client, logged in to the demo's chat server,
# keeps its connection, and the second one logs in to the same server; the
# two talk. The new keeper serves both: the demo lasts until the first
# client too has ended, which only the killed keeper had seen start.
echo "demo-keeper-test: the keeper killed under a chat client ($SECONDS s)"
touch "$work/one/chat" "$work/two/chat"
start_client one
exec 7>"$work/one/window"
wait_until "demo1 to log in" grep -q '^presence: 1$' "$work/one/chat.out" || fail "the first client did not log in"
read -r first_client <"$work/one/client.pid"
first_connection=$(connection_of "$first_client")
[ -n "$first_connection" ] || fail "the first client has no connection to the chat server"
mapfile -t services < <(service_pids)
read -r keeper <"$build/demo/keeper.pid"
kill -KILL "$keeper"
wait_until "the keeper to end" ended "$keeper" || fail "the keeper outlived SIGKILL"
start_client two
exec 8>"$work/two/window"
wait_until "demo2 to log in" grep -q '^presence: 1$' "$work/two/chat.out" || fail "the second client did not log in"
[ "$(service_pids)" = "$(printf '%s\n' "${services[@]}")" ] ||
  fail "the second run replaced the demo under the first client: ${services[*]} became $(service_pids | xargs)"
[ "$(connection_of "$first_client")" = "$first_connection" ] || fail "the first client lost its connection"
echo "msg demo2@localhost hello from one" >&7
wait_until "demo2 to hear from demo1" grep -q '^incoming: .*: hello from one$' "$work/two/chat.out" ||
  fail "the second client did not get the first one's message"
echo "msg demo1@localhost hello from two" >&8
wait_until "demo1 to hear from demo2" grep -q '^incoming: .*: hello from two$' "$work/one/chat.out" ||
  fail "the first client did not get the second one's message"
if grep -q '^state: disconnected$' "$work/one/chat.out"; then fail "the first client was disconnected"; fi
if grep -q 'left running by an earlier demo' "$work/two.out"; then fail "the second run stopped a part of the demo"; fi
grep -q 'takes the demo over' "$work/two.out" || fail "the second run did not say it took the demo over"
read -r new_keeper <"$build/demo/keeper.pid"
{ [ "$new_keeper" != "$keeper" ] && ! ended "$new_keeper"; } || fail "no new keeper took the demo over"
port=$(files_port two)
{ [ -n "$port" ] && listening "$port"; } || fail "the second client's settings name no running file server"

echo quit >&8
exec 8>&-
wait_until "the client of two to end" ended "$(cat "$work/two/client.pid")" || fail "the second client did not quit"
wait_until "the demo to see the client of two go" test ! -e "$build/demo/clients/$(cat "$work/two/client.pid")" || true
flock "$build/demo/lock" true 2>/dev/null || true
[ "$(service_pids)" = "$(printf '%s\n' "${services[@]}")" ] || fail "the demo ended under the first client"
[ "$(connection_of "$first_client")" = "$first_connection" ] || fail "the first client lost its connection at the second's end"
end_client one kill-client
exec 7>&-
wait_until "nothing of the demo left after both clients" nothing_of_the_demo ||
  fail "the demo outlived the client only its killed keeper had seen"
if listening 5222; then fail "something still listens on 5222"; fi
if listening "$port"; then fail "something still listens on the file server's port"; fi
rm -f "$work/one/chat" "$work/two/chat"

# The keeper killed with one of the services under a running client: the
# next run starts what is missing and keeps what still runs; a buddy of a
# chat server that has gone is replaced as well, by one logged in to the
# new server.
for dead in files buddy server; do
  echo "demo-keeper-test: the keeper and the $dead killed ($SECONDS s)"
  start_client one
  declare -A before=()
  for name in server files buddy; do before[$name]=$(service_pid "$name") || fail "no $name running"; done
  read -r keeper <"$build/demo/keeper.pid"
  kill -KILL "$keeper" "${before[$dead]}"
  wait_until "the keeper and the $dead to end" eval "ended $keeper && ended ${before[$dead]}" ||
    fail "the keeper or the $dead outlived SIGKILL"
  start_client two
  for name in server files buddy; do
    now=$(service_pid "$name") || fail "the $name does not run after the keeper and the $dead were killed"
    if [ "$name" = "$dead" ] || [ "$dead/$name" = server/buddy ]; then
      [ "$now" != "${before[$name]}" ] || fail "the $name was not started afresh after the $dead was killed"
    else
      [ "$now" = "${before[$name]}" ] || fail "the $name was replaced when only the $dead had been killed"
    fi
  done
  [ "$(service_pids | wc -l)" -eq 3 ] || fail "after the $dead was killed: $(service_pids | xargs)"
  listening 5222 || fail "no chat server after the $dead was killed"
  port=$(files_port two)
  { [ -n "$port" ] && listening "$port"; } || fail "no file server in the settings after the $dead was killed"
  wait_until "the buddy online after the $dead was killed" grep -q '^presence: 1$' "$build/demo/buddy.log" ||
    fail "the buddy is not logged in after the $dead was killed"
  end_client two close
  end_client one close
  wait_until "nothing of the demo left after the $dead was killed" nothing_of_the_demo ||
    fail "the demo outlived its clients after the $dead was killed"
done

echo "demo-keeper-test: passed"
