#!/usr/bin/env bash
# Installs the Debian packages given as arguments that are not installed yet.
set -euo pipefail
missing=()
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another installer (unattended upgrades on a freshly booted desktop) may hold the package
# manager's locks: wait for them, five minutes at most, instead of failing at once.
apt_get() {
    local waited=0 out
    while true; do
        if out=$("${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=300 "$@" 2>&1); then
            [ -n "$out" ] && printf '%s\n' "$out"
            return 0
        fi
        if grep -qE "Could not get lock|Unable to lock" <<<"$out" && [ "$waited" -lt 300 ]; then
            [ "$waited" -eq 0 ] && echo "Another program is installing packages; waiting for it (at most 5 minutes)"
            sleep 5
            waited=$((waited + 5))
            continue
        fi
        printf '%s\n' "$out" >&2
        return 1
    done
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
