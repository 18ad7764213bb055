#!/usr/bin/env bash
# Fails unless every given .exe imports only DLLs that every Windows 10/11 has.
# (Wine's prefix holds DLLs such as zlib1.dll too, so a run under wine proves nothing.)
#   check-imports-win.sh OBJDUMP PROGRAM.exe...
set -euo pipefail
objdump=$1
shift
declare -A system_dll
for dll in advapi32 bcrypt comctl32 comdlg32 crypt32 gdi32 kernel32 msftedit msvcrt ntdll ole32 \
  oleaut32 riched20 shell32 shlwapi user32 uxtheme version windowscodecs ws2_32; do
  system_dll[$dll.dll]=1
done
status=0
for exe in "$@"; do
  [ -f "$exe" ] || { echo "missing: $exe"; status=1; continue; }
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$dlls" ] || { echo "$exe: no import table found"; status=1; continue; }
  while read -r dll; do
    lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
    if [ -z "${system_dll[$lower]-}" ]; then
      echo "$exe imports $dll, which Windows does not ship"
      status=1
    fi
  done <<<"$dlls"
  echo "$(basename "$exe"): $(tr '\n' ' ' <<<"$dlls")"
done
exit $status
