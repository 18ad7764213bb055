#!/usr/bin/env bash
# scripts/setup --dry-run --as-if-bare names every package a bare machine would get
# from scripts/run and scripts/test alike (the Windows pass's too) and changes
# nothing, so it claims no time taken.
#   setup-dry-run-shows-everything.sh SOURCE_DIR
set -uo pipefail
cd "$1"
output=$(scripts/setup --dry-run --as-if-bare 2>&1)
status=$?
fail() {
  echo "FAIL: $*"
  echo "$output"
  exit 1
}
# Without root or sudo it stops at once, naming what is missing.
((status == 0)) || [[ $output == *"run as root or install sudo"* ]] || fail "exit status $status"
words=" $(tr -s ' \n' '  ' <<<"$output") "
for p in $(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' scripts/debian-packages scripts/debian-packages-windows); do
  [[ $words == *" $p "* || $words == *"($p "* || $words == *" $p)"* ]] || fail "$p is not named"
done
[[ $output != *"done in"* ]] || fail "a dry run says how long it took"
if ((status == 0)); then
  [[ $output == *"photopack-deb-src.sources"* ]] || fail "the deb-src entry is not named"
fi
echo "every package named"
