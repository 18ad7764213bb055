#!/usr/bin/env bash
# Installs photopack-<version>-win64-setup.exe silently into a wine prefix of its
# own, checks what it put where (programs, tools, Start menu, the uninstall entry),
# runs the installed console companion, then uninstalls and checks that only
# what the administrator put beside the program is left.
#   check-installer.sh WINE_RUN PREFIX SETUP.exe
set -euo pipefail
wine_run=$1 prefix=$2 setup=$3
fail() {
  echo "check-installer: FAILED: $*" >&2
  exit 1
}
rm -rf "$prefix" "$prefix.lock"
run() { "$wine_run" --prefix="$prefix" "$@"; }

run "$setup" /S || fail "setup.exe /S exited $?"
dir="$prefix/drive_c/Program Files/photopack"
for f in photopack.exe photopack-cli.exe bin/rar.exe bin/unrar.exe uninstall.exe; do
  [ -f "$dir/$f" ] || fail "not installed: $f"
done
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Photopack"
[ -f "$menu/相片检查压包.lnk" ] || fail "no Start-menu entry in $menu"
[ -f "$menu/卸载 Photopack.lnk" ] || fail "no uninstall entry in the Start menu"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\photopack'
run reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "no $key in the registry"
version=$(run 'C:\Program Files\photopack\photopack-cli.exe' --version 2>&1) ||
  fail "the installed photopack-cli.exe --version exited $?: $version"
version=${version//$'\r'/}  # wine's console ends lines with CR LF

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
WINEPREFIX=$prefix "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null || true
rm -rf "$prefix" "$prefix.lock"
echo "check-installer: installed, ran $version, uninstalled"
