#!/usr/bin/env bash
# Stream benchmark: one HLS stream of 60 one-second segments (test pattern
# and tone made by ffmpeg) from a far server that answers each request after
# 30 ms (bench/delay_server.py), fetched and joined into one MP4 by
# zamuro-cli harvest, by `ffmpeg -i URL -c copy` and by
# `yt-dlp --concurrent-fragments 6`. Prints each tool's wall time, its ratio
# to ours and its peak memory (from /usr/bin/time -v).
#
# The big set: a stream of about 1 GiB (60 segments of MPEG-2 video at a
# high rate), for peak memory.
#
# SETS="far big" chooses the sets; FAR_DELAY_MS the delay; REPEAT the runs
# per tool (the fastest counts).
# Usage: bench/stream_bench.sh [path/to/zamuro-cli]
# Needs ffmpeg, yt-dlp, python3 and time (tools/setup.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-${ZAMURO_CLI:-$here/../build/src/cli/zamuro-cli}}
delay=${FAR_DELAY_MS:-30}
repeat=${REPEAT:-3}
sets=${SETS:-far big}
for tool in ffmpeg yt-dlp python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (see tools/setup.sh)" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "zamuro-cli not found at $cli" >&2; exit 2; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/stream-bench.XXXXXX")
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# make_stream NAME VIDEO_OPTIONS...: 60 segments of one second under $work/NAME.
make_stream() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    (cd "$work/$name" && ffmpeg -nostdin -v error -y \
        -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 \
        "$@" -c:a aac -b:a 128k -g 25 \
        -f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename 's_%03d.ts' s.m3u8)
}

# run TOOL OUT: one timed run; prints "seconds peak_kib".
run() {
    local tool=$1 out=$2 url=$3
    rm -rf "$out" && mkdir -p "$out"
    local cmd
    case $tool in
        zamuro) cmd=("$cli" harvest -q --dir "$out" "$url") ;;
        ffmpeg) cmd=(ffmpeg -nostdin -v error -y -i "$url" -c copy "$out/s.mp4") ;;
        yt-dlp) cmd=(yt-dlp -q --no-progress --concurrent-fragments 6 -o "$out/s.%(ext)s" "$url") ;;
    esac
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -v -o "$work/time.txt" "${cmd[@]}" >/dev/null 2>"$work/err.txt" ||
        { echo "$tool failed: $(tail -3 "$work/err.txt")" >&2; echo "nan 0"; return; }
    end=$(date +%s.%N)
    local peak
    peak=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.txt")
    echo "$(echo "$end - $start" | bc -l) $peak"
}

bench_set() {
    local name=$1
    python3 "$here/delay_server.py" "$work/$name" "$delay" >"$work/port" &
    server_pid=$!
    while [ ! -s "$work/port" ]; do sleep 0.05; done
    local url="http://127.0.0.1:$(cat "$work/port")/s.m3u8"
    local size
    size=$(du -sb "$work/$name" | cut -f1)
    echo "set $name: $(ls "$work/$name" | grep -c '\.ts$') segments, $((size / 1048576)) MiB, ${delay} ms per answer"
    local ours=""
    for tool in zamuro ffmpeg yt-dlp; do
        local best="" best_peak=0
        for _ in $(seq "$repeat"); do
            read -r t peak < <(run "$tool" "$work/out-$tool" "$url")
            if [ "$t" != nan ] && { [ -z "$best" ] || (($(echo "$t < $best" | bc -l))); }; then
                best=$t
                best_peak=$peak
            fi
        done
        [ "$tool" = zamuro ] && ours=$best
        local ratio="-"
        [ -n "$best" ] && [ -n "$ours" ] && ratio=$(printf '%.2f' "$(echo "$ours / $best" | bc -l)")
        printf '  %-8s %8.3f s  ours/theirs %5s  peak %6d MiB\n' "$tool" "${best:-0}" "$ratio" \
            $((best_peak / 1024))
    done
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
}

for set in $sets; do
    case $set in
        far) make_stream far -c:v libx264 -preset ultrafast -b:v 1M ;;
        big) make_stream big -c:v mpeg2video -b:v 140M -minrate 140M -maxrate 140M -bufsize 20M ;;
        *) echo "unknown set: $set" >&2; exit 2 ;;
    esac
    bench_set "$set"
done
