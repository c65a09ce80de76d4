#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need. Safe to run again:
# it installs only what is missing, through sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev libglm-dev libfmt-dev libcli11-dev nlohmann-json3-dev
  libbullet-dev librecast-dev libopenal-dev libsdl2-dev libepoxy-dev libimgui-dev
  libgtest-dev libgmock-dev libbenchmark-dev libassimp-dev libstb-dev
  fonts-dejavu-core
  clang libclang-rt-14-dev
  python3
)
packages+=("$@")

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
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
