#!/usr/bin/env bash
# Builds the test suite once more, with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer, into build-asan/ and runs it. A sanitizer report
# ends the test that met it with an error, so it fails this script.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
source tools/sanitized_tree.sh
configure_sanitized_tree
cmake --build build-asan -j"$(nproc)"
# LeakSanitizer stays on, the window tests included: Qt on the offscreen
# platform reports no leak of its own, so nothing needs suppressing.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
# The format check and the install layout do not change with the build.
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -E '^(format|install_layout)$'
