#!/usr/bin/env bash
# The real program: bin/Korvanth on a copy of the program folder closes in
# order after three frames and exits 0, on the recording device and on the
# OpenGL device, without a toolkit assertion in its debug output; it starts
# Mabrel beside it (its link in a private runtime folder), and Mabrel has
# ended soon after the client.
#   real-binary-test.sh SOURCE_DIR PROGRAM_DIR
set -euo pipefail
source_dir=$(readlink -f "$1")
program=$(readlink -f "$2")
source "$source_dir/platform/paths/tests/support/wait-until.sh"

# A network namespace of its own where possible: nothing answers on the
# chat port, and nothing leaves the machine.
if [ -z "${KORVANTH_REAL_BINARY_NETNS:-}" ] && unshare -n true 2>/dev/null; then
  exec env KORVANTH_REAL_BINARY_NETNS=1 unshare -n -- bash "$0" "$@"
fi
if [ -n "${KORVANTH_REAL_BINARY_NETNS:-}" ]; then ip link set lo up; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvanth-binary.XXXXXX")
trap 'rm -rf "$work"' EXIT
for name in Korvanth scenes avatars textures sounds; do
  cp -al "$program/$name" "$work/$name"
done
mkdir -m 700 "$work/runtime"
# Mabrel as the client starts it, noting each start.
cp -al "$program/Mabrel" "$work/Mabrel.real"
cat >"$work/Mabrel" <<SCRIPT
#!/bin/sh
echo started >>"$work/mabrel-starts"
exec "$work/Mabrel.real" "\$@"
SCRIPT
chmod 755 "$work/Mabrel"

mabrel_running() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    if [ "$(readlink "$exe" 2>/dev/null)" = "$work/Mabrel.real" ]; then return 0; fi
  done
  return 1
}

for device in record gl; do
  rm -f "$work/mabrel-starts"
  status=0
  XDG_RUNTIME_DIR=$work/runtime KORVANTH_DEVICE=$device KORVANTH_EXIT_AFTER_FRAMES=3 \
    KORVANTH_DEBUG_OUTPUT=$work/debug-$device.txt "$work/Korvanth" >"$work/client-$device.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$work/client-$device.log" >&2
    echo "real-binary-test: Korvanth on the $device device exited with $status" >&2
    exit 1
  fi
  if grep -q "toolkit assertion" "$work/debug-$device.txt"; then
    grep "toolkit assertion" "$work/debug-$device.txt" >&2
    echo "real-binary-test: Korvanth on the $device device met a toolkit assertion" >&2
    exit 1
  fi
  wait_until "Mabrel to be started ($device)" test -e "$work/mabrel-starts"
  wait_until "Mabrel to end after the client ($device)" bash -c "$(declare -f mabrel_running); work='$work'; ! mabrel_running"
done
grep -q '^\[Chat\]' "$work/korvanth.ini"
echo "real-binary-test: passed"
