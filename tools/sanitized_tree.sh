# Sourced by tools/sanitize.sh and tools/fuzz.sh: configures build-asan/, one
# clang tree for both, so the instrumented library is built once for the
# tests and the fuzzers alike.
#
# - AddressSanitizer and UndefinedBehaviorSanitizer in every object, and the
#   libFuzzer harnesses of tests/fuzz (libFuzzer comes with clang only).
# - zamuro-render is left out: it is mostly Chromium's browser process, which
#   leaves its memory to the system at exit as it is built to, and
#   LeakSanitizer would report that. The code that runs it and reads its
#   report is tested here all the same; its own tests skip without it.
# - -O1 -g1: half the compile time of -O2 -g, line numbers in every report,
#   and still the optimisation level the sanitizers are made for.
configure_sanitized_tree() {
    # A tree configured with another compiler is started afresh: CMake
    # cannot change the compiler of a configured tree.
    if [ -f build-asan/CMakeCache.txt ] &&
        ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-asan/CMakeCache.txt; then
        rm -rf build-asan
    fi
    CXX=clang++ CC=clang cmake -S . -B build-asan -G Ninja -DZAMURO_WERROR=ON \
        -DZAMURO_SANITIZE=ON -DZAMURO_BUILD_FUZZERS=ON \
        -DZAMURO_BUILD_BENCH=OFF -DZAMURO_BUILD_RENDER=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
}
