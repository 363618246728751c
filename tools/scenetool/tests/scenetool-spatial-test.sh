#!/usr/bin/env bash
# scenetool on a portal scene (tests/data/spatial: a region manager whose
# BSP nodes split two rooms with portals into each other, named room
# meshes, and an outside scene with a BSP tree): the count, a
# byte-identical resave (the only proof that the portals survive: they are
# not printed under their regions), the dump's lines, and one error line
# for a broken copy.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-spatial.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/scene-file-checks.sh"

check_scene_file "$DATA/scene.tnx" 1000 "TnxConvexRegionManager <house>" "TnxBspNode <far wall>" \
                 "TnxConvexRegion <A>" "TnxConvexRegion <B>" "TnxBspTree <rocks>" "TnxTriMesh <room A>" \
                 "TnxTriMesh <room B>" "TnxTriMesh <hills>" "TnxNode <outside>"
if grep -qF "TnxPortal" "$WORK/dump.txt"; then fail "text: portals are printed"; fi

finish_checks "spatial"
