#!/usr/bin/env bash
# scenetool on a scene with a level-of-detail mesh (tests/data/geometry-lod:
# a node holding the mesh "hill" with its levels): the count, a
# byte-identical resave, the dump's lines, and one error line for a copy cut
# inside the levels.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-lod.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/scene-file-checks.sh"

check_scene_file "$DATA/scene.tnx" -40 "TnxNode <root>" "TnxClodMesh <hill>" "TnxTriMesh <hill>" \
                 "triangle quantity = 50" "vertex quantity = 36"

finish_checks "level of detail"
