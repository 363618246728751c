#!/usr/bin/env bash
# scenetool on a scene of nodes, render states, a camera and images
# (tests/data/scene-graph: scene.tnx names skin.tnf beside it and holds one
# unnamed image with its pixels): the dump shows every class, a resave gives
# the same bytes, and named images are read beside the scene and written
# beside the output.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-scene.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$WORK/scene" "$WORK/copy" "$WORK/alone"
cp "$DATA/scene.tnx" "$DATA/skin.tnf" "$WORK/scene/"

out=$("$TOOL" check "$WORK/scene/scene.tnx" 2>&1) || fail "check: $out"
[ "$out" = "4" ] || fail "check printed '$out', expected 4 top-level objects"

# Run from elsewhere: names resolve against the scene's folder.
(cd "$WORK" && "$TOOL" resave scene/scene.tnx copy/scene.tnx) || fail "resave failed"
cmp -s "$DATA/scene.tnx" "$WORK/copy/scene.tnx" || fail "resave: bytes differ"
cmp -s "$DATA/skin.tnf" "$WORK/copy/skin.tnf" || fail "resave: the named image was not written beside the output"
[ -e "$WORK/ImageLoadFailed.txt" ] && fail "a diagnostic was written outside the scene folder"

"$TOOL" text "$WORK/scene/scene.tnx" "$WORK/scene.txt" 2 || fail "text failed"
for line in "TnxNode <root>" "TnxNode <child>" "TnxAlphaState <glass>" "src blend = SRC_ALPHA" \
            "compare func = LEQUAL" "TnxMaterialState <skin colour>" "cull face = BACK" "TnxCamera <eye>" \
            "frustum = n: 1.000000, f:100.000000, l:-0.500000, r:0.500000, t:0.500000, b:-0.500000" \
            "TnxImage <skin.tnf>" "type = RGB888" "width = 2" "height = 1" "grow by = 2" "used = 0"; do
  grep -qF -- "$line" "$WORK/scene.txt" || fail "text: no line '$line'"
done

# Without its image file the scene still loads (an empty image keeps the
# name) and the miss is reported beside the scene; a resave writes no image.
cp "$DATA/scene.tnx" "$WORK/alone/"
out=$("$TOOL" check "$WORK/alone/scene.tnx" 2>&1) || fail "check without the image: $out"
grep -qx "skin.tnf" "$WORK/alone/ImageLoadFailed.txt" || fail "the missing image was not reported"
"$TOOL" resave "$WORK/alone/scene.tnx" "$WORK/alone/again.tnx" || fail "resave without the image failed"
cmp -s "$DATA/scene.tnx" "$WORK/alone/again.tnx" || fail "resave without the image: bytes differ"
[ -e "$WORK/alone/skin.tnf" ] && fail "an empty image was written as a file"

if [ $failures -ne 0 ]; then
  echo "$failures scene check(s) failed"
  exit 1
fi
echo "scenetool scene: all checks passed"
