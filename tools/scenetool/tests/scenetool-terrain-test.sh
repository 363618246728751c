#!/usr/bin/env bash
# scenetool on a terrain scene (tests/data/terrain: a node holding a 17 x 17
# page "hills"): the count, a byte-identical resave, the dump's lines, and
# one error line for a copy whose page size is not one a page can have.
set -u
TOOL=$1
DATA=$2
WORK=$(mktemp -d "${PWD}/scenetool-terrain.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/scene-file-checks.sh"

check_scene_copy "$DATA/terrain.tnx" 1 "TnxTerrainPage <hills>" "vertex quantity = 289" "triangle quantity = 512"

# The page's size field follows its mesh record; it is the 16-bit 17 that
# comes 2 x 289 heights and 5 floats (22 + 578 bytes) before the end.
size=$(stat -c %s "$DATA/terrain.tnx")
offset=$((size - 22 - 578))
[ "$(od -An -tu2 -j "$offset" -N2 "$DATA/terrain.tnx" | tr -d ' ')" = "17" ] || fail "no size 17 at byte $offset"
cp "$DATA/terrain.tnx" "$WORK/size6.tnx"
printf '\x06\x00' | dd of="$WORK/size6.tnx" bs=1 seek="$offset" conv=notrunc status=none
check_broken_copy "$WORK/size6.tnx" "size 6"

finish_checks "terrain"
