#!/usr/bin/env bash
# Harvest benchmark: zamuro-cli harvest against wget, aria2c and curl on the
# same files, served by nginx on a free loopback port from a generated site:
# 2,000 files of 8 KiB, and one file of 1 GiB. Prints each tool's wall time,
# its ratio to ours and its peak memory (from /usr/bin/time -v).
#
# Usage: bench/harvest_bench.sh [path/to/zamuro-cli]
#   (default: $ZAMURO_CLI, else build/src/cli/zamuro-cli)
# Needs nginx (nginx-light), wget, aria2, curl and time (tools/setup.sh).
# Everything lives in one temporary folder, removed at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-${ZAMURO_CLI:-$here/../build/src/cli/zamuro-cli}}
small_count=${SMALL_COUNT:-2000}
small_bytes=8192
big_size=${BIG_SIZE:-1G}
limit=${TOOL_TIMEOUT:-900}  # seconds, per tool run
repeat=${REPEAT:-3}         # runs per tool and set; the fastest counts

for tool in nginx wget aria2c curl /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (see tools/setup.sh)" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "zamuro-cli not found at $cli" >&2; exit 2; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/harvest-bench.XXXXXX")
nginx_pid=""
cleanup() {
    if [ -n "$nginx_pid" ] && kill -0 "$nginx_pid" 2>/dev/null; then
        kill -QUIT "$nginx_pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$nginx_pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the site -------------------------------------------------------------
site=$work/site
mkdir -p "$site/small" "$site/big"
head -c $((small_count * small_bytes)) /dev/urandom |
    split -b $small_bytes -d -a 5 --additional-suffix=.gif - "$site/small/f"
{
    echo "<html><body>"
    for f in "$site"/small/*.gif; do echo "<embed src=\"$(basename "$f")\">"; done
    echo "</body></html>"
} >"$site/small/index.html"
# Sparse: nginx sends it without reading a disk, so the clients are measured.
truncate -s "$big_size" "$site/big/big.avi"
echo '<html><embed src="big.avi"></html>' >"$site/big/index.html"

# --- nginx on a free loopback port, as the current user ----------------------
mkdir -p "$work/nginx/logs" "$work/nginx/tmp"
start_nginx() {
    local port=$1
    local user_line=""
    [ "$(id -u)" -eq 0 ] && user_line="user $(id -un) $(id -gn);"
    cat >"$work/nginx/nginx.conf" <<EOF
$user_line
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 100000;
    keepalive_timeout 60s;
    default_type application/octet-stream;
    types { text/html html; }
    client_body_temp_path $work/nginx/tmp/body;
    proxy_temp_path $work/nginx/tmp/proxy;
    fastcgi_temp_path $work/nginx/tmp/fastcgi;
    uwsgi_temp_path $work/nginx/tmp/uwsgi;
    scgi_temp_path $work/nginx/tmp/scgi;
    server {
        listen 127.0.0.1:$port;
        root $site;
    }
}
EOF
    nginx -p "$work/nginx" -e "$work/nginx/logs/error.log" -c "$work/nginx/nginx.conf" 2>/dev/null
}
port=""
for _ in $(seq 20); do
    candidate=$((20000 + RANDOM % 40000))
    if start_nginx "$candidate"; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "could not start nginx" >&2; exit 1; }
for _ in $(seq 100); do [ -s "$work/nginx/nginx.pid" ] && break; sleep 0.05; done
nginx_pid=$(cat "$work/nginx/nginx.pid")
base=http://127.0.0.1:$port
curl -sf -o /dev/null "$base/small/index.html" || { echo "nginx does not answer" >&2; exit 1; }

for f in "$site"/small/*.gif; do echo "$base/small/$(basename "$f")"; done >"$work/small.list"
echo "$base/big/big.avi" >"$work/big.list"

# --- the runs -----------------------------------------------------------------
# run NAME SET COMMAND...: runs COMMAND in an empty folder, records wall time
# (seconds) and peak resident memory (KiB), then checks what arrived. Dirty
# pages of earlier runs are written out first, so that no run pays for another.
declare -A wall rss
run() {
    local name=$1 set=$2
    shift 2
    local out=$work/out-$name-$set
    rm -rf "$out" && mkdir -p "$out"
    sync
    (cd "$out" && timeout "$limit" /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt") || {
        echo "$name ($set) failed:" >&2
        tail -5 "$work/err.txt" >&2
        exit 1
    }
    local elapsed seconds kib
    elapsed=$(sed -n 's/.*Elapsed (wall clock) time.*: //p' "$work/time.txt")
    seconds=$(echo "$elapsed" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f", s }')
    kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    verify "$name" "$set" "$out"
    rm -rf "$out"
    if [ -z "${wall[$name-$set]:-}" ] || awk -v a="$seconds" -v b="${wall[$name-$set]}" 'BEGIN { exit !(a < b) }'; then
        wall[$name-$set]=$seconds
    fi
    if [ -z "${rss[$name-$set]:-}" ] || [ "$kib" -gt "${rss[$name-$set]}" ]; then
        rss[$name-$set]=$kib
    fi
}
verify() {
    local name=$1 set=$2 out=$3
    if [ "$set" = small ]; then
        local n
        n=$(find "$out" -name '*.gif' -size ${small_bytes}c | wc -l)
        [ "$n" -eq "$small_count" ] || { echo "$name: $n of $small_count small files" >&2; exit 1; }
        cmp -s "$out/f00000.gif" "$site/small/f00000.gif" || { echo "$name: bytes differ" >&2; exit 1; }
    else
        cmp -s "$out/big.avi" "$site/big/big.avi" || { echo "$name: big file differs" >&2; exit 1; }
    fi
}

for set in small big; do
    for _ in $(seq "$repeat"); do
        run zamuro "$set" "$cli" harvest --quiet --dir . "$base/$set/index.html"
        run wget "$set" wget -q -nd -i "$work/$set.list"
        run aria2c "$set" aria2c -q -j8 -i "$work/$set.list"
        run curl "$set" curl -s -Z --remote-name-all $(cat "$work/$set.list")
    done
done

# --- the figures ----------------------------------------------------------------
report() {
    local set=$1 title=$2
    echo "$title"
    printf '  %-8s %10s %12s %12s\n' tool "wall (s)" "vs zamuro" "peak RSS"
    for tool in zamuro wget aria2c curl; do
        printf '  %-8s %10s %11sx %9s MiB\n' "$tool" "${wall[$tool-$set]}" \
            "$(awk -v a="${wall[$tool-$set]}" -v b="${wall[zamuro-$set]}" 'BEGIN { printf "%.2f", a / b }')" \
            "$(awk -v k="${rss[$tool-$set]}" 'BEGIN { printf "%.1f", k / 1024 }')"
    done
}
echo "zamuro-cli harvest benchmark, nginx on 127.0.0.1:$port"
echo "(fastest of $repeat runs, highest peak memory; vs zamuro: the tool's wall time"
echo " divided by ours, above 1 means we are faster)"
report small "$small_count files of $small_bytes bytes:"
report big "one file of $big_size:"
echo "Goals:"
awk -v z="${wall[zamuro-small]}" -v w="${wall[wget-small]}" 'BEGIN {
    printf "  small files no slower than wget: %s (%.3f s vs %.3f s)\n", (z <= w ? "met" : "MISSED"), z, w }'
awk -v z="${wall[zamuro-big]}" -v c="${wall[curl-big]}" 'BEGIN {
    printf "  big file at least 0.9x curl throughput: %s (%.2fx)\n", (c / z >= 0.9 ? "met" : "MISSED"), c / z }'
awk -v k="${rss[zamuro-big]}" 'BEGIN {
    printf "  big file peak memory at most 64 MiB: %s (%.1f MiB)\n", (k <= 65536 ? "met" : "MISSED"), k / 1024 }'
