#!/usr/bin/env bash
# Builds the libFuzzer harnesses (every tests/fuzz/*_fuzz.cpp) in build-asan/,
# the tree tools/sanitize.sh tests, and runs each for SECONDS (default 20),
# as many at once as there are processors, starting from its corpus in
# tests/fuzz/corpus/NAME. New inputs go to build-asan/corpus/NAME, never into
# the repository; an input that breaks a harness is kept in
# build-asan/findings/ and makes this script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
tools/setup.sh
source tools/sanitized_tree.sh
configure_sanitized_tree
harnesses=()
for source in tests/fuzz/*_fuzz.cpp; do
    harnesses+=("$(basename "$source" .cpp)")
done
cmake --build build-asan -j"$(nproc)" --target "${harnesses[@]}"

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p build-asan/findings

# Runs one harness; its log is build-asan/NAME.log, its exit status
# build-asan/NAME.status.
fuzz() {
    local harness=$1 name=${1%_fuzz}
    local work=build-asan/corpus/$name
    mkdir -p "$work"
    local corpus=()
    [ -d "tests/fuzz/corpus/$name" ] && corpus=("tests/fuzz/corpus/$name")
    local status=0
    "build-asan/tests/fuzz/$harness" -max_total_time="$seconds" -max_len=65536 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-asan/findings/$name-" "$work" "${corpus[@]}" \
        >"build-asan/$name.log" 2>&1 || status=$?
    echo "$status" >"build-asan/$name.status"
}

echo "== ${#harnesses[@]} harnesses, ${seconds} s each"
for harness in "${harnesses[@]}"; do
    rm -f "build-asan/${harness%_fuzz}.status"
    # At most one harness per processor: each is a single busy process.
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
        wait -n || true
    done
    fuzz "$harness" &
done
wait
status=0
for harness in "${harnesses[@]}"; do
    name=${harness%_fuzz}
    if [ "$(cat "build-asan/$name.status" 2>/dev/null)" = 0 ]; then
        echo "== $harness"
        grep -E '^stat::(number_of_executed_units|new_units_added)' "build-asan/$name.log" || true
    else
        echo "$harness FAILED; see build-asan/$name.log and build-asan/findings/" >&2
        tail -n 30 "build-asan/$name.log" >&2
        status=1
    fi
done
exit $status
