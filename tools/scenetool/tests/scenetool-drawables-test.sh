#!/usr/bin/env bash
# scenetool on the drawables scene (tests/data/drawables/drawables.tnx: a node
# with a textured particle set, a closed line, a point set, a billboard, a
# switch and a level-of-detail node, plus a top-level screen polygon): the
# count, a byte-identical resave and the dump's lines. Then a screen polygon
# of a 1.03 file (screen-polygon-103.tnx, inline layout): its resave is the
# current layout (a link to a mesh record), and resaving that is a fixed
# point.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-drawables.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$TOOL" check "$DATA/drawables.tnx" 2>&1) || fail "check: $out"
[ "$out" = "2" ] || fail "check printed '$out', expected 2 top-level objects"

"$TOOL" resave "$DATA/drawables.tnx" "$WORK/copy.tnx" || fail "resave failed"
cmp -s "$DATA/drawables.tnx" "$WORK/copy.tnx" || fail "resave: bytes differ"

"$TOOL" text "$DATA/drawables.tnx" "$WORK/drawables.txt" 2 || fail "text failed"
for line in "TnxParticles <sparks>" "active quantity = 3" "size adjust = 0.500000" "use texture0 = true" \
            "use textureB = false" "sizes" "2.000000" "TnxTexture <glow>" "TnxPolyline <outline>" "closed = true" \
            "TnxPolypoint <stars>" "active =  3" "TnxBillboardNode <sign>" "TnxSwitchNode <toggle>" \
            "TnxDlodNode <levels>" "TnxNode <low>" "TnxScreenPolygon <overlay>" "TnxTriMesh <overlay corners>" \
            "triangle quantity = 2"; do
  grep -qF -- "$line" "$WORK/drawables.txt" || fail "text: no line '$line'"
done
# The polygon's mesh prints below the polygon.
polygon=$(grep -nF "TnxScreenPolygon <overlay>" "$WORK/drawables.txt" | cut -d: -f1)
mesh=$(grep -nF "TnxTriMesh <overlay corners>" "$WORK/drawables.txt" | cut -d: -f1)
[ -n "$polygon" ] && [ -n "$mesh" ] && [ "$mesh" -gt "$polygon" ] || fail "text: the mesh is not under the polygon"

# The old inline layout resaves to the current one.
cp "$DATA/screen-polygon-103.tnx" "$WORK/old.tnx"
out=$("$TOOL" check "$WORK/old.tnx" 2>&1) || fail "old check: $out"
[ "$out" = "1" ] || fail "old check printed '$out', expected 1"
"$TOOL" resave "$WORK/old.tnx" "$WORK/current.tnx" || fail "old resave failed"
[ "$(head -c 20 "$WORK/current.tnx")" = "Tarnuxe Version 1.04" ] || fail "old resave: not the current header"
[ "$(grep -a -c TnxTriMesh "$WORK/current.tnx")" = "1" ] || fail "old resave: no mesh record"
grep -a -q TnxTriMesh "$WORK/old.tnx" && fail "the old file already holds a mesh record"
"$TOOL" text "$WORK/current.tnx" "$WORK/current.txt" 2 || fail "text of the resave failed"
for line in "TnxScreenPolygon <old overlay>" "TnxTriMesh" "triangle quantity = 2" "TnxWireframeState <lines>" \
            "TnxDitherState"; do
  grep -qF -- "$line" "$WORK/current.txt" || fail "resave text: no line '$line'"
done
"$TOOL" resave "$WORK/current.tnx" "$WORK/again.tnx" || fail "second resave failed"
cmp -s "$WORK/current.tnx" "$WORK/again.tnx" || fail "second resave: bytes differ (not a fixed point)"

if [ $failures -ne 0 ]; then
  echo "$failures drawables scene check(s) failed"
  exit 1
fi
echo "scenetool drawables: all checks passed"
