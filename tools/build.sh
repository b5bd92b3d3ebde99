#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja -DZAMURO_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
