#!/usr/bin/env bash
# scenetool on a scene with a level-of-detail mesh (tests/data/geometry-lod:
# a node holding the mesh "hill" with its levels): the count, a
# byte-identical resave, the dump's lines, and one error line for a broken
# copy.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-lod.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$TOOL" check "$DATA/scene.tnx" 2>&1) || fail "check: $out"
[ "$out" = "1" ] || fail "check printed '$out', expected 1 top-level object"

"$TOOL" resave "$DATA/scene.tnx" "$WORK/copy.tnx" || fail "resave failed"
cmp -s "$DATA/scene.tnx" "$WORK/copy.tnx" || fail "resave: bytes differ"

"$TOOL" text "$DATA/scene.tnx" "$WORK/scene.txt" 2 || fail "text failed"
for line in "TnxNode <root>" "TnxClodMesh <hill>" "TnxTriMesh <hill>" "triangle quantity = 50" \
            "vertex quantity = 36"; do
  grep -qF -- "$line" "$WORK/scene.txt" || fail "text: no line '$line'"
done

# Cut inside the levels: one error line naming the file, exit status 1.
size=$(wc -c < "$DATA/scene.tnx")
head -c $((size - 40)) "$DATA/scene.tnx" > "$WORK/cut.tnx"
"$TOOL" check "$WORK/cut.tnx" > /dev/null 2> "$WORK/err.txt"
rc=$?
[ $rc -eq 1 ] || fail "cut file: exit $rc, expected 1"
[ "$(wc -l < "$WORK/err.txt")" -eq 1 ] && grep -qF "cut.tnx" "$WORK/err.txt" || fail "cut file: $(cat "$WORK/err.txt")"

if [ $failures -ne 0 ]; then
  echo "$failures level-of-detail scene check(s) failed"
  exit 1
fi
echo "scenetool level of detail: all checks passed"
