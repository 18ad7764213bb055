#pragma once

namespace qolt::test {

// sh lines for a stand-in unrar: the verified list of the folder beside the
// archive (its path without ".uif"), as our unrar prints it after a good test
// asked for it through the environment. gzip's trailer holds zlib's CRC-32,
// little-endian.
inline constexpr const char* VerifiedListScript =
    R"(if [ "$1" = t ] && [ "$QOLT_UNRAR_VERIFIED_LIST" = 1 ]; then
  for a in "$@"; do case "$a" in *.uif) archive="$a";; esac; done
  dir="${archive%.uif}"
  count=0
  for f in "$dir"/* "$dir"/.[!.]* "$dir"/..?*; do [ -f "$f" ] && count=$((count + 1)); done
  echo
  echo "Verified entries: $count"
  for f in "$dir"/* "$dir"/.[!.]* "$dir"/..?*; do
    [ -f "$f" ] || continue
    size=$(wc -c < "$f" | tr -d ' ')
    crc=$(gzip -c < "$f" | tail -c 8 | od -An -tx4 -N4 | tr -d ' \n')
    name=$(printf '%s' "${f##*/}" | od -An -v -tx1 | tr -d ' \n')
    echo "F $size $crc $name"
  done
fi
)";

}  // namespace qolt::test
