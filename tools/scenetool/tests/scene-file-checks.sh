# Sourced by the scenetool scene tests. check_scene_file FILE CUT LINE...
# runs scenetool ($TOOL) on one scene file: `check` reports 1 top-level
# object, `resave` writes the same bytes, `text` dumps every LINE, and a copy
# cut short (CUT > 0 keeps the first CUT bytes, CUT < 0 drops the last -CUT)
# fails `check` with one error line naming the copy and exit status 1.
# Failures are counted in $failures through fail(); $WORK is a scratch folder.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check_scene_file() {
  local file=$1 cut=$2
  shift 2
  local out rc size
  out=$("$TOOL" check "$file" 2>&1) || fail "check: $out"
  [ "$out" = "1" ] || fail "check printed '$out', expected 1 top-level object"

  "$TOOL" resave "$file" "$WORK/copy.tnx" || fail "resave failed"
  cmp -s "$file" "$WORK/copy.tnx" || fail "resave: bytes differ"

  "$TOOL" text "$file" "$WORK/dump.txt" 2 || fail "text failed"
  for line in "$@"; do
    grep -qF -- "$line" "$WORK/dump.txt" || fail "text: no line '$line'"
  done

  if [ "$cut" -lt 0 ]; then
    size=$(wc -c < "$file")
    cut=$((size + cut))
  fi
  head -c "$cut" "$file" > "$WORK/cut.tnx"
  "$TOOL" check "$WORK/cut.tnx" > /dev/null 2> "$WORK/err.txt"
  rc=$?
  [ $rc -eq 1 ] || fail "cut file: exit $rc, expected 1"
  [ "$(wc -l < "$WORK/err.txt")" -eq 1 ] && grep -qF "cut.tnx" "$WORK/err.txt" || fail "cut file: $(cat "$WORK/err.txt")"
}
