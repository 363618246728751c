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
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$TOOL" check "$DATA/controllers.tnx" 2>&1) || fail "check: $out"
[ "$out" = "1" ] || fail "check printed '$out', expected 1 top-level object"

"$TOOL" resave "$DATA/controllers.tnx" "$WORK/copy.tnx" || fail "resave failed"
cmp -s "$DATA/controllers.tnx" "$WORK/copy.tnx" || fail "resave: bytes differ"

"$TOOL" text "$DATA/controllers.tnx" "$WORK/controllers.txt" 2 || fail "text failed"
for line in "TnxKeyframeController <walk>" "translate quantity = 3" "TnxKeyframeController <spin>" "quantity = 2" \
            "translate times" "0: 1.000000" "TnxMorphController <smile>" "TnxParticleController <fly>" \
            "TnxPointController <twinkle>" "TnxSkinController <skin>" "bone quantity =  2" \
            "<hip> (vertices influenced = 2)" "TnxIKController <solver>" "order = END_TO_ROOT" \
            "TnxIKJoint <upper>" "allow trn = ( true false false )" "min trn = (x: -INFINITY" \
            "TnxIKGoal <reach>" "weight = 1.000000"; do
  grep -qF -- "$line" "$WORK/controllers.txt" || fail "text: no line '$line'"
done

# Cut short: one error line naming the file, exit status 1.
head -c 2000 "$DATA/controllers.tnx" > "$WORK/cut.tnx"
"$TOOL" check "$WORK/cut.tnx" > /dev/null 2> "$WORK/err.txt"
rc=$?
[ $rc -eq 1 ] || fail "cut file: exit $rc, expected 1"
[ "$(wc -l < "$WORK/err.txt")" -eq 1 ] && grep -qF "cut.tnx" "$WORK/err.txt" || fail "cut file: $(cat "$WORK/err.txt")"

if [ $failures -ne 0 ]; then
  echo "$failures controller scene check(s) failed"
  exit 1
fi
echo "scenetool controllers: all checks passed"
