#!/usr/bin/env bash
# Installs photopack-<version>-win64-setup.exe silently into a wine prefix of its
# own, checks what it put where (programs, tools, notices, Start menu, the
# uninstall entry with its size), runs the installed console companion, checks
# that neither setup nor uninstall goes ahead while photopack.exe runs, then
# uninstalls and checks that only what the administrator put beside the program
# is left; a second install into new nested folders leaves none of them behind.
#   check-installer.sh WINE_RUN PREFIX SETUP.exe
set -euo pipefail
wine_run=$1 prefix=$2 setup=$3
fail() {
  echo "check-installer: FAILED: $*" >&2
  exit 1
}
rm -rf "$prefix" "$prefix.lock"
run() { "$wine_run" --prefix="$prefix" "$@"; }
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# Windows with no display (wine's null driver), read when the session starts.
run reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true

run "$setup" /S || fail "setup.exe /S exited $?"
dir="$prefix/drive_c/Program Files/photopack"
for f in photopack.exe photopack-cli.exe bin/rar.exe bin/unrar.exe uninstall.exe \
  THIRD-PARTY-NOTICES.txt; do
  [ -f "$dir/$f" ] || fail "not installed: $f"
done
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Photopack"
[ -f "$menu/相片检查压包.lnk" ] || fail "no Start-menu entry in $menu"
[ "$(ls "$menu")" = "相片检查压包.lnk" ] || fail "the Start menu holds more than the program: $(ls "$menu")"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\photopack'
run reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "no $key in the registry"
# In KiB, as Settings → Apps shows it: the programs alone are over 5 MB.
size=$(run reg query "$key" /v EstimatedSize 2>/dev/null | tr -d '\r' | awk '/EstimatedSize/ {print $3}')
[ -n "$size" ] && (($(printf '%d' "$size") > 5000)) || fail "EstimatedSize is '$size'"
version=$(run 'C:\Program Files\photopack\photopack-cli.exe' --version 2>&1) ||
  fail "the installed photopack-cli.exe --version exited $?: $version"
version=${version//$'\r'/}  # wine's console ends lines with CR LF

# While photopack.exe runs, neither a new setup nor the uninstaller touches it.
# Seen here: for a while after the display setting, a new session cannot create
# dialogs yet; photopack.exe is started again until its window stays open.
window=
for _ in $(seq 1 20); do
  run 'C:\Program Files\photopack\photopack.exe' >"$prefix/window.log" 2>&1 &
  window=$!
  # Its window is open once the process has lived a while; the mutex comes first.
  for _ in $(seq 1 15); do
    sleep 0.2
    kill -0 "$window" 2>/dev/null || break
  done
  kill -0 "$window" 2>/dev/null && break
  window=
  sleep 1
done
[ -n "$window" ] || fail "photopack.exe does not stay open: $(cat "$prefix/window.log")"
status=0
run "$setup" /S || status=$?
[ "$status" = 3 ] || fail "setup.exe /S went on while photopack.exe ran (exit $status)"
# _?= keeps the uninstaller in place, so that it has ended when the call returns.
run 'C:\Program Files\photopack\uninstall.exe' /S '_?=C:\Program Files\photopack' || true
for f in photopack.exe photopack-cli.exe bin/rar.exe bin/unrar.exe THIRD-PARTY-NOTICES.txt; do
  [ -f "$dir/$f" ] || fail "the uninstaller removed $f while photopack.exe ran"
done
run reg query "$key" /v UninstallString >/dev/null 2>&1 ||
  fail "the uninstaller removed $key while photopack.exe ran"
run taskkill /F /IM photopack.exe >/dev/null 2>&1 || kill "$window" 2>/dev/null || true
wait "$window" 2>/dev/null || true

# An administrator's file beside the program outlives the uninstaller.
echo 'kept by the administrator' >"$dir/archive-password"
run 'C:\Program Files\photopack\uninstall.exe' /S || fail "uninstall.exe /S exited $?"
# The uninstaller runs on from a copy of itself in the temporary folder.
for _ in $(seq 1 300); do
  [ -e "$dir/photopack.exe" ] || [ -e "$dir/uninstall.exe" ] || break
  sleep 0.1
done
left=$(cd "$dir" && find . -mindepth 1 | sort)
[ "$left" = "./archive-password" ] || fail "the uninstaller left: $left"
[ ! -e "$menu" ] || fail "the Start-menu folder is still there"
! run reg query "$key" >/dev/null 2>&1 || fail "$key is still in the registry"

# Folders the installer made on the way to its own go with it; an empty folder
# that was there before stays.
mkdir -p "$prefix/drive_c/已有"
run "$setup" /S '/D=C:\已有\考试\工具\photopack' || fail "setup.exe /S /D=... exited $?"
nested="$prefix/drive_c/已有/考试/工具/photopack"
[ -f "$nested/photopack.exe" ] || fail "not installed under /D"
run 'C:\已有\考试\工具\photopack\uninstall.exe' /S || fail "the nested uninstall exited $?"
for _ in $(seq 1 300); do
  [ -e "$prefix/drive_c/已有/考试" ] || break
  sleep 0.1
done
[ ! -e "$prefix/drive_c/已有/考试" ] ||
  fail "the folders made for the install are left: $(cd "$prefix/drive_c/已有" && find . | sort)"
[ -d "$prefix/drive_c/已有" ] || fail "the uninstaller removed a folder that was there before"
"$wine_run" --prefix="$prefix" --end
rm -rf "$prefix" "$prefix.lock" "$prefix".*.log
echo "check-installer: installed, ran $version, uninstalled"
