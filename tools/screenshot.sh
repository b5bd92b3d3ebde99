#!/usr/bin/env bash
# Photographs the program under a virtual X server: the title window while it
# holds, and the main window after it. Writes docs/title.png and docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${ZAMURO_BIN:-build/src/app/zamuro}
out=${1:-docs}
[ -x "$bin" ] || { echo "build the program first: tools/build.sh" >&2; exit 1; }
mkdir -p "$out"
bin=$(realpath "$bin")
out=$(realpath "$out")
shot=$(mktemp -d)
trap 'rm -rf "$shot"' EXIT

# Settings of this run only: a first start, whatever the user's are.
export XDG_CONFIG_HOME="$shot/config"

# The program opens in the folder it starts in: give it a tidy one.
demo="$shot/harvest"
mkdir -p "$demo/music" "$demo/pictures"
touch "$demo/song.mid" "$demo/photo.jpg" "$demo/logo.gif"
cd "$demo"

# Screen 1024x768: both windows centre themselves, so their place is known.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -e
    "$1" & pid=$!
    sleep 3
    /usr/bin/import -window root "$2/title.png"
    sleep 8
    /usr/bin/import -window root "$2/main.png"
    kill "$pid"; wait "$pid" || true
' _ "$bin" "$shot"

/usr/bin/convert "$shot/title.png" -crop 399x392+312+188 +repage "$out/title.png"
/usr/bin/convert "$shot/main.png" -crop 648x412+188+178 +repage "$out/screenshot.png"
echo "wrote $out/title.png and $out/screenshot.png"
