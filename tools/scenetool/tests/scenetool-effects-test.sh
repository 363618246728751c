#!/usr/bin/env bash
# scenetool on the effects scene (tests/data/effects: a node holding a bump
# map, a gloss map in unit 2, a planar reflection of reflectance 0.5 and a
# planar shadow): the count, a byte-identical resave, the dump's lines, and
# one error line for a copy cut inside the last record.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-effects.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/scene-file-checks.sh"

check_scene_file "$DATA/scene.tnx" -20 "TnxBumpMap" "modulated = true" "TnxGlossMap" "texture unit = 2" \
                 "TnxPlanarReflection" "reflectance =  0.500000" "TnxPlanarShadow" "stencil value = 1" \
                 "CombFuncRGB = DOT3_RGB"

finish_checks "effects"
