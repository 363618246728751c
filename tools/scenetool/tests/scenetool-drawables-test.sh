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
source "$(dirname "$0")/scene-file-checks.sh"

check_scene_copy "$DATA/drawables.tnx" 2 "TnxParticles <sparks>" "active quantity = 3" "size adjust = 0.500000" \
                 "use texture0 = true" "use textureB = false" "sizes" "2.000000" "TnxTexture <glow>" "TnxPolyline <outline>" "closed = true" \
                 "TnxPolypoint <stars>" "active =  3" "TnxBillboardNode <sign>" "TnxSwitchNode <toggle>" \
                 "TnxDlodNode <levels>" "TnxNode <low>" "TnxScreenPolygon <overlay>" "TnxTriMesh <overlay corners>" \
                 "triangle quantity = 2"

# The polygon's mesh prints below the polygon.
polygon=$(grep -nF "TnxScreenPolygon <overlay>" "$WORK/dump.txt" | cut -d: -f1)
mesh=$(grep -nF "TnxTriMesh <overlay corners>" "$WORK/dump.txt" | cut -d: -f1)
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

finish_checks "drawables"
