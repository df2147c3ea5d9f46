#!/usr/bin/env bash
# Installs what the Windows cross build and its package need (Debian 12 or 13, also inside WSL):
# CMake, Ninja, the mingw-w64 toolchain with posix threads, zip, and the tools that unpack Debian
# source packages with a deb-src entry of the running release (cJSON's source is taken from there
# when the build is configured). Runs as root, or as a user who may use sudo: only something missing
# asks for it.
set -euo pipefail
as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

bash "$(dirname "$0")/install-missing.sh" --no-install-recommends -- \
  cmake ninja-build \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  mingw-w64-x86-64-dev \
  dpkg-dev zip

# Debian's source packages of the release that runs this, for cJSON's source.
src_list=/etc/apt/sources.list.d/quarnels-src.sources
if [ ! -f "$src_list" ]; then
  release="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  as_root tee "$src_list" >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${release:-bookworm}
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
fi
