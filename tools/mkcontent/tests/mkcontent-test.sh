#!/usr/bin/env bash
# The generated content: the same bytes every run, every scene and avatar
# file a valid scene file that the scene tool writes back byte for byte,
# and a program folder's other files left alone.
#   mkcontent-test.sh MKCONTENT SCENETOOL
set -euo pipefail
mkcontent=$1
scenetool=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanth-mkcontent.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/one" "$work/two/cache"
echo "[Chat]" >"$work/two/korvanth.ini"
echo "kept" >"$work/two/cache/picture.png"
"$mkcontent" "$work/one"
"$mkcontent" "$work/two"
"$mkcontent" "$work/two"  # again over its own output
diff -r "$work/one/scenes" "$work/two/scenes"
diff -r "$work/one/avatars" "$work/two/avatars"
diff -r "$work/one/textures" "$work/two/textures"
diff -r "$work/one/sounds" "$work/two/sounds"
test "$(cat "$work/two/korvanth.ini")" = "[Chat]"
test "$(cat "$work/two/cache/picture.png")" = "kept"
if ls -A "$work/two" | grep -q '^\.mkcontent'; then
  echo "a temporary folder was left behind" >&2
  exit 1
fi

count=0
while IFS= read -r -d '' file; do
  "$scenetool" check "$file" >/dev/null
  folder=$(mktemp -d "$work/resave.XXXXXX")
  "$scenetool" resave "$file" "$folder/copy.tnx" >/dev/null
  cmp "$file" "$folder/copy.tnx"
  count=$((count + 1))
done < <(find "$work/one/scenes" "$work/one/avatars" -iname '*.tnx' -print0)
# Two scenes and four avatars of sixteen files each.
test "$count" -eq $((2 + 4 * 16))
echo "mkcontent: $count scene files checked"
