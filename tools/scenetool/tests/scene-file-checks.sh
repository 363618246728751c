# Sourced by the scenetool scene tests; scenetool is $TOOL, $WORK a scratch
# folder. Failures are counted in $failures through fail().
#
#   check_scene_copy FILE COUNT LINE...
#       `check` reports COUNT top-level objects, `resave` writes the same
#       bytes, and `text` dumps every LINE (the dump is left in $WORK/dump.txt).
#   check_broken_copy COPY WHAT
#       `check` of COPY fails with exit status 1 and one error line naming it.
#   check_scene_file FILE CUT LINE...
#       check_scene_copy FILE 1 LINE..., then a copy cut short (CUT > 0 keeps
#       the first CUT bytes, CUT < 0 drops the last -CUT) is a broken copy.
#   finish_checks WHAT
#       Ends the script: exit status 1 with the count when a check failed.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check_scene_copy() {
  local file=$1 count=$2
  shift 2
  local out
  local objects="objects"
  [ "$count" = "1" ] && objects="object"
  out=$("$TOOL" check "$file" 2>&1) || fail "check: $out"
  [ "$out" = "$count" ] || fail "check printed '$out', expected $count top-level $objects"

  "$TOOL" resave "$file" "$WORK/copy.tnx" || fail "resave failed"
  cmp -s "$file" "$WORK/copy.tnx" || fail "resave: bytes differ"

  "$TOOL" text "$file" "$WORK/dump.txt" 2 || fail "text failed"
  local line
  for line in "$@"; do
    grep -qF -- "$line" "$WORK/dump.txt" || fail "text: no line '$line'"
  done
}

check_broken_copy() {
  local copy=$1 what=$2 rc
  "$TOOL" check "$copy" > /dev/null 2> "$WORK/err.txt"
  rc=$?
  [ $rc -eq 1 ] || fail "$what: exit $rc, expected 1"
  [ "$(wc -l < "$WORK/err.txt")" -eq 1 ] && grep -qF "$(basename "$copy")" "$WORK/err.txt" ||
    fail "$what: $(cat "$WORK/err.txt")"
}

check_scene_file() {
  local file=$1 cut=$2
  shift 2
  check_scene_copy "$file" 1 "$@"
  if [ "$cut" -lt 0 ]; then
    cut=$(($(wc -c < "$file") + cut))
  fi
  head -c "$cut" "$file" > "$WORK/cut.tnx"
  check_broken_copy "$WORK/cut.tnx" "cut file"
}

finish_checks() {
  if [ $failures -ne 0 ]; then
    echo "$failures $1 scene check(s) failed"
    exit 1
  fi
  echo "scenetool $1: all checks passed"
}
