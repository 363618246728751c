#!/usr/bin/env bash
# scenetool on a scene of procedural geometry (tests/data/geometry: a node
# with the shadow sprite, a mesh of a triangle and a cylinder patch, and a
# tube): the count, a byte-identical resave, the dump's lines, and one error
# line for a broken copy.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-geometry.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$TOOL" check "$DATA/geometry.tnx" 2>&1) || fail "check: $out"
[ "$out" = "1" ] || fail "check printed '$out', expected 1 top-level object"

"$TOOL" resave "$DATA/geometry.tnx" "$WORK/copy.tnx" || fail "resave failed"
cmp -s "$DATA/geometry.tnx" "$WORK/copy.tnx" || fail "resave: bytes differ"

"$TOOL" text "$DATA/geometry.tnx" "$WORK/geometry.txt" 2 || fail "text failed"
for line in "TnxBezierMesh <shadow>" "patch quantity = 1" "tessellation level = 2" "TnxBezierRectangle2" \
            "indices = 012345678" "TnxBezierMesh <patchwork>" "TnxBezierTriangle3" "TnxBezierCylinder2 <band>" \
            "cyln level = 0" "indices = 101112131415" "TnxTubeSurface <pipe>" "medial samples= 4" \
            "slice samples= 6" "sample by arc length = true" "triangle quantity = 32"; do
  grep -qF -- "$line" "$WORK/geometry.txt" || fail "text: no line '$line'"
done

# Cut short: one error line naming the file, exit status 1.
head -c 3000 "$DATA/geometry.tnx" > "$WORK/cut.tnx"
"$TOOL" check "$WORK/cut.tnx" > /dev/null 2> "$WORK/err.txt"
rc=$?
[ $rc -eq 1 ] || fail "cut file: exit $rc, expected 1"
[ "$(wc -l < "$WORK/err.txt")" -eq 1 ] && grep -qF "cut.tnx" "$WORK/err.txt" || fail "cut file: $(cat "$WORK/err.txt")"

if [ $failures -ne 0 ]; then
  echo "$failures geometry scene check(s) failed"
  exit 1
fi
echo "scenetool geometry: all checks passed"
