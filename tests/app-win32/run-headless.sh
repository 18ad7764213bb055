#!/usr/bin/env bash
# Runs a Windows test program with wine's null graphics driver, so windows can be
# created, filled and read back with no X display:
#   run-headless.sh WINE-RUN PREFIX PROGRAM.exe [ARGS...]
# With QOLT_WINE_DPI set, the prefix's desktop gets that many pixels per inch
# (HKCU\Control Panel\Desktop LogPixels). Both settings are read when the
# session's desktop starts, so a prefix that did not have them yet gets its
# session restarted once after they are written.
set -euo pipefail
wine_run=$1 prefix=$2
shift 2
unset DISPLAY WAYLAND_DISPLAY
restart=0
if ! grep -qs '"Graphics"="null"' "$prefix/user.reg"; then
  "$wine_run" --prefix="$prefix" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
    >/dev/null
  restart=1
fi
if [ -n "${QOLT_WINE_DPI-}" ] &&
  ! grep -qs "\"LogPixels\"=dword:$(printf '%08x' "$QOLT_WINE_DPI")" "$prefix/user.reg"; then
  "$wine_run" --prefix="$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
    /t REG_DWORD /d "$QOLT_WINE_DPI" /f >/dev/null
  restart=1
fi
if [ "$restart" = 1 ]; then
  wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true
  # Seen here: for a moment after a new LogPixels, the new session's programs
  # cannot create dialogs. Waits until one window test passes (at most 20 s).
  for _ in $(seq 20); do
    "$wine_run" --prefix="$prefix" "$1" --gtest_filter=Win32Window.TheWindowCarriesTheApplicationIcon \
      >/dev/null 2>&1 && break
    sleep 1
  done
fi
exec "$wine_run" --prefix="$prefix" "$@"
