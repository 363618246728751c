#!/usr/bin/env bash
# scenetool on a scene of controllers (tests/data/controllers: keyframed
# nodes, a morphing mesh, particle and point sets in motion, a skinned mesh
# and a two-joint chain with a goal): the count, a byte-identical resave,
# the dump's lines, and one error line for a broken copy.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-controllers.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/scene-file-checks.sh"

check_scene_file "$DATA/controllers.tnx" 2000 "TnxKeyframeController <walk>" "translate quantity = 3" \
                 "TnxKeyframeController <spin>" "quantity = 2" "translate times" "0: 1.000000" \
                 "TnxMorphController <smile>" "TnxParticleController <fly>" "TnxPointController <twinkle>" \
                 "TnxSkinController <skin>" "bone quantity =  2" "<hip> (vertices influenced = 2)" \
                 "TnxIKController <solver>" "order = END_TO_ROOT" "TnxIKJoint <upper>" \
                 "allow trn = ( true false false )" "min trn = (x: -INFINITY" "TnxIKGoal <reach>" \
                 "weight = 1.000000"

finish_checks "controllers"
