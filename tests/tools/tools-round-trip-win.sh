#!/usr/bin/env bash
# rar.exe under wine packs a Chinese-named folder; 7-Zip and the official unrar
# (WebAssembly) read the archive on the Linux side with the password, and give
# back exactly the files; unrar.exe under wine tests and extracts it too.
#   tools-round-trip-win.sh WINE_RUN WINEPREFIX RAR.exe UNRAR.exe 7ZZ NODE_MODULES UNRAR_WASM_MJS
set -euo pipefail
wine_run=$1 prefix=$2 rar=$3 unrar=$4 sevenzip=$5 node_modules=$6 wasm=$7
for tool in "$sevenzip" "$node_modules/node-unrar-js"; do
  [ -e "$tool" ] || { echo "missing test peer $tool (npm ci)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}
win() { # Linux path -> the same file through wine's Z: drive
  printf 'Z:%s' "${1//\//\\}"
}
run() {
  "$wine_run" --prefix="$prefix" "$@"
}

folder="$work/考生照片 2025"
mkdir -p "$folder/子目录" "$folder/空目录"
head -c 300000 /dev/urandom >"$folder/张三.jpg"
printf 'jpeg' >"$folder/李四 (1).JPG"
: >"$folder/empty.jpg"
head -c 70000 /dev/urandom >"$folder/子目录/王五.jpeg"
password='考试-Pa55 "word"'
archive="$work/考生照片 2025.uif"

# The password on standard input for a bare -hp, as the packer hands it over.
out=$(printf '%s\n' "$password" | run "$rar" a -m3 -hp -rr5p -ep1 -r "$(win "$archive")" \
  "$(win "$folder")") || fail "rar.exe exited $?: $out"
grep -qF "$password" <<<"$out" && fail "rar.exe printed the password: $out"
grep -q '^Done' <<<"$out" || fail "rar.exe did not finish: $out"
[ -f "$archive" ] || fail "no archive written"
leftover=$(find "$work" -maxdepth 1 -name '.*' ! -name .)
[ -z "$leftover" ] || fail "a temporary file was left: $leftover"

# 7-Zip: the right password opens it, a wrong one does not; every file comes back.
"$sevenzip" t "-p$password" "$archive" >/dev/null || fail "7-Zip cannot test the archive"
if "$sevenzip" t -pwrong "$archive" >/dev/null 2>&1; then fail "7-Zip opened it with a wrong password"; fi
mkdir "$work/7z"
"$sevenzip" x "-p$password" "-o$work/7z" "$archive" >/dev/null || fail "7-Zip cannot extract"
diff -r "$folder" "$work/7z/考生照片 2025" || fail "7-Zip extracted other bytes"

# The official unrar, compiled to WebAssembly.
listing=$(QOLT_NODE_UNRAR="$node_modules/node-unrar-js" node "$wasm" list "$archive" "$password") ||
  fail "unrar (WebAssembly) cannot list: $listing"
for name in '考生照片 2025/张三.jpg' '考生照片 2025/子目录/王五.jpeg' '考生照片 2025/空目录'; do
  grep -qF "\"name\":\"$name\"" <<<"$listing" || fail "unrar (WebAssembly) lists no $name: $listing"
done
grep -q '"headerEncrypted":true' <<<"$listing" || fail "headers are not encrypted: $listing"
mkdir "$work/wasm"
QOLT_NODE_UNRAR="$node_modules/node-unrar-js" node "$wasm" extract "$archive" "$work/wasm" \
  "$password" >/dev/null || fail "unrar (WebAssembly) cannot extract"
diff -r "$folder" "$work/wasm/考生照片 2025" || fail "unrar (WebAssembly) extracted other bytes"

# Our unrar.exe under wine: test, refuse a wrong password, extract into a Chinese folder.
out=$(printf '%s\r\n' "$password" | run "$unrar" t -hp "$(win "$archive")") ||
  fail "unrar.exe t (password on stdin) exited $?: $out"
grep -q 'All OK' <<<"$out" || fail "unrar.exe t (password on stdin): $out"
out=$(run "$unrar" t "-hp$password" "$(win "$archive")") || fail "unrar.exe t exited $?: $out"
grep -q 'All OK' <<<"$out" || fail "unrar.exe t: $out"
if printf 'wrong\n' | run "$unrar" t -hp "$(win "$archive")" >/dev/null 2>&1; then
  fail "unrar.exe accepted a wrong password on stdin"
fi
if run "$unrar" t -hpwrong "$(win "$archive")" >/dev/null 2>&1; then
  fail "unrar.exe accepted a wrong password"
fi
# No password line at all: refused, nothing packed.
if run "$rar" a -hp "$(win "$work/none.uif")" "$(win "$folder")" </dev/null >/dev/null 2>&1; then
  fail "rar.exe packed with an empty password"
fi
[ ! -e "$work/none.uif" ] || fail "rar.exe wrote an archive without a password"
# A destination is told apart from masks by a trailing "/" (not "\\" yet).
out=$(run "$unrar" x "-hp$password" "$(win "$archive")" "$(win "$work/解压")/") ||
  fail "unrar.exe x exited $?: $out"
diff -r "$folder" "$work/解压/考生照片 2025" || fail "unrar.exe extracted other bytes"
echo "round trip OK"
