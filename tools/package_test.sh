#!/usr/bin/env bash
# Builds the Debian packages and checks them with lintian. On a throw-away
# machine (CI=true, as root) it then installs them as a user would, tries the
# programs from /usr/bin, and removes them again.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/package.sh
build=${ZAMURO_BUILD_DIR:-build}
debs=("$build"/packages/zamuro_*.deb "$build"/packages/zamuro-render_*.deb)
for deb in "${debs[@]}"; do
    [ -f "$deb" ] || { echo "package missing: $deb" >&2; exit 1; }
done

# Errors fail; warnings are printed (the README says which stay and why).
lintian --fail-on error --tag-display-limit 0 "${debs[@]}"
echo "lintian: no error"

if [ "${CI:-}" != true ] || [ "$(id -u)" -ne 0 ]; then
    echo "not installing: that is done only as root on a throw-away machine (CI=true)"
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive
scratch=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
for deb in "${debs[@]}"; do
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$' >>"$scratch/files"
done
apt-get install -y -qq --no-install-recommends "${debs[@]/#/./}" >/dev/null
status=0
fail() { echo "package test: $*" >&2; status=1; }

command -v zamuro-cli | grep -qx /usr/bin/zamuro-cli || fail "zamuro-cli is not /usr/bin/zamuro-cli"
zamuro-cli --version | grep -q . || fail "zamuro-cli --version printed nothing"
# The packages carry the manual pages; a machine whose dpkg leaves out
# /usr/share/man (some container images) cannot show them.
for page in zamuro-cli zamuro zamuro-render; do
    grep -qx "/usr/share/man/man1/$page.1.gz" "$scratch/files" || fail "no manual page $page"
    if [ -e "/usr/share/man/man1/$page.1.gz" ]; then
        # At a width other than 80 man-db keeps no formatted copy in /var/cache/man.
        MANWIDTH=100 man -P cat "$page" 2>/dev/null | grep -q "$page" ||
            fail "man $page shows nothing"
    fi
done
# The modules the programs load when first needed.
for module in zamuro-remux.so zamuro-picture.so; do
    grep -q "/zamuro/modules/$module\$" "$scratch/files" || fail "no module $module"
done
for completion in /usr/share/bash-completion/completions/zamuro-cli \
    /usr/share/zsh/vendor-completions/_zamuro-cli \
    /usr/share/fish/vendor_completions.d/zamuro-cli.fish; do
    [ -s "$completion" ] || fail "completion missing: $completion"
done

# The rendered reading through the installed zamuro-render, on a page served
# here whose script makes the pictures.
mkdir -p "$scratch/site/pics"
printf 'GIF89a' >"$scratch/site/pics/s1.gif"
cat >"$scratch/site/built.html" <<'PAGE'
<!doctype html><title>built</title><body><div id=g></div><script>
const img = document.createElement('img');
img.src = '/pics/s1.gif';
document.getElementById('g').appendChild(img);
</script>
PAGE
/usr/bin/python3 - "$scratch/site" "$scratch/port" <<'SERVER' &
import functools, http.server, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
handler = functools.partial(Quiet, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
with open(sys.argv[2] + ".new", "w") as f:
    f.write(str(server.server_address[1]))
import os; os.rename(sys.argv[2] + ".new", sys.argv[2])
server.serve_forever()
SERVER
server=$!
for _ in $(seq 50); do [ -s "$scratch/port" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(cat "$scratch/port")"
# Chromium's sandbox will not start as root: this test, run as root, says so
# as a user would (--render-no-sandbox).
found=$(cd "$scratch" && QT_QPA_PLATFORM=offscreen \
    timeout 120 zamuro-cli scan --render --render-no-sandbox "$base/built.html" 2>&1) || true
[ "$found" = "$base/pics/s1.gif" ] || fail "scan --render found: $found"

# A picture's size, read through the installed picture module (--json).
/usr/bin/python3 - "$scratch/site/pics/wide.png" <<'PICTURE'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + b"\xff\0\0" * 3 for _ in range(2))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 3, 2, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
open(sys.argv[1], "wb").write(png)
PICTURE
echo '<embed src="/pics/wide.png">' >"$scratch/site/wide.html"
mkdir -p "$scratch/out"
json=$(cd "$scratch" && zamuro-cli harvest --json --quiet --dir "$scratch/out" "$base/wide.html" 2>&1) || true
grep -q '"width":3' <<<"$json" || fail "no picture size through the module: $json"

desktop=/usr/share/applications/io.github.zamuro.Zamuro.desktop
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
icon=$(sed -n 's/^Icon=//p' "$desktop")
compgen -G "/usr/share/icons/hicolor/*/apps/$icon.png" >/dev/null ||
    fail "icon $icon is not in the hicolor theme"
appstreamcli validate --no-net /usr/share/metainfo/io.github.zamuro.Zamuro.metainfo.xml >/dev/null ||
    fail "the AppStream file is not valid"

apt-get purge -y -qq zamuro zamuro-render >/dev/null
while read -r f; do
    [ -e "$f" ] && fail "left after removal: $f"
done <"$scratch/files"
# The search leaves out /usr/local (the user's own installs) and the folder
# this clone and its neighbours are in, wherever CI put them.
beside=$(dirname "$(pwd)")
left=$(find /usr /etc /opt /var \( -path /usr/local -o -path "$beside" \) -prune -o \
    -name '*zamuro*' -print)
[ -z "$left" ] || fail "left after removal: $left"
[ $status -eq 0 ] && echo "package test: installed, tried and removed"
exit $status
