#!/usr/bin/env bash
# scripts/run FOLDER: standard output carries photopack-cli's reports and nothing
# else, whatever the build prints. Runs a copy of the scripts with a stand-in cmake
# that talks as Ninja does and a stand-in photopack-cli.
#   run-prints-only-reports.sh SOURCE_DIR
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/qolt-scripts-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$1/scripts" "$work/scripts"
mkdir -p "$work/bin" "$work/build/out" "$work/photos/批次01"
printf '#!/bin/sh\necho "ninja: no work to do."\n' >"$work/bin/cmake"
printf '#!/bin/sh\necho "report of $*"\n' >"$work/build/out/photopack-cli"
chmod +x "$work/bin/cmake" "$work/build/out/photopack-cli"
cd "$work/photos"
out=$(PATH="$work/bin:$PATH" PHOTOPACK_NO_SETUP=1 "$work/scripts/run" 批次01 2>"$work/err")
if [ "$out" != "report of 批次01" ]; then
  echo "FAIL: standard output was:"
  echo "$out"
  exit 1
fi
grep -q "ninja: no work to do." "$work/err" || { echo "FAIL: the build's output is lost"; exit 1; }
echo "only the report on standard output"
