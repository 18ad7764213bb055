#!/usr/bin/env bash
# scripts/apt-lock-wait against locks held the way apt holds its own (a POSIX
# record lock) and the way flock(1) does: it waits while one is held, goes on
# once it is let go, and gives up with a message after its limit.
#   apt-lock-wait-test.sh SCRIPTS_DIR
set -euo pipefail
wait_for_apt_locks() { "$scripts/apt-lock-wait" "$@"; }
scripts=$1
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT
fail() {
  echo "apt-lock-wait-test: FAILED: $*" >&2
  exit 1
}
hold_posix() {  # file seconds
  perl -e 'use Fcntl; open(my $f, ">>", $ARGV[0]) or die; my $l = pack("s s x4 q q l x4", F_WRLCK, 0, 0, 0, 0); fcntl($f, F_SETLK, $l) or die "lock: $!"; open(my $r, ">", "$ARGV[0].ready"); close $r; sleep $ARGV[1];' "$1" "$2" &
}
hold_flock() {  # file seconds
  flock "$1" sh -c ': >"$1.ready"; sleep "$2"' sh "$1" "$2" &
}
for kind in posix flock; do
  lock=$dir/$kind-lock
  : >"$lock"
  rm -f "$lock.ready"
  "hold_$kind" "$lock" 3
  for _ in $(seq 50); do [ -e "$lock.ready" ] && break; sleep 0.1; done
  [ -e "$lock.ready" ] || fail "$kind: the holder did not take its lock"
  # Held past the limit: refused, with the lock named.
  if out=$(PHOTOPACK_APT_LOCKS="$dir/none $lock" PHOTOPACK_APT_WAIT=0 wait_for_apt_locks test 2>&1); then
    fail "$kind: no wait was refused while the lock was held"
  fi
  [[ $out == *"still holds $lock"* ]] || fail "$kind: the refusal does not name the lock: $out"
  # Let go within the limit: it waits, then goes on.
  out=$(PHOTOPACK_APT_LOCKS="$lock" PHOTOPACK_APT_WAIT=60 wait_for_apt_locks test 2>&1) ||
    fail "$kind: did not go on once the lock was let go: $out"
  [[ $out == *"waiting for another apt or dpkg to finish"* ]] || fail "$kind: it did not say it waits: $out"
  PHOTOPACK_APT_LOCKS="$lock" PHOTOPACK_APT_WAIT=0 wait_for_apt_locks test 2>/dev/null ||
    fail "$kind: a lock let go is still seen"
  wait
done
# Free locks and missing files: nothing to wait for, nothing said.
: >"$dir/free"
out=$(PHOTOPACK_APT_LOCKS="$dir/free $dir/missing" wait_for_apt_locks test 2>&1) || fail "free locks refused"
[ -z "$out" ] || fail "free locks said: $out"
echo "apt-lock-wait-test: passed"
