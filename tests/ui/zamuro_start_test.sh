#!/bin/sh
# The window program started where it cannot show its window, or with an
# argument: a clear message and an exit status, never Qt's abort.
bin=$1
fail() { echo "$1"; exit 1; }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" 2>&1)
rc=$?
[ "$rc" -eq 1 ] || fail "without a display: exit status $rc, expected 1: $out"
echo "$out" | grep -q "no display" || fail "without a display: unclear message: $out"
echo "$out" | grep -q "zamuro-cli" || fail "without a display: zamuro-cli not named: $out"

out=$(QT_QPA_PLATFORM=offscreen "$bin" http://example.invalid/ 2>&1)
rc=$?
[ "$rc" -eq 2 ] || fail "with an argument: exit status $rc, expected 2: $out"
echo "$out" | grep -q "takes no arguments" || fail "with an argument: unclear message: $out"
echo ok
