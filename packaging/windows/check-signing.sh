#!/usr/bin/env bash
# The signing step with a throwaway self-signed certificate whose password sits
# in a file: a copy of a program is signed by sign-file.sh and the signature
# verifies against that certificate; the password is on no command line.
#   check-signing.sh PROGRAM.exe
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "check-signing: FAILED: $*" >&2
  exit 1
}
umask 077
head -c 24 /dev/urandom | base64 >"$dir/password"
# openssl reads one line per use of a file, so the export gets a copy.
cp "$dir/password" "$dir/password-out"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=photopack signing check" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$dir/key.pem" -out "$dir/cert.pem" \
  -passout "file:$dir/password" 2>/dev/null || fail "openssl could not make a certificate"
openssl pkcs12 -export -inkey "$dir/key.pem" -in "$dir/cert.pem" -out "$dir/sign.p12" \
  -passin "file:$dir/password" -passout "file:$dir/password-out" || fail "openssl pkcs12 failed"
cp "$program" "$dir/program.exe"
PHOTOPACK_SIGN_PKCS12=$dir/sign.p12 PHOTOPACK_SIGN_PASSWORD_FILE=$dir/password \
  "$here/sign-file.sh" "$dir/program.exe" || fail "sign-file.sh failed"
cmp -s "$program" "$dir/program.exe" && fail "the program was not changed by signing"
osslsigncode verify -CAfile "$dir/cert.pem" -in "$dir/program.exe" >"$dir/verify.log" 2>&1 ||
  fail "the signature does not verify: $(tail -5 "$dir/verify.log")"
grep -q 'Signature verification: ok' "$dir/verify.log" || fail "no good signature: $(cat "$dir/verify.log")"
# An unsigned copy does not verify, so the check above can fail.
! osslsigncode verify -CAfile "$dir/cert.pem" -in "$program" >/dev/null 2>&1 ||
  fail "an unsigned program verifies"
echo "check-signing: signed and verified a copy of $(basename "$program")"
