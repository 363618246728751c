# shellcheck shell=bash
# Sourced first by the local demo's test scripts, with the script's own
# arguments (SOURCE_DIR first): the script runs again in a network namespace
# of its own (the demo's ports are then free, and nothing leaves the
# machine) with its loopback up, or is skipped (status 77) where no
# namespace can be made. Then `demo` names scripts/demo.sh, and wait_until
# (wait-until.sh) is there.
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
