#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need. Safe to run again:
# it installs only what is missing, through sudo when not run as root.
#   scripts/install-deps.sh [PACKAGE...]              also these packages
#   scripts/install-deps.sh --cross arm64 [PACKAGE...] also what a cross-build needs (scripts/cross.sh):
#       the cross compiler, qemu-user to run what it builds, and the arm64 builds of the libraries
#       (the architecture is added to dpkg first)
set -euo pipefail

cross=""
if [ "${1:-}" = "--cross" ]; then
  cross=${2:?"--cross needs an architecture (arm64)"}
  shift 2
  [ "$cross" = arm64 ] || { echo "install-deps: no cross-build for \"$cross\" (known: arm64)" >&2; exit 2; }
fi

packages=(
  build-essential cmake ninja-build pkg-config lld
  libsqlite3-dev libglm-dev libfmt-dev libcli11-dev nlohmann-json3-dev
  libbullet-dev librecast-dev libopenal-dev libsdl2-dev libepoxy-dev libimgui-dev
  libgtest-dev libgmock-dev libbenchmark-dev libassimp-dev libstb-dev
  fonts-dejavu-core glslang-tools
  clang libclang-rt-14-dev
  python3
)
packages+=("$@")
if [ -n "$cross" ]; then
  # The libraries the game and its tests link, built for that architecture; header-only ones
  # (GLM, CLI11, nlohmann-json) are shared.
  packages+=(crossbuild-essential-$cross qemu-user file)
  for lib in libsqlite3-dev libfmt-dev libbullet-dev librecast-dev libopenal-dev libsdl2-dev libepoxy-dev \
             libimgui-dev libgtest-dev libgmock-dev libbenchmark-dev libassimp-dev libstb-dev; do
    packages+=("$lib:$cross")
  done
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: these packages are missing and installing them needs root or sudo: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "installing: ${missing[*]}"
if [ -n "$cross" ] && ! dpkg --print-foreign-architectures | grep -qx "$cross"; then
  "${sudo[@]}" dpkg --add-architecture "$cross"
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
