#!/bin/sh
# The window program started where it cannot show its window, or with
# arguments: a clear message and an exit status, never Qt's abort. A web
# address is taken; --reset-settings forgets the remembered settings.
bin=$1
fail() { echo "$1"; exit 1; }

# Settings of this test only, never the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" 2>&1)
rc=$?
[ "$rc" -eq 1 ] || fail "without a display: exit status $rc, expected 1: $out"
echo "$out" | grep -q "no display" || fail "without a display: unclear message: $out"
echo "$out" | grep -q "zamuro-cli" || fail "without a display: zamuro-cli not named: $out"

refused() {
    out=$(QT_QPA_PLATFORM=offscreen "$bin" "$@" 2>&1)
    rc=$?
    [ "$rc" -eq 2 ] || fail "with '$*': exit status $rc, expected 2: $out"
    echo "$out" | grep -q "web address" || fail "with '$*': unclear message: $out"
    echo "$out" | grep -q "zamuro-cli" || fail "with '$*': zamuro-cli not named: $out"
}
refused "ftp://example.invalid/"
refused "example.invalid"
refused "http://"
refused "http://a b/"
refused "--bogus"
refused "http://example.invalid/" "http://example.invalid/b"

# A web address is taken: the program is still running when stopped.
QT_QPA_PLATFORM=offscreen timeout 3 "$bin" "https://example.invalid/page.html" >/dev/null 2>&1
rc=$?
[ "$rc" -eq 124 ] || fail "with a web address: exit status $rc, expected to keep running"

conf="$XDG_CONFIG_HOME/zamuro/zamuro.conf"
mkdir -p "$(dirname "$conf")"
printf '[window]\nkeyword=SRC\n' >"$conf"
out=$(QT_QPA_PLATFORM=offscreen "$bin" --reset-settings 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "--reset-settings: exit status $rc, expected 0: $out"
echo "$out" | grep -q "forgotten" || fail "--reset-settings: unclear message: $out"
if [ -f "$conf" ] && grep -q keyword "$conf"; then
    fail "--reset-settings: the keyword is still stored"
fi
echo ok
