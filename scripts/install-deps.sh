#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages listed in debian-packages.txt that are not yet
# installed. Safe to run again: with everything present it changes nothing and
# does not touch the network.
#
#   install-deps.sh           the packages to build, run and test on Linux
#   install-deps.sh windows   those and the Windows tool chain as well
#                             (debian-packages-windows.txt)
set -euo pipefail

here="$(dirname "$0")"
lists=("$here/debian-packages.txt")
for extra in "$@"; do
    case "$extra" in
    windows) lists+=("$here/debian-packages-windows.txt") ;;
    *)
        echo "usage: $0 [windows]" >&2
        exit 2
        ;;
    esac
done

missing=()
for list in "${lists[@]}"; do
    while read -r pkg; do
        pkg="${pkg%%#*}"
        pkg="${pkg//[[:space:]]/}"
        [ -n "$pkg" ] || continue
        # A package named in both lists is asked for once.
        [[ " ${missing[*]} " == *" $pkg "* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done <"$list"
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "error: missing packages (${missing[*]}) and no sudo to install them; run this script as root" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run (an unattended upgrade, a second build) may hold the dpkg
# lock for a while; wait for it rather than fail the build.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -qq
"${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
