#!/usr/bin/env bash
# Every program that the project's bash scripts call by name must come from a
# Debian package that scripts/setup installs: one of scripts/debian-packages or
# scripts/debian-packages-windows, a package those depend on directly, or one that
# every Debian system has (Essential or Priority required, as debootstrap's
# minbase lays down). The programs must be installed here too: the test runs
# after scripts/setup. On a machine without the Windows edition's packages, the
# commands that only its scripts call are left out, and the test says so.
#   commands-are-installed.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
cd "$source_dir"

# Looked for and done without: sudo (not needed as root), valgrind (scripts/bench
# counts key derivations with it when it is there), wine64 (scripts/wine-run takes
# /usr/lib/wine/wine64 when no wine64 is on PATH).
optional=" sudo valgrind wine64 "
# Needs librsvg2-bin and is run by hand when the icon changes; nothing calls it.
by_hand=packaging/render-icons

scripts=() windows_scripts=()
while IFS= read -r file; do
  [ "$file" = "$by_hand" ] && continue
  head -n1 "$file" | grep -q '^#!.*bash' || continue
  scripts+=("$file")
  case $file in
    scripts/package-windows | scripts/wine-run | scripts/screenshot-windows | packaging/windows/* | \
      tests/*-win.sh | tests/app-win32/*) windows_scripts+=("$file") ;;
  esac
done < <(find scripts .ci packaging tests bench fuzz -type f ! -path '*/resources/*' | sort)

list_packages() { sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$@"; }
mapfile -t listed < <(list_packages scripts/debian-packages scripts/debian-packages-windows)
listed+=(nodejs npm)  # scripts/setup adds them when the machine has no Node.js

windows_missing=()
while IFS= read -r p; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || windows_missing+=("$p")
done < <(list_packages scripts/debian-packages-windows)

declare -A allowed=()
for p in "${listed[@]}"; do allowed[$p]=1; done
# Their direct dependencies (a listed metapackage such as imagemagick brings the program).
while IFS= read -r p; do
  [ -n "$p" ] && allowed[$p]=1
done < <(dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "${listed[@]}" 2>/dev/null |
  tr ',|' '\n\n' | sed -e 's/([^)]*)//g' -e 's/:any//' -e 's/[[:space:]]//g')
while read -r p essential priority; do
  if [ "$essential" = yes ] || [ "$priority" = required ]; then allowed[$p]=1; fi
done < <(dpkg-query -W -f='${Package} ${Essential} ${Priority}\n')

declare -A windows_only=() where=()
while IFS=$'\t' read -r command location; do
  [ -n "${where[$command]:-}" ] || where[$command]=$location
done < <(awk -f "$here/called-commands.awk" "${scripts[@]}")
if ((${#windows_missing[@]})); then
  declare -A elsewhere=()
  others=()
  for f in "${scripts[@]}"; do
    [[ " ${windows_scripts[*]} " == *" $f "* ]] || others+=("$f")
  done
  while IFS=$'\t' read -r command _; do elsewhere[$command]=1; done < <(awk -f "$here/called-commands.awk" "${others[@]}")
  for command in "${!where[@]}"; do [ -n "${elsewhere[$command]:-}" ] || windows_only[$command]=1; done
fi

# Each program as found on PATH (every one of that name), as resolved, and with
# and without /usr, since the merged /usr makes /bin/x and /usr/bin/x one file.
declare -A found=()
names_of() {
  local path c
  while IFS= read -r path; do
    for c in "$path" "$(realpath "$path")"; do
      case $c in /usr/*) echo "$c" "${c#/usr}" ;; *) echo "$c" "/usr$c" ;; esac
    done
  done < <(type -aP "$1")
}
declare -A holder=()
paths=()
for command in "${!where[@]}"; do
  names=$(names_of "$command" | tr ' ' '\n' | sort -u | tr '\n' ' ')
  found[$command]=$names
  for n in $names; do paths+=("$n"); done
done
# One query for all of them: dpkg-query reads its whole file list each time.
while IFS= read -r line; do
  case $line in diversion*) continue ;; esac
  package=${line%%: /*} path=/${line#*: /}
  package=${package%%,*}
  holder[$path]=${package%%:*}
done < <(dpkg-query -S "${paths[@]}" 2>/dev/null || true)

failures=0 checked=0 left_out=()
for command in $(printf '%s\n' "${!where[@]}" | sort); do
  [[ $optional == *" $command "* ]] && continue
  kind=$(type -t "$command" || true)
  [[ $kind == builtin || $kind == keyword ]] && continue
  if [ -n "${windows_only[$command]:-}" ]; then
    left_out+=("$command")
    continue
  fi
  checked=$((checked + 1))
  if [ -z "${found[$command]}" ]; then
    echo "FAIL: $command (called at ${where[$command]}) is not installed; list its Debian package in scripts/debian-packages or scripts/debian-packages-windows"
    failures=$((failures + 1))
    continue
  fi
  packages=() ok=0
  for n in ${found[$command]}; do
    p=${holder[$n]:-}
    [ -n "$p" ] || continue
    packages+=("$p")
    [ -n "${allowed[$p]:-}" ] && ok=1
  done
  if ((ok)); then continue; fi
  if ((${#packages[@]} == 0)); then
    echo "FAIL: $command (called at ${where[$command]}) is $(type -P "$command"), which no Debian package holds"
  else
    echo "FAIL: $command (called at ${where[$command]}) comes from the Debian package ${packages[0]}, which scripts/setup does not install"
  fi
  failures=$((failures + 1))
done

echo "checked $checked commands of ${#scripts[@]} scripts"
((failures == 0)) || exit 1
if ((${#left_out[@]})); then
  echo "Skipped: the Windows edition's packages are not installed (${windows_missing[*]}), so ${left_out[*]} went unchecked"
fi
