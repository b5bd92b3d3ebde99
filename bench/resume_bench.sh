#!/usr/bin/env bash
# Resume benchmark: the bytes a server sends for one 1 GiB file when
#   - the server breaks the transfer at 600 MiB (ours tries again from there);
#   - zamuro-cli is killed (SIGKILL) at 600 MiB and run again into the folder;
#   - the server ignores Range (the file must still end right).
# Served by bench/resume_server.py on a free loopback port; the file is sparse.
# Usage: bench/resume_bench.sh [path/to/zamuro-cli]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-${ZAMURO_CLI:-$here/../build/src/cli/zamuro-cli}}
size=${BIG_SIZE:-1G}
work=$(mktemp -d "${TMPDIR:-/tmp}/resume-bench.XXXXXX")
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
truncate -s "$size" "$work/big.avi"
mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }

serve() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    python3 "$here/resume_server.py" "$work/big.avi" "$1" >"$work/port" &
    server_pid=$!
    for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
    base=http://127.0.0.1:$(cat "$work/port")
}
sent() { curl -s "$base/stats"; }
check() { cmp -s "$work/out/big.avi" "$work/big.avi" || { echo "$1: the file differs" >&2; exit 1; }; }

rm -rf "$work/out" && mkdir -p "$work/out"
serve drop
"$cli" harvest --quiet --dir "$work/out" "$base/index.html" >/dev/null
check drop
echo "server breaks the transfer at 600 MiB: $(mib "$(sent)") sent in all"

rm -rf "$work/out" && mkdir -p "$work/out"
serve normal
"$cli" harvest --quiet --dir "$work/out" "$base/index.html" >/dev/null &
pid=$!
while [ "$(sent)" -lt $((600 << 20)) ]; do sleep 0.01; done
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
before=$(sent)
"$cli" harvest --quiet --dir "$work/out" "$base/index.html" >/dev/null
check killed
echo "killed at $(mib "$before"), run again: $(mib $(( $(sent) - before ))) more sent"

rm -rf "$work/out" && mkdir -p "$work/out"
serve ignore
"$cli" harvest --quiet --dir "$work/out" "$base/index.html" >/dev/null
check ignore
echo "server ignoring Range, breaking at 600 MiB: $(mib "$(sent)") sent in all, file right"
