#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that a desktop finds
# everything it needs there.
set -euo pipefail
build_dir=$1
gui=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

expect=(bin/zamuro-cli)
if [ "$gui" = ON ]; then
    expect+=(bin/zamuro share/applications/zamuro.desktop)
    for size in 16 22 24 32 48 64 128 256; do
        expect+=("share/icons/hicolor/${size}x${size}/apps/zamuro.png")
    done
fi
status=0
for f in "${expect[@]}"; do
    if [ ! -s "$prefix/$f" ]; then
        echo "missing after install: $f" >&2
        status=1
    fi
done
for f in bin/zamuro-cli bin/zamuro; do
    if [ -e "$prefix/$f" ] && [ ! -x "$prefix/$f" ]; then
        echo "not executable: $f" >&2
        status=1
    fi
done
if [ "$gui" = ON ]; then
    desktop="$prefix/share/applications/zamuro.desktop"
    for key in 'Exec=zamuro' 'Icon=zamuro' 'Categories=Network;' 'Name\[ja\]=' 'Comment\[ja\]='; do
        grep -q "^$key" "$desktop" || { echo "desktop entry lacks $key" >&2; status=1; }
    done
fi
exit $status
