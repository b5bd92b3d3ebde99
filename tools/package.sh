#!/usr/bin/env bash
# Builds the Debian packages zamuro and zamuro-render into build/packages/,
# reusing build/: CPack first brings the tree up to date (nothing to do after
# tools/build.sh or tools/test.sh), then installs each package's files apart.
# ZAMURO_BUILD_DIR names another tree (one configured without tests builds
# quicker from nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
build=${ZAMURO_BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DZAMURO_WERROR=ON >/dev/null
else
    # The changelog's date and the packages' file lists are set at configure time.
    cmake "$build" >/dev/null
fi
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/packages/*.deb
