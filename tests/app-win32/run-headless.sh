#!/usr/bin/env bash
# Runs a Windows test program with wine's null graphics driver, so windows can be
# created, filled and read back with no X display:
#   run-headless.sh WINE-RUN PREFIX PROGRAM.exe [ARGS...]
# The driver is read when the session's desktop starts, so a prefix that did not
# have it yet gets its session restarted once after the setting is written.
set -euo pipefail
wine_run=$1 prefix=$2
shift 2
unset DISPLAY WAYLAND_DISPLAY
if ! grep -qs '"Graphics"="null"' "$prefix/user.reg"; then
  "$wine_run" --prefix="$prefix" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
    >/dev/null
  wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true
fi
exec "$wine_run" --prefix="$prefix" "$@"
