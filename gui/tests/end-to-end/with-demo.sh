#!/usr/bin/env bash
# The local demo's file transfer end to end: two program folders of the demo
# (the real programs and content, hard-linked), whose client is the GUI's
# end-to-end test program in the part of demo1, who sends a file, or of
# demo2, who accepts it (DemoFileTransfer.*). scripts/demo.sh starts each
# as scripts/run does, with the demo's chat server, buddy and file server;
# each client runs on an X server of its own (private-display.sh), all in a
# private network namespace. Afterwards nothing of the demo is left and its
# file server holds nothing.
#
#   with-demo.sh SOURCE_DIR PROGRAM_DIR TEST_PROGRAM
set -euo pipefail
source_dir=$(readlink -f "$1")
programs=$(readlink -f "$2")
test_program=$(readlink -f "$3")
unset DBUS_SESSION_BUS_ADDRESS || true

source "$source_dir/tools/demo-buddy/tests/support/demo-test-setup.sh" "$@"
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanth-demo-transfer.XXXXXX")
build=$work/build
runs=()
cleanup() {
  local pid
  for pid in "${runs[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${runs[@]}"; do wait "$pid" 2>/dev/null || true; done
  bash "$demo" stop "$build" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program folders: everything of the built one but the client, which
# is the test program in its part.
for part in one:demo1:Sends two:demo2:Receives; do
  IFS=: read -r folder user test <<<"$part"
  demo_program_folder "$programs" "$work/$folder"
  cat >"$work/$folder/Korvanth" <<CLIENT
#!/usr/bin/env bash
export KORVANTH_DEMO_PROGRAM=$work/$folder XDG_RUNTIME_DIR=$work/$folder/runtime
exec bash "$source_dir/gui/tests/private-display.sh" "$test_program" --gtest_filter=DemoFileTransfer.$test
CLIENT
  chmod +x "$work/$folder/Korvanth"
  bash "$demo" settings "$work/$folder" "$user"
done

# demo2 first: demo1 sends once demo2 is online.
bash "$demo" run "$build" "$work/two" >"$work/two.out" 2>&1 &
runs+=("$!")
bash "$demo" run "$build" "$work/one" >"$work/one.out" 2>&1 &
runs+=("$!")

status=0
for pid in "${runs[@]}"; do
  wait "$pid" || status=1
done
runs=()
for folder in one two; do
  echo "---- the client of $folder"
  cat "$work/$folder.out"
done

demo_gone() {
  ! (exec 3<>/dev/tcp/127.0.0.1/5222) 2>/dev/null && [ ! -e "$build/demo/keeper.pid" ]
}
if ! wait_until "the demo to stop after its clients" demo_gone; then
  echo "with-demo: the demo outlived its clients" >&2
  status=1
fi
if [ -n "$(ls -A "$build/demo/files" 2>/dev/null)" ]; then
  echo "with-demo: the file server still holds: $(ls -A "$build/demo/files")" >&2
  status=1
fi
exit $status
