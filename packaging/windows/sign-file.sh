#!/usr/bin/env bash
# Signs one Windows program in place with osslsigncode (Authenticode, SHA-256):
#   sign-file.sh FILE.exe
# The certificate and its key come as a PKCS#12 file named by
# PHOTOPACK_SIGN_PKCS12; its password, if it has one, is read from the file named
# by PHOTOPACK_SIGN_PASSWORD_FILE (never from the command line or the
# environment). PHOTOPACK_SIGN_TIMESTAMP_URL, when set, adds a timestamp.
set -euo pipefail
file=$1
: "${PHOTOPACK_SIGN_PKCS12:?names the PKCS#12 file with the code-signing certificate}"
args=(sign -pkcs12 "$PHOTOPACK_SIGN_PKCS12" -h sha256 -n "相片检查压包")
if [ -n "${PHOTOPACK_SIGN_PASSWORD_FILE-}" ]; then
  args+=(-readpass "$PHOTOPACK_SIGN_PASSWORD_FILE")
fi
if [ -n "${PHOTOPACK_SIGN_TIMESTAMP_URL-}" ]; then
  args+=(-ts "$PHOTOPACK_SIGN_TIMESTAMP_URL")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
signed=$work/signed.exe
osslsigncode "${args[@]}" -in "$file" -out "$signed" >/dev/null
# Same permissions and name as before.
cat "$signed" >"$file"
