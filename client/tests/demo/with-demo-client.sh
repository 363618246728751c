#!/usr/bin/env bash
# One client of the local demo played by a test program: a program folder of
# the demo (the built programs and content, hard-linked) with the demo's
# settings for demo1, the demo (chat server, demo buddy, file server) started
# for it by scripts/demo.sh, and the test program on an X server of its own
# (private-display.sh), all in a private network namespace. The test program
# finds the folder in KORVANTH_DEMO_PROGRAM and the account's password in the
# file KORVANTH_PASSWORD_FILE names, as the demo hands them to its client.
# Afterwards nothing of the demo is left.
#
#   with-demo-client.sh SOURCE_DIR PROGRAM_DIR TEST_PROGRAM [ARGUMENTS...]
set -euo pipefail
source "$(readlink -f "$1")/tools/demo-buddy/tests/support/demo-test-setup.sh" "$@"
source_dir=$(readlink -f "$1")
programs=$(readlink -f "$2")
test_program=$(readlink -f "$3")
shift 3
unset DBUS_SESSION_BUS_ADDRESS || true

work=$(mktemp -d "${TMPDIR:-/tmp}/korvanth-demo-client.XXXXXX")
build=$work/build
program=$work/program
cleanup() {
  bash "$demo" stop "$build" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The client is the test program.
demo_program_folder "$programs" "$program"
bash "$demo" settings "$program" demo1
# The demo lasts while this script runs.
bash "$demo" start "$build" "$program"

status=0
KORVANTH_DEMO_PROGRAM=$program KORVANTH_PASSWORD_FILE=$build/demo/passwords/demo1 XDG_RUNTIME_DIR=$program/runtime \
  bash "$source_dir/gui/tests/private-display.sh" "$test_program" "$@" || status=$?

bash "$demo" stop "$build"
demo_gone() {
  ! (exec 3<>/dev/tcp/127.0.0.1/5222) 2>/dev/null && [ ! -e "$build/demo/keeper.pid" ]
}
if ! wait_until "the demo to stop" demo_gone; then
  echo "with-demo-client: the demo outlived its client" >&2
  status=1
fi
exit $status
