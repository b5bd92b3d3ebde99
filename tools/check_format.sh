#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.h.in' |
    grep -v '\.h\.in$' |
    xargs -r clang-format --dry-run -Werror
