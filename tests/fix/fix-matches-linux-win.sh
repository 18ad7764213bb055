#!/usr/bin/env bash
# photopack-cli.exe --fix under wine and the Linux photopack-cli --fix correct the
# same folder (JPEGs turned by each of the eight EXIF orientations, PNG, BMP,
# CMYK JPEGs without a profile, a JPEG cut short, text named .jpg, a photo that
# already passes): the same summary, the same names, the same sizes in pixels,
# close pixels (PSNR of at least 35 dB), the passing photo copied byte for byte,
# and every corrected copy passing the Linux check.
#   fix-matches-linux-win.sh WINE_RUN WINEPREFIX PHOTOPACK-CLI.exe LINUX-PHOTOPACK-CLI
set -euo pipefail
wine_run=$1 prefix=$2 cli_exe=$3 cli_linux=$4
fail() {
  echo "FAILED: $*"
  exit 1
}
[ -x "$cli_linux" ] || fail "no Linux photopack-cli at $cli_linux (build the Linux edition first: scripts/build)"
for tool in convert compare identify; do
  command -v $tool >/dev/null || fail "missing ImageMagick's $tool (Debian package imagemagick)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qolt-fix-XXXXXX")
trap "[ -n \"${KEEP-}\" ] || rm -rf \"\$work\"" EXIT
src=$work/src
mkdir "$src"

# A JPEG whose EXIF says orientation $2, stored so that it stands upright with a
# red band across its top once turned.
oriented() {
  local orientation=$1 out=$2 turn=()
  case $orientation in
    2) turn=(-flop) ;; 3) turn=(-rotate 180) ;; 4) turn=(-flip) ;; 5) turn=(-transpose) ;;
    6) turn=(-rotate 270) ;; 7) turn=(-transverse) ;; 8) turn=(-rotate 90) ;;
  esac
  convert -size 480x640 -seed "$orientation" plasma:gray-white -colorspace sRGB -type TrueColor -fill red \
    -draw "rectangle 0,0 479,40" "${turn[@]}" -quality 90 "$work/plain.jpg"
  # APP1 right after SOI: Exif, big-endian TIFF header, one IFD entry 0x0112 SHORT.
  {
    printf '\xff\xd8\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01'
    printf '\x01\x12\x00\x03\x00\x00\x00\x01\x00'"\\x0$orientation"'\x00\x00\x00\x00\x00\x00'
    tail -c +3 "$work/plain.jpg"
  } >"$out"
}
for o in 1 2 3 4 5 6 7 8; do oriented $o "$src/turned-$o.jpg"; done
convert -size 800x1000 -seed 11 plasma:red-blue -quality 92 "$src/wide.jpg"
convert -size 600x800 -seed 12 plasma: "$src/scan.png"
convert -size 600x800 -seed 13 plasma: bmp3:"$src/bitmap.bmp"
# Both without a profile, so that each system must assume the same press profile:
# paper and full black, and a picture of every colour.
convert -size 500x700 xc:white -fill black -draw "rectangle 250,0 499,699" -colorspace CMYK \
  -quality 92 "$src/cmyk.jpg"
convert -size 600x800 -seed 15 plasma: -colorspace CMYK -quality 92 "$src/cmyk-colours.jpg"
convert -size 390x567 -seed 14 plasma: -quality 85 "$src/good.jpg"
head -c 20000 "$src/wide.jpg" >"$src/cut.jpg"
printf 'not a photo' >"$src/text.jpg"

cp -r "$src" "$work/linux"
cp -r "$src" "$work/windows"
set +e
linux_out=$("$cli_linux" --fix "$work/linux" 2>"$work/linux.err")
linux_status=$?
windows_out=$("$wine_run" --prefix="$prefix" "$cli_exe" --fix "Z:${work//\//\\}\\windows" 2>"$work/windows.err")
windows_status=$?
set -e
[ "$linux_status" = 1 ] || fail "Linux --fix exit $linux_status: $linux_out $(cat "$work/linux.err")"
[ "$windows_status" = 1 ] || fail "Windows --fix exit $windows_status: $windows_out $(cat "$work/windows.err")"
[ "$(head -n1 <<<"$linux_out")" = "$(head -n1 <<<"${windows_out//$'\r'/}")" ] ||
  fail "summaries differ: '$linux_out' / '$windows_out'"
grep -q '无法修正 cut.jpg' "$work/windows.err" || fail "cut.jpg not named: $(cat "$work/windows.err")"
grep -q '无法修正 text.jpg' "$work/windows.err" || fail "text.jpg not named: $(cat "$work/windows.err")"
diff -r "$src" "$work/windows" >/dev/null || fail "the chosen folder was changed"

lin=$work/linux_修正 win=$work/windows_修正
[ "$(ls "$lin")" = "$(ls "$win")" ] || fail "names differ: $(ls "$lin") / $(ls "$win")"
[ ! -e "$win/cut.jpg" ] && [ ! -e "$win/text.jpg" ] || fail "an undecodable photo was copied"
cmp -s "$src/good.jpg" "$win/good.jpg" || fail "the passing photo was not copied byte for byte"
# The check's report is what counts here; without a password the pack then fails.
"$cli_linux" "$win" >"$work/check.txt" 2>/dev/null || true
count=$(ls "$win" | wc -l)
grep -q "未通过检查文件数 ( 0 )     警告文件数 ( 0 )     通过检查文件数 ( $count )" "$work/check.txt" ||
  fail "the Windows copies do not all pass the check: $(cat "$work/check.txt")"

for file in "$lin"/*.jpg; do
  name=${file##*/}
  size_lin=$(identify -format '%wx%h' "$file") size_win=$(identify -format '%wx%h' "$win/$name")
  [ "$size_lin" = "$size_win" ] || fail "$name: $size_lin on Linux, $size_win on Windows"
  psnr=$(compare -metric PSNR "$file" "$win/$name" null: 2>&1 || true)
  echo "$name $size_win PSNR $psnr dB"
  [ "$psnr" = inf ] || awk -v p="$psnr" 'BEGIN { exit !(p >= 35) }' ||
    fail "$name: PSNR $psnr dB between the Linux and the Windows copy"
  # Upright: the red band is at the top of every turned photo.
  if [[ $name == turned-* ]]; then
    red=$(convert "$win/$name" -crop 390x20+0+2 -resize 1x1\! -format '%[fx:int(255*r)] %[fx:int(255*g)]' info:)
    read -r r g <<<"$red"
    ((r > 180 && g < 90)) || fail "$name is not upright (top is $red)"
  fi
done
echo "PASSED"
