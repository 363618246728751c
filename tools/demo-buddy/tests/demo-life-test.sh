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
# on the demo's ports. (The demo after a killed keeper: demo-keeper-test.sh.)
#   demo-life-test.sh SOURCE_DIR PROGRAM_DIR
set -euo pipefail

source "$(dirname "$0")/support/demo-test-setup.sh" "$@"
source "$(dirname "$0")/support/demo-clients.sh" "$2"
other=""
test_cleanup() {
  [ -z "$other" ] || kill "$other" 2>/dev/null || true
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
  port=$(files_port one)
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
