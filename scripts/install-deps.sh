#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing Kobbs need.
# Usage: scripts/install-deps.sh [--tests|--fuzz]   (only missing packages are installed)
set -euo pipefail

packages=(g++ cmake pkg-config make freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev
          libgl1-mesa-dri libsdl2-mixer-dev libfreetype-dev fonts-dejavu-core libpng-dev zlib1g-dev)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev xvfb xauth xdotool libx11-dev desktop-file-utils appstream)
elif [[ "${1:-}" == "--fuzz" ]]; then
  # clang with libFuzzer and the sanitizer runtimes (scripts/fuzz.sh).
  packages+=(clang libclang-rt-dev xvfb xauth)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
