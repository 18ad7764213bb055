# Sourced by scripts/setup and scripts/package-windows: waits while another apt
# or dpkg holds the package system's locks (a fresh desktop's automatic updates
# often do, for minutes) instead of failing at once.
#   wait_for_apt_locks NAME   # NAME starts the messages
# PHOTOPACK_APT_WAIT: seconds to wait at most (900); PHOTOPACK_APT_LOCKS: the
# lock files looked at, separated by spaces (apt's and dpkg's own by default).

# Whether a process holds a lock on the file, as /proc/locks shows it by device
# and inode (readable by every user, unlike the holder's descriptors).
apt_lock_held() {
  local file=$1 major minor inode
  [ -e "$file" ] || return 1
  read -r major minor inode < <(stat -L -c '%Hd %Ld %i' "$file") || return 1
  awk -v id="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
    '{ for (i = 1; i <= NF; i++) if ($i == id) found = 1 } END { exit !found }' /proc/locks
}

wait_for_apt_locks() {
  local name=$1 waited=0 limit=${PHOTOPACK_APT_WAIT:-900} lock held
  local locks=${PHOTOPACK_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}
  while :; do
    held=
    for lock in $locks; do
      if apt_lock_held "$lock"; then
        held=$lock
        break
      fi
    done
    [ -z "$held" ] && return 0
    if ((waited >= limit)); then
      echo "$name: another apt or dpkg still holds $held after $limit s; try again when it has finished" >&2
      return 1
    fi
    ((waited == 0)) && echo "$name: waiting for another apt or dpkg to finish (it holds $held)…" >&2
    sleep 2
    waited=$((waited + 2))
  done
}
