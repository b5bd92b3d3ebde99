#!/usr/bin/env bash
# Regenerates everything under resources/ (pictures, texts, desktop entry,
# Qt resource collection) from nothing, except the AppStream file
# io.github.zamuro.Zamuro.metainfo.xml, which is written by hand.  The output is committed; the build
# does not run this script.
#
# Needs: python3 (standard library only) and Debian's ImageMagick 6.
# ImageMagick is called by absolute path on purpose: another "convert" may
# come first in PATH.
#
# Hot spot of resources/pictures/harvest_cursor.ico: (0, 0), the arrow tip.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

export CONVERT="${CONVERT:-/usr/bin/convert}"
export IDENTIFY="${IDENTIFY:-/usr/bin/identify}"
for tool in "$CONVERT" "$IDENTIFY"; do
  if ! "$tool" -version 2>/dev/null | grep -q ImageMagick; then
    echo "make_resources.sh: $tool is not ImageMagick" >&2
    exit 1
  fi
done

# Fonts and text layout must not depend on the caller's locale.
export LC_ALL=C.UTF-8
export SOURCE_DATE_EPOCH=0

python3 "$here/make_resources.py"

# Show what was made.
cd "$here/../resources"
"$IDENTIFY" pictures/button_a.gif pictures/button_b.gif pictures/title.jpg \
  icons/hicolor/*/apps/zamuro.png
