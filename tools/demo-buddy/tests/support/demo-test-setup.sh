# shellcheck shell=bash
# Sourced first by the local demo's test scripts, with the script's own
# arguments (SOURCE_DIR first): the script runs again in a network namespace
# of its own (the demo's ports are then free, and nothing leaves the
# machine) with its loopback up, or is skipped (status 77) where no
# namespace can be made. Then `demo` names scripts/demo.sh, and wait_until
# (wait-until.sh) and demo_program_folder are there.
#   source .../demo-test-setup.sh "$@"
if [ -z "${KORVANTH_DEMO_TEST_NETNS:-}" ]; then
  if ! unshare -n true 2>/dev/null; then
    echo "${0##*/}: no network namespace here; skipped"
    exit 77
  fi
  exec env KORVANTH_DEMO_TEST_NETNS=1 unshare -n -- bash "$0" "$@"
fi
ip link set lo up
# shellcheck disable=SC2034 # for the script that sources this
demo=$(readlink -f "$1")/scripts/demo.sh
# shellcheck source=../../../../platform/paths/tests/support/wait-until.sh
source "$(readlink -f "$1")/platform/paths/tests/support/wait-until.sh"

# Makes FOLDER a program folder of the demo whose client a test program
# plays: everything of the built program folder PROGRAMS (hard-linked) but
# the client and what a run leaves there, and a private runtime folder.
#   demo_program_folder PROGRAMS FOLDER
demo_program_folder() {
  local programs=$1 folder=$2 entry name
  mkdir -p "$folder/runtime"
  chmod 700 "$folder/runtime"
  for entry in "$programs"/*; do
    name=$(basename "$entry")
    case "$name" in Korvanth | korvanth.ini | cache | debug.txt) continue ;; esac
    cp -al "$entry" "$folder/$name"
  done
}
