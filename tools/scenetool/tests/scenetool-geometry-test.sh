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
source "$(dirname "$0")/scene-file-checks.sh"

check_scene_file "$DATA/geometry.tnx" 3000 "TnxBezierMesh <shadow>" "patch quantity = 1" "tessellation level = 2" \
                 "TnxBezierRectangle2" "indices = 012345678" "TnxBezierMesh <patchwork>" "TnxBezierTriangle3" \
                 "TnxBezierCylinder2 <band>" "cyln level = 0" "indices = 101112131415" "TnxTubeSurface <pipe>" \
                 "medial samples= 4" "slice samples= 6" "sample by arc length = true" "triangle quantity = 32"

finish_checks "geometry"
