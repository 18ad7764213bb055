#!/usr/bin/env bash
# photopack-cli.exe under wine packs a folder whose full path is beyond Windows'
# old 260-character limit (7-Zip then extracts exactly its photos), and refuses
# to pack a drive's root (X:\ and X:) as the Linux edition refuses "/".
#   long-path-and-root-win.sh WINE_RUN WINEPREFIX PHOTOPACK-CLI.exe 7ZZ
set -euo pipefail
wine_run=$1 prefix=$2 cli=$3 sevenzip=$4
[ -e "$sevenzip" ] || { echo "missing test peer $sevenzip (npm ci)"; exit 1; }
command -v convert >/dev/null || { echo "missing ImageMagick's convert (Debian package imagemagick)"; exit 1; }
fail() {
  echo "FAILED: $*"
  exit 1
}
run() {
  "$wine_run" --prefix="$prefix" "$cli" "$@"
}
run --version >/dev/null || fail "photopack-cli.exe --version"
export QOLT_ARCHIVE_PASSWORD=k3v9q2m7x1p8r4t6w0z5ab

drive_c="$prefix/drive_c"
top="qolt-long-$$"
work=$(mktemp -d)
drive_link=
trap 'rm -rf "$work" "${drive_c:?}/$top"; [ -z "$drive_link" ] || rm -f "$drive_link"' EXIT

part="考生照片文件夹-$(printf 'x%.0s' {1..60})"
relative="$top/$part/$part/$part/$part/批次"
mkdir -p "$drive_c/$relative"
folder="$drive_c/$relative"
windows_folder="C:\\${relative//\//\\}"
((${#windows_folder} > 260)) || fail "the folder's path is only ${#windows_folder} characters"
convert -size 390x567 xc:white -quality 90 "$folder/张三.jpg"
convert -size 480x640 plasma:fractal -quality 85 "$folder/李四.jpg"

out=$(run "$windows_folder" 2>&1) || fail "photopack-cli.exe exited $? for the long path: $out"
grep -q '压包成功！' <<<"$out" || fail "the long path was not packed: $out"
grep -qF "$windows_folder.uif" <<<"$out" || fail "the report does not name the archive: $out"
[ -f "$folder.uif" ] || fail "no archive beside the long folder"
"$sevenzip" x "-p$QOLT_ARCHIVE_PASSWORD" "-o$work/7z" "$folder.uif" >/dev/null ||
  fail "7-Zip cannot extract the long path's archive"
diff -r <(cd "$folder" && ls) <(cd "$work/7z" && ls) || fail "7-Zip extracted other names"
for photo in 张三.jpg 李四.jpg; do
  cmp "$folder/$photo" "$work/7z/$photo" || fail "7-Zip extracted other bytes for $photo"
done

# A drive root, with a photo in it so that the check itself passes: a drive of
# its own (wine's drives are links in dosdevices), since other tests use C:.
mkdir "$work/root"
convert -size 390x567 xc:white -quality 90 "$work/root/张三.jpg"
for letter in m n o p q r s t u v w x y; do
  if [ ! -e "$prefix/dosdevices/$letter:" ] && ln -s "$work/root" "$prefix/dosdevices/$letter:" 2>/dev/null; then
    drive_link="$prefix/dosdevices/$letter:"
    break
  fi
done
[ -n "$drive_link" ] || fail "no free drive letter in $prefix/dosdevices"
drive=${letter^^}
for root in "$drive:\\" "$drive:"; do
  status=0
  out=$(run "$root" 2>&1) || status=$?
  [ "$status" != 0 ] || fail "$root was packed: $out"
  grep -q '不能对根目录压包' <<<"$out" || fail "no root reason for $root: $out"
done
leftover=$(find "$work/root" -mindepth 1 ! -name 张三.jpg)
[ -z "$leftover" ] || fail "something was written into the root: $leftover"
echo "long path and root OK"
