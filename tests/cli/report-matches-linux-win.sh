#!/usr/bin/env bash
# photopack-cli.exe under wine and the Linux photopack-cli check the same photos
# (failures of every kind, warnings, passes, Chinese names) and print the same
# report, line for line and colour for colour; only the folder's root and
# delimiter differ (Z:\... under wine for /... on Linux) and the line ends (CR LF).
#   report-matches-linux-win.sh WINE_RUN WINEPREFIX PHOTOPACK-CLI.exe LINUX-PHOTOPACK-CLI
set -euo pipefail
wine_run=$1 prefix=$2 cli_exe=$3 cli_linux=$4
fail() {
  echo "FAILED: $*"
  exit 1
}
[ -x "$cli_linux" ] || fail "no Linux photopack-cli at $cli_linux (build the Linux edition first: scripts/build)"
command -v convert >/dev/null || fail "missing ImageMagick's convert (Debian package imagemagick)"
"$wine_run" --prefix="$prefix" "$cli_exe" --version >/dev/null || fail "photopack-cli.exe --version"

# Both editions list a folder in NTFS name order whatever order the file system
# keeps, so the numbering agrees on any file system.
work=$(mktemp -d "${TMPDIR:-/tmp}/qolt-report-XXXXXX")
trap 'rm -rf "$work"' EXIT
good=$work/good.jpg
convert -size 390x567 xc:white -quality 90 "$good"
make_folder() {  # folder, then name=kind pairs
  local folder=$1 i entry name kind
  shift
  mkdir "$folder"
  for ((i = $#; i >= 1; i--)); do
    entry=${!i} name=${entry%=*} kind=${entry##*=}
    case $kind in
      pass) cp "$good" "$folder/$name" ;;
      wide) convert -size 480x640 xc:gray -quality 90 "$folder/$name" ;;
      garbage) printf 'not a photo' >"$folder/$name" ;;
      empty) : >"$folder/$name" ;;
      big) { cat "$good"; head -c 1100000 /dev/zero; } >"$folder/$name" ;;
      folder) mkdir "$folder/$name" ;;
    esac
  done
}

checked="$work/批次 一"
make_folder "$checked" a.png=pass b.txt=garbage c.JPG=wide d.jpeg=empty 丙.jpg=garbage 乙.jpg=big \
  张三.jpg=pass 李四.jpg=wide 照片=folder 王五.jpg=pass
packed="$work/批次 二"
make_folder "$packed" 一号.jpg=pass 二号.JPEG=wide 三号.jpg=pass

# A password of the deployment's form, so neither run adds a notice of its own.
export QOLT_ARCHIVE_PASSWORD=k3v9q2m7x1p8r4t6w0z5ab
compare() {  # folder, expected exit status
  local folder=$1 expected=$2 windows_folder linux_out windows_out status
  windows_folder="Z:${folder//\//\\}"
  status=0
  linux_out=$("$cli_linux" --color=always "$folder" 2>/dev/null) || status=$?
  [ "$status" = "$expected" ] || fail "Linux photopack-cli exited $status for $folder"
  rm -f "$folder.uif"
  status=0
  windows_out=$("$wine_run" --prefix="$prefix" "$cli_exe" --color=always "$windows_folder" 2>/dev/null) ||
    status=$?
  [ "$status" = "$expected" ] || fail "photopack-cli.exe exited $status for $windows_folder"
  rm -f "$folder.uif"
  grep -q $'\e\\[3' <<<"$linux_out" || fail "no colour in the Linux report"
  # Back to the Linux spelling: line ends, then the folder's root and delimiters.
  windows_out=$(WIN="$windows_folder" LIN="$folder" python3 -c '
import os, sys
text = sys.stdin.buffer.read().replace(b"\r\n", b"\n")
text = text.replace(os.environb[b"WIN"], os.environb[b"LIN"])
sys.stdout.buffer.write(text)' <<<"$windows_out")
  if [ "$linux_out" != "$windows_out" ]; then
    diff <(printf '%s\n' "$linux_out" | cat -v) <(printf '%s\n' "$windows_out" | cat -v) || true
    fail "the reports for $folder differ (< Linux, > Windows)"
  fi
  printf '%s\n' "$linux_out"
}
compare "$checked" 1
packed_report=$(compare "$packed" 0)
printf '%s\n' "$packed_report"
grep -qF "$packed.uif" <<<"$packed_report" || fail "the packed report names no archive"
echo "reports match"
