#!/usr/bin/env bash
# photopack-cli.exe under wine checks and packs a Chinese-named folder under C:\;
# 7-Zip and the official unrar (WebAssembly) open the archive on the Linux side
# with the password and give back exactly the photos (stored without the
# folder, as on Linux). A folder with a failing
# file is not packed.
#   cli-end-to-end-win.sh WINE_RUN WINEPREFIX PHOTOPACK-CLI.exe 7ZZ NODE_MODULES UNRAR_WASM_MJS
set -euo pipefail
wine_run=$1 prefix=$2 cli=$3 sevenzip=$4 node_modules=$5 wasm=$6
for tool in "$sevenzip" "$node_modules/node-unrar-js"; do
  [ -e "$tool" ] || { echo "missing test peer $tool (npm ci)"; exit 1; }
done
command -v convert >/dev/null || { echo "missing ImageMagick's convert (Debian package imagemagick)"; exit 1; }
fail() {
  echo "FAILED: $*"
  exit 1
}
run() {
  "$wine_run" --prefix="$prefix" "$@"
}
# The prefix exists once a program has run in it.
run "$cli" --version >/dev/null || fail "photopack-cli.exe --version"

name="考生照片 $$"
drive_c="$prefix/drive_c"
folder="$drive_c/$name"
work=$(mktemp -d)
trap 'rm -rf "$work" "$folder" "$folder.uif" "$drive_c/$name 坏"' EXIT
mkdir "$folder"
convert -size 390x567 xc:white -quality 90 "$folder/张三.jpg"
convert -size 390x567 plasma:fractal -quality 85 "$folder/李四 (2).JPG"
password='考试-Pa55 "word" \'

out=$(QOLT_ARCHIVE_PASSWORD="$password" run "$cli" "C:\\$name" 2>&1) || fail "photopack-cli.exe exited $?: $out"
grep -q '压包成功！' <<<"$out" || fail "not packed: $out"
grep -qF "C:\\$name.uif" <<<"$out" || fail "no Windows archive path in the report: $out"
grep -qF 'Pa55' <<<"$out" && fail "the password was printed: $out"
[ -f "$folder.uif" ] || fail "no archive beside the folder"
leftover=$(find "$drive_c" -maxdepth 1 -name '.*' ! -name .)
[ -z "$leftover" ] || fail "a temporary file was left: $leftover"

"$sevenzip" t "-p$password" "$folder.uif" >/dev/null || fail "7-Zip cannot test the archive"
if "$sevenzip" t -pwrong "$folder.uif" >/dev/null 2>&1; then fail "7-Zip opened it with a wrong password"; fi
mkdir "$work/7z"
"$sevenzip" x "-p$password" "-o$work/7z" "$folder.uif" >/dev/null || fail "7-Zip cannot extract"
diff -r "$folder" "$work/7z" || fail "7-Zip extracted other bytes"

mkdir "$work/wasm"
QOLT_NODE_UNRAR="$node_modules/node-unrar-js" node "$wasm" extract "$folder.uif" "$work/wasm" \
  "$password" >/dev/null || fail "unrar (WebAssembly) cannot extract"
diff -r "$folder" "$work/wasm" || fail "unrar (WebAssembly) extracted other bytes"

# A failing file: the report says why, and nothing is packed.
bad="$drive_c/$name 坏"
mkdir "$bad"
convert -size 390x567 xc:white "$bad/王五.jpg"
printf 'not a photo' >"$bad/说明.txt"
if out=$(QOLT_ARCHIVE_PASSWORD="$password" run "$cli" "C:\\$name 坏" 2>&1); then
  fail "a folder with a failing file was packed: $out"
fi
grep -q '压包失败！' <<<"$out" || fail "no failure in the report: $out"
grep -q '说明.txt' <<<"$out" || fail "the failing file is not named: $out"
[ ! -e "$bad.uif" ] || fail "an archive was written for a failing folder"
echo "end to end OK"
