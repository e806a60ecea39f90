#!/usr/bin/env bash
# Builds Kobbs in Release, lays out the game folder and starts the game from it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
if [[ -z "${DISPLAY:-}" ]]; then
  echo "play.sh: no display found (DISPLAY is not set); to play without one, start it under a virtual X server: xvfb-run -a ./play.sh" >&2
  exit 1
fi
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)"
cd build/release/game
exec ./kobbs "$@"
