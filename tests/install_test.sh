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
    expect+=(bin/zamuro share/applications/io.github.zamuro.Zamuro.desktop
             share/metainfo/io.github.zamuro.Zamuro.metainfo.xml)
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
# The modules loaded when first needed, in the folder the programs look in.
for module in zamuro-remux.so zamuro-picture.so; do
    if [ -z "$(find "$prefix" -path "*/zamuro/modules/$module" -size +0)" ]; then
        echo "missing after install: zamuro/modules/$module" >&2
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
    desktop="$prefix/share/applications/io.github.zamuro.Zamuro.desktop"
    metainfo="$prefix/share/metainfo/io.github.zamuro.Zamuro.metainfo.xml"
    for key in 'Exec=zamuro %U$' 'Icon=zamuro$' 'Categories=Network;FileTransfer;Qt;$' \
        'Name\[ja\]=' 'Comment\[ja\]=' 'GenericName=' 'GenericName\[ja\]=' 'Keywords=' \
        'Keywords\[ja\]=' 'StartupWMClass=zamuro$'; do
        grep -q "^$key" "$desktop" || { echo "desktop entry lacks $key" >&2; status=1; }
    done
    # The program announces itself under the entry's name (Wayland app id).
    grep -q 'kDesktopFileName = QStringLiteral("io.github.zamuro.Zamuro")' \
        "$(dirname "$0")/../src/ui/desktop_names.h" ||
        { echo "desktop_names.h does not name io.github.zamuro.Zamuro" >&2; status=1; }
    grep -q '<launchable type="desktop-id">io.github.zamuro.Zamuro.desktop</launchable>' \
        "$metainfo" || { echo "AppStream file does not launch the entry" >&2; status=1; }
    # The validators desktops and software centres use (Debian's
    # desktop-file-utils and appstream; tools/setup.sh installs them).
    for tool in desktop-file-validate appstreamcli; do
        command -v "$tool" >/dev/null ||
            { echo "$tool is missing: run tools/setup.sh" >&2; status=1; }
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" >&2 || { echo "desktop entry not valid" >&2; status=1; }
    fi
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net "$metainfo" >&2 ||
            { echo "AppStream file not valid" >&2; status=1; }
    fi
fi
exit $status
