# The one wait of the test scripts, with the bound of WaitUntil.h (sourced by
# scripts that wait for a server or a process).
#
#   wait_until WHAT COMMAND [ARG...]
#       Runs COMMAND every tenth of a second until it succeeds or the bound
#       has passed; then says on standard error what it waited for, in vain,
#       and fails.
KORVANTH_WAIT_BOUND_SECONDS=60

wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + KORVANTH_WAIT_BOUND_SECONDS))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "waited $KORVANTH_WAIT_BOUND_SECONDS s, in vain, for: $what" >&2
      return 1
    fi
    sleep 0.1
  done
}
