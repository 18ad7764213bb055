#!/usr/bin/env bash
# scripts/check-format fails on a tracked C or C++ file that .clang-format would
# change, naming it and no other, and passes once the file is put right. Untracked
# files and other languages are not its business.
#   check-format-names-drifting-files.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qolt-format-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
if ! command -v clang-format-14 >/dev/null; then
  echo "Skipped: clang-format-14 is not installed"
  exit 0
fi

cd "$work"
git init -q
cp "$source_dir/.clang-format" .
mkdir -p src/a
printf 'int Tidy(int x) {\n    return x + 1;\n}\n' >src/a/Tidy.cpp
printf 'int  Untidy( int x ){return x+1;}\n' >src/a/Untidy.h
printf 'int  Untidy( int x ){return x+1;}\n' >src/a/Untracked.cpp
printf 'x  =  1\n' >src/a/script.py
git add .clang-format src/a/Tidy.cpp src/a/Untidy.h src/a/script.py

status=0
output=$("$source_dir/scripts/check-format" "$work" 2>&1) || status=$?
((status == 1)) || fail "exit status $status for a drifting file; output: $output"
names=$(grep -v '^check-format:' <<<"$output")
[ "$names" = "src/a/Untidy.h" ] || fail "named: $names"

clang-format-14 -i src/a/Untidy.h
output=$("$source_dir/scripts/check-format" "$work" 2>&1) ||
  fail "a tidy tree fails: $output"
echo "the drifting file named, the tidy tree passes"
