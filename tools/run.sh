#!/usr/bin/env bash
# Sets everything up, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
if [ -x build/src/app/zamuro ]; then
    exec build/src/app/zamuro
fi
exec build/src/cli/zamuro-cli --help
