#!/usr/bin/env bash
# Photographs the program under a virtual X server, in Japanese and in
# English: the title window while it holds, the main window after it, and the
# picker (選んで取得…) on a gallery page served here. Writes into docs/:
# title.png, screenshot.png, picker.png, screenshot_en.png and picker_en.png.
# Needs xvfb, xdotool, ImageMagick and python3 (tools/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${ZAMURO_BIN:-build/src/app/zamuro}
out=${1:-docs}
[ -x "$bin" ] || { echo "build the program first: tools/build.sh" >&2; exit 1; }
mkdir -p "$out"
bin=$(realpath "$bin")
out=$(realpath "$out")
shot=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$shot"
}
trap cleanup EXIT

# A gallery page on 127.0.0.1 for the picker, embedding (the keyword the
# window starts with) a few pictures of different
# sizes and a sound, drawn here.
site="$shot/site"
mkdir -p "$site/pics"
colours=(orange steelblue seagreen gold orchid tomato)
page='<!doctype html><title>Gallery</title><body>'
for i in 1 2 3 4 5 6; do
    size=$((160 + i * 40))x$((120 + i * 30))
    /usr/bin/convert -size "$size" "gradient:${colours[$((i - 1))]}-white" "$site/pics/photo$i.jpg"
    page+="<embed src=\"pics/photo$i.jpg\">"
done
head -c 20000 /dev/zero >"$site/pics/theme.mid"
page+="<embed src=\"pics/theme.mid\"></body>"
printf '%s\n' "$page" >"$site/gallery.html"
python3 - "$site" "$shot/port" <<'SERVER' &
import functools, http.server, os, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
handler = functools.partial(Quiet, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
with open(sys.argv[2] + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(sys.argv[2] + ".new", sys.argv[2])
server.serve_forever()
SERVER
server=$!
for _ in $(seq 50); do [ -s "$shot/port" ] && break; sleep 0.1; done
address="http://127.0.0.1:$(cat "$shot/port")/gallery.html"

# The program opens in the folder it starts in: give it a tidy one.
demo="$shot/harvest"
mkdir -p "$demo/music" "$demo/pictures"
touch "$demo/song.mid" "$demo/photo.jpg" "$demo/logo.gif"
cd "$demo"

# One run a language, each with the settings of a first start. A window is
# photographed by its id, so no window manager is needed.
photograph() {
    local language=$1 suffix=$2 title=$3
    export XDG_CONFIG_HOME="$shot/config-$language"
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        set -e
        bin=$1 language=$2 address=$3 shot=$4 suffix=$5 title=$6
        "$bin" --language "$language" "$address" & pid=$!
        sleep 3
        if [ "$title" = yes ]; then
            import -window "$(xdotool search --name "^Form2$" | head -1)" "$shot/title.png"
        fi
        sleep 8
        main=$(xdotool search --name "^ZAMURO  Ver" | head -1)
        import -window "$main" "$shot/main$suffix.png"
        # Ctrl+Enter in the address box opens the picker on the page.
        xdotool windowfocus --sync "$main" key ctrl+Return
        sleep 15
        import -window "$(xdotool search --name "— http" | head -1)" "$shot/picker$suffix.png"
        kill "$pid"; wait "$pid" || true
    ' _ "$bin" "$language" "$address" "$shot" "$suffix" "$title"
}
photograph ja "" yes
photograph en _en no

cp "$shot/title.png" "$out/title.png"
cp "$shot/main.png" "$out/screenshot.png"
cp "$shot/picker.png" "$out/picker.png"
cp "$shot/main_en.png" "$out/screenshot_en.png"
cp "$shot/picker_en.png" "$out/picker_en.png"
echo "wrote title.png, screenshot.png, picker.png, screenshot_en.png and picker_en.png in $out"
