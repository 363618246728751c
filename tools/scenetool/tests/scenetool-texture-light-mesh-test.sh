#!/usr/bin/env bash
# scenetool on a scene of a textured, lit mesh (tests/data/texture-light-mesh:
# a node with a light state of a directional and an ambient light, a mesh
# with a texture state whose texture holds an unnamed image, a light node
# carrying a spot light and a camera node carrying a camera): it checks,
# resaves byte for byte and dumps every class.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-texture.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cp "$DATA/scene.tnx" "$WORK/"
out=$("$TOOL" check "$WORK/scene.tnx" 2>&1) || fail "check: $out"
[ "$out" = "1" ] || fail "check printed '$out', expected 1 top-level object"

"$TOOL" resave "$WORK/scene.tnx" "$WORK/again.tnx" || fail "resave failed"
cmp -s "$DATA/scene.tnx" "$WORK/again.tnx" || fail "resave: bytes differ"

"$TOOL" text "$WORK/scene.tnx" "$WORK/scene.txt" 2 || fail "text failed"
for line in "TnxLightState" "TnxDirectionalLight <sun>" "TnxAmbientLight <sky>" \
            "attenuation = constant: 1.000000, linear: 0.000000, quadratic: 0.000000" \
            "TnxTriMesh <floor>" "triangle quantity = 2" "<    0,    3,    2>" \
            "TnxTextureState" "TnxTexture <wood>" "apply = MODULATE" "uv mode = WRAP_S_WRAP_T" \
            "mipmap = LINEAR_LINEAR" "CombFuncRGB = REPLACE" "TnxImage" \
            "TnxLightNode <lamp rig>" "TnxSpotLight <spot>" "angle = 0.500000" "specular after texture = true" \
            "TnxCameraNode <eye rig>" "TnxCamera <eye>"; do
  grep -qF -- "$line" "$WORK/scene.txt" || fail "text: no line '$line'"
done

if [ $failures -ne 0 ]; then
  echo "$failures texture, light and mesh check(s) failed"
  exit 1
fi
echo "scenetool texture, light and mesh scene: all checks passed"
