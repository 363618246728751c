#!/usr/bin/env bash
# scenetool on a terrain scene (tests/data/terrain: a node holding a 17 x 17
# page "hills"): the count, a byte-identical resave, the dump's lines, and
# one error line for a copy whose page size is not one a page can have.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-terrain.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$TOOL" check "$DATA/terrain.tnx" 2>&1) || fail "check: $out"
[ "$out" = "1" ] || fail "check printed '$out', expected 1 top-level object"

"$TOOL" resave "$DATA/terrain.tnx" "$WORK/copy.tnx" || fail "resave failed"
cmp -s "$DATA/terrain.tnx" "$WORK/copy.tnx" || fail "resave: bytes differ"

"$TOOL" text "$DATA/terrain.tnx" "$WORK/terrain.txt" 2 || fail "text failed"
for line in "TnxTerrainPage <hills>" "vertex quantity = 289" "triangle quantity = 512"; do
  grep -qF -- "$line" "$WORK/terrain.txt" || fail "text: no line '$line'"
done

# The page's size field follows its mesh record; it is the 16-bit 17 that
# comes 2 x 289 heights and 5 floats (22 + 578 bytes) before the end.
size=$(stat -c %s "$DATA/terrain.tnx")
offset=$((size - 22 - 578))
[ "$(od -An -tu2 -j "$offset" -N2 "$DATA/terrain.tnx" | tr -d ' ')" = "17" ] || fail "no size 17 at byte $offset"
cp "$DATA/terrain.tnx" "$WORK/size6.tnx"
printf '\x06\x00' | dd of="$WORK/size6.tnx" bs=1 seek="$offset" conv=notrunc status=none
"$TOOL" check "$WORK/size6.tnx" > /dev/null 2> "$WORK/err.txt"
rc=$?
[ $rc -eq 1 ] || fail "size 6: exit $rc, expected 1"
[ "$(wc -l < "$WORK/err.txt")" -eq 1 ] && grep -qF "size6.tnx" "$WORK/err.txt" || fail "size 6: $(cat "$WORK/err.txt")"

if [ $failures -ne 0 ]; then
  echo "$failures terrain scene check(s) failed"
  exit 1
fi
echo "scenetool terrain: all checks passed"
