#!/usr/bin/env bash
# Runs scenetool's commands on small hand-made scene files: good ones succeed,
# malformed ones give one error line naming the file and exit status 1.
set -u
TOOL=$1
WORK=$(mktemp -d "${PWD}/scenetool-test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

header() { printf 'Tarnuxe Version %s\0' "$1"; }
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
str() { le32 ${#1}; printf '%s' "$1"; }

header 1.04 > "$WORK/empty.tnx"
header 0.50 > "$WORK/badversion.tnx"
printf 'Tarnuxe Version 1.0' > "$WORK/short.tnx"
{ header 1.04; str "Top Level"; str "TnxNoSuchClass"; le32 1; le32 0; le32 0; } > "$WORK/unknown.tnx"
{ header 1.04; str "Top Level"; str "TnxObject"; le32 1; le32 0; le32 0; } > "$WORK/abstract.tnx"
{ header 1.04; le32 2147483647; printf 'TnxNode'; } > "$WORK/hugestring.tnx"
{ header 1.04; str "Top Level"; le32 -3; } > "$WORK/negative.tnx"
head -c 30 "$WORK/unknown.tnx" > "$WORK/truncated.tnx"
# The smallest real scene: one unnamed top-level node, identity transform.
f1='\x00\x00\x80\x3f'; f0='\x00\x00\x00\x00'
{ header 1.04; str "Top Level"; str "TnxNode"; le32 1; le32 0; le32 0
  printf "$f1$f0$f0$f0$f1$f0$f0$f0$f1$f0$f0$f0$f1"; le32 0; le32 1; le32 0; } > "$WORK/node.tnx"
[ "$(wc -c < "$WORK/node.tnx")" -eq 121 ] || fail "node fixture is not 121 bytes"

# expect_ok NAME ARGS...: exit 0 and nothing on stderr.
expect_ok() {
  local name=$1; shift
  "$TOOL" "$@" > "$WORK/out.txt" 2> "$WORK/err.txt"
  local rc=$?
  [ $rc -eq 0 ] || fail "$name: exit $rc ($(cat "$WORK/err.txt"))"
  [ -s "$WORK/err.txt" ] && fail "$name: wrote to stderr: $(cat "$WORK/err.txt")"
}

# expect_error NAME FILE-NAMED ARGS...: exit 1, one stderr line naming the file.
expect_error() {
  local name=$1 named=$2; shift 2
  "$TOOL" "$@" > "$WORK/out.txt" 2> "$WORK/err.txt"
  local rc=$?
  [ $rc -eq 1 ] || fail "$name: exit $rc, expected 1"
  [ "$(wc -l < "$WORK/err.txt")" -eq 1 ] || fail "$name: expected one error line, got: $(cat "$WORK/err.txt")"
  grep -qF "$named" "$WORK/err.txt" || fail "$name: error line does not name $named: $(cat "$WORK/err.txt")"
}

expect_ok "check empty" check "$WORK/empty.tnx"
[ "$(cat "$WORK/out.txt")" = "0" ] || fail "check empty: printed $(cat "$WORK/out.txt")"

expect_ok "resave empty" resave "$WORK/empty.tnx" "$WORK/resaved.tnx"
cmp -s "$WORK/empty.tnx" "$WORK/resaved.tnx" || fail "resave empty: bytes differ"

expect_ok "text default tab" text "$WORK/empty.tnx" "$WORK/empty.txt"
# The dump of a scene without objects is the one title line naming the file.
[ "$(wc -l < "$WORK/empty.txt")" -eq 1 ] && grep -qE '^0:  .*empty\.txt$' "$WORK/empty.txt" \
  || fail "text: unexpected dump $(cat "$WORK/empty.txt")"
expect_ok "text tab 2" text "$WORK/empty.tnx" "$WORK/empty2.txt" 2

expect_ok "check node" check "$WORK/node.tnx"
[ "$(cat "$WORK/out.txt")" = "1" ] || fail "check node: printed $(cat "$WORK/out.txt")"
expect_ok "resave node" resave "$WORK/node.tnx" "$WORK/node2.tnx"
cmp -s "$WORK/node.tnx" "$WORK/node2.tnx" || fail "resave node: bytes differ"
expect_ok "text node" text "$WORK/node.tnx" "$WORK/node.txt" 2
head -n 1 "$WORK/node.txt" | grep -qE '^0:  .*node\.txt$' || fail "text node: title $(head -n 1 "$WORK/node.txt")"
[ "$(sed -n 2p "$WORK/node.txt")" = "  1:  TnxNode" ] || fail "text node: $(sed -n 2p "$WORK/node.txt")"

for f in badversion short unknown abstract hugestring negative truncated; do
  for cmd in check resave text; do
    case $cmd in
      check) expect_error "$cmd $f" "$WORK/$f.tnx" check "$WORK/$f.tnx" ;;
      *) expect_error "$cmd $f" "$WORK/$f.tnx" $cmd "$WORK/$f.tnx" "$WORK/never.out"
         [ -e "$WORK/never.out" ] && fail "$cmd $f: wrote an output file" ;;
    esac
  done
done
grep -qF "TnxNoSuchClass" <("$TOOL" check "$WORK/unknown.tnx" 2>&1) || fail "unknown type not named in the error"

expect_error "missing input" "$WORK/missing.tnx" check "$WORK/missing.tnx"
expect_error "unwritable output" "$WORK/nofolder/out.tnx" resave "$WORK/empty.tnx" "$WORK/nofolder/out.tnx"
expect_error "bad tab size" "x4" text "$WORK/empty.tnx" "$WORK/t.txt" x4
expect_error "usage" "usage" frobnicate "$WORK/empty.tnx"
expect_error "usage, missing output" "usage" resave "$WORK/empty.tnx"

if [ $failures -ne 0 ]; then
  echo "$failures scenetool check(s) failed"
  exit 1
fi
echo "scenetool: all checks passed"
