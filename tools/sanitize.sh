#!/usr/bin/env bash
# Builds the test suite once more with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs it. A sanitizer report
# ends the test that met it with an error, so it fails this script.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
# zamuro-render is left out: it is mostly Chromium's browser process, which
# leaves its memory to the system at exit as it is built to, and LeakSanitizer
# would report that. The code that runs it and reads its report is tested
# here all the same; its own tests skip without it.
# -O1 -g1: half the compile time of -O2 -g, line numbers in every report,
# and still the optimisation level the sanitizers are made for.
cmake -S . -B build-asan -G Ninja -DZAMURO_WERROR=ON -DZAMURO_SANITIZE=ON \
    -DZAMURO_BUILD_BENCH=OFF -DZAMURO_BUILD_RENDER=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build build-asan -j"$(nproc)"
# LeakSanitizer stays on, the window tests included: Qt on the offscreen
# platform reports no leak of its own, so nothing needs suppressing.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
# The format check and the install layout do not change with the build.
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -E '^(format|install_layout)$'
