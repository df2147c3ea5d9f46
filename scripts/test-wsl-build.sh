#!/usr/bin/env bash
# Walks the README's WSL road on a fresh Debian of a given release, as `wsl --install -d Debian`
# gives one: debootstraps that release into a folder (Debian's debootstrap, installed first when
# missing), adds a user who may use sudo (as WSL's first start does) and git, clones this checkout's
# committed sources into the user's home and runs scripts/package-windows.sh there as that user,
# which installs the cross toolchain from that release through sudo, fetches cJSON's source and makes
# the package; then scripts/check-package.sh checks the package there. Needs root and the network;
# scripts/test-all.sh does not run it.
#   bash scripts/test-wsl-build.sh [release, default trixie] [folder, default /var/tmp/quarnels-debian-<release>]
set -euo pipefail
cd "$(dirname "$0")/.."
release="${1:-trixie}"
tree="${2:-/var/tmp/quarnels-debian-$release}"

bash scripts/install-missing.sh -- debootstrap
# Always a fresh system, with nothing of an earlier run installed.
umount "$tree/proc" 2>/dev/null || true
rm -rf "$tree"
debootstrap "$release" "$tree" http://deb.debian.org/debian >/dev/null
cp /etc/resolv.conf "$tree/etc/resolv.conf"
mount -t proc proc "$tree/proc"
trap 'umount "$tree/proc"' EXIT

in_tree() { chroot "$tree" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
# WSL asks for the password that sudo wants; here nobody could type it.
in_tree sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo git >/dev/null'
in_tree sh -c 'id builder >/dev/null 2>&1 || useradd -m -s /bin/bash -G sudo builder'
echo 'builder ALL=(ALL) NOPASSWD: ALL' >"$tree/etc/sudoers.d/builder"
rm -rf "$tree/home/builder/quarnels"
git clone -q "$(pwd)" "$tree/home/builder/quarnels"
in_tree chown -R builder: /home/builder/quarnels
in_tree su - builder -c 'echo "Debian $(cat /etc/debian_version)" && cd ~/quarnels && bash scripts/package-windows.sh' |
  tee "$tree/package.log"
# The check's own tool comes only now, so that the road above had nothing that WSL lacks.
in_tree sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq unzip >/dev/null'
in_tree su - builder -c "cd ~/quarnels && bash scripts/check-package.sh $(tail -n 1 "$tree/package.log")"
