#!/usr/bin/env bash
# Builds the libFuzzer harnesses (every tests/fuzz/*_fuzz.cpp) with clang into
# build-fuzz/ and runs each for SECONDS (default 20), starting from its corpus
# in tests/fuzz/corpus/NAME. New inputs go to build-fuzz/corpus/NAME, never
# into the repository; an input that breaks a harness is kept in
# build-fuzz/findings/ and makes this script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
tools/setup.sh
# -O1 -g1 as in the sanitizer build: quicker to build, and reports keep
# their line numbers.
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DZAMURO_BUILD_FUZZERS=ON -DZAMURO_BUILD_GUI=OFF -DZAMURO_BUILD_BENCH=OFF \
    -DBUILD_TESTING=OFF >/dev/null
harnesses=()
for source in tests/fuzz/*_fuzz.cpp; do
    harnesses+=("$(basename "$source" .cpp)")
done
cmake --build build-fuzz -j"$(nproc)" --target "${harnesses[@]}"

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p build-fuzz/findings
status=0
for harness in "${harnesses[@]}"; do
    name=${harness%_fuzz}
    work=build-fuzz/corpus/$name
    mkdir -p "$work"
    corpus=()
    [ -d "tests/fuzz/corpus/$name" ] && corpus=("tests/fuzz/corpus/$name")
    echo "== $harness: ${seconds} s"
    if ! "build-fuzz/tests/fuzz/$harness" -max_total_time="$seconds" -max_len=65536 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/findings/$name-" "$work" "${corpus[@]}" \
        >"build-fuzz/$name.log" 2>&1; then
        echo "$harness FAILED; see build-fuzz/$name.log and build-fuzz/findings/" >&2
        tail -n 30 "build-fuzz/$name.log" >&2
        status=1
    else
        grep -E '^stat::(number_of_executed_units|new_units_added)' "build-fuzz/$name.log" || true
    fi
done
exit $status
