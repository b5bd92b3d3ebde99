#!/usr/bin/env bash
# Picker live benchmark: nginx on a free loopback port serves a page of
# N pictures (800x600 JPEG); build/bench/picker_live_bench previews it in the
# picker under xvfb-run while pinging the event loop every 10 ms. Prints the
# longest stall of each run and the peak memory; goals: every run at most
# 50 ms, and at most 400 MB with the large page.
# Usage: bench/picker_live_bench.sh   (COUNTS="2000 10000", RUNS=5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${PICKER_LIVE_BENCH:-$here/../build/bench/picker_live_bench}
counts=${COUNTS:-2000 10000}
runs=${RUNS:-5}
for tool in nginx xvfb-run; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (see tools/setup.sh)" >&2; exit 2; }
done
[ -x "$bench" ] || { echo "picker_live_bench not found at $bench" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/picker-live.XXXXXX")
cleanup() {
    if [ -s "$work/nginx/nginx.pid" ]; then
        kill -QUIT "$(cat "$work/nginx/nginx.pid")" 2>/dev/null || true
        sleep 0.3
    fi
    rm -rf "$work"
}
trap cleanup EXIT

for n in $counts; do "$bench" --make "$work/site/p$n" "$n"; done
# The pictures just made (and a program just built) reach the disk before the
# runs: their writing back would otherwise stall the runs' page faults.
sync
mkdir -p "$work/nginx/logs" "$work/nginx/tmp"
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user $(id -un) $(id -gn);"
port=""
for _ in $(seq 20); do
    candidate=$((20000 + RANDOM % 40000))
    cat >"$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    keepalive_requests 100000;
    default_type application/octet-stream;
    types { text/html html; image/jpeg jpg; }
    client_body_temp_path $work/nginx/tmp/body;
    proxy_temp_path $work/nginx/tmp/proxy;
    fastcgi_temp_path $work/nginx/tmp/fastcgi;
    uwsgi_temp_path $work/nginx/tmp/uwsgi;
    scgi_temp_path $work/nginx/tmp/scgi;
    server { listen 127.0.0.1:$candidate; root $work/site; }
}
CONF
    if nginx -p "$work/nginx" -e "$work/nginx/logs/error.log" -c "$work/nginx/nginx.conf" 2>/dev/null; then
        port=$candidate
        break
    fi
done
[ -n "$port" ] || { echo "could not start nginx" >&2; exit 1; }
for _ in $(seq 100); do [ -s "$work/nginx/nginx.pid" ] && break; sleep 0.05; done

status=0
for n in $counts; do
    echo "page of $n pictures:"
    worst=0
    peak=0
    for r in $(seq "$runs"); do
        line=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "http://127.0.0.1:$port/p$n/index.html" 2>/dev/null | tail -1)
        echo "  run $r: $line"
        ms=${line#*longest_stall_ms=}
        ms=${ms%% *}
        mb=${line#*peak_rss_MB=}
        [ "$ms" -gt "$worst" ] && worst=$ms
        [ "${mb%.*}" -gt "$peak" ] && peak=${mb%.*}
    done
    echo "  longest stall of all runs: $worst ms (goal 50), peak memory $peak MB"
    [ "$worst" -le 50 ] || status=1
    if [ "$n" -ge 10000 ] && [ "$peak" -gt 400 ]; then status=1; fi
done
exit $status
