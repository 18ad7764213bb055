#!/usr/bin/env bash
# scripts/test builds with warnings as errors, and scripts/run and scripts/build
# without: after scripts/test, the plain build folder must hold no -Werror. Its
# first pass is a Release build, as the package is. Runs a
# copy of the scripts with stand-ins for cmake and ctest that keep each build
# folder's cache options as cmake does (a -D sets one, the rest stay).
#   test-leaves-plain-build.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qolt-scripts-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cp -r "$source_dir/scripts" "$work/scripts"
cp "$source_dir/CMakePresets.json" "$work/"
mkdir -p "$work/bin" "$work/build-win/deps/lib"
# The Windows pass's own libraries, as if built before.
touch "$work/build-win/deps/lib/libjpeg.a" "$work/build-win/deps/lib/libgtest.a"
cat >"$work/bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
# Configure: -B DIR or --preset NAME (its folder and cache variables, from
# CMakePresets.json), with -DNAME[:TYPE]=VALUE options, into DIR/CMakeCache.txt.
dir="" options=()
while (($#)); do
  case $1 in
    -B) dir=$2; shift ;;
    -B*) dir=${1#-B} ;;
    -D*) options+=("${1#-D}") ;;
    --preset)
      preset=$(node -e '
        const presets = require(process.cwd() + "/CMakePresets.json").configurePresets;
        const find = (name) => presets.find((p) => p.name === name);
        const cache = {};
        let binaryDir = "";
        const apply = (p) => {
          [].concat(p.inherits || []).forEach((parent) => apply(find(parent)));
          Object.assign(cache, p.cacheVariables || {});
          binaryDir = p.binaryDir || binaryDir;
        };
        apply(find(process.argv[1]));
        console.log(binaryDir.replace("${sourceDir}", process.cwd()));
        for (const [name, value] of Object.entries(cache)) console.log(name + "=" + value);
      ' "$2")
      { read -r dir; mapfile -t -O "${#options[@]}" options; } <<<"$preset"
      shift ;;
    --build | --install) exit 0 ;;
  esac
  shift
done
[ -n "$dir" ] || exit 0
mkdir -p "$dir"
cache=$dir/CMakeCache.txt
touch "$cache" "$dir/build.ninja"
grep -q '^CMAKE_PROJECT_VERSION:' "$cache" || echo 'CMAKE_PROJECT_VERSION:STATIC=0.1.0' >>"$cache"
for option in "${options[@]}"; do
  name=${option%%=*} value=${option#*=}
  name=${name%%:*}
  grep -v "^$name:" "$cache" >"$cache.new" || true
  echo "$name:STRING=$value" >>"$cache.new"
  mv "$cache.new" "$cache"
done
STANDIN
printf '#!/bin/sh\nexit 0\n' >"$work/bin/ctest"
chmod +x "$work/bin/cmake" "$work/bin/ctest"

cd "$work"
export PATH="$work/bin:$PATH" PHOTOPACK_NO_SETUP=1
# Its Windows pass goes on to the zip and the installer, which the stand-ins do
# not make; only the build folders' options matter here.
scripts/test >test.log 2>&1 || true
grep -qx 'PHOTOPACK_WERROR:STRING=ON' build-test/CMakeCache.txt 2>/dev/null ||
  fail "scripts/test configured no build-test/ with -DPHOTOPACK_WERROR=ON; its output: $(cat test.log)"
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' build-test/CMakeCache.txt ||
  fail "scripts/test's build-test/ is no Release build"
scripts/build >>build.log 2>&1 || fail "scripts/build failed: $(cat build.log)"
[ -f build/CMakeCache.txt ] || fail "scripts/build configured no build/"
if grep -q '^PHOTOPACK_WERROR:STRING=ON' build/CMakeCache.txt; then
  fail "after scripts/test, build/ (scripts/run's and scripts/build's) builds with -Werror"
fi
echo "build-test/ has -Werror, build/ has not"
