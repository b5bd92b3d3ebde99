#!/usr/bin/env bash
# Harvest benchmark: zamuro-cli harvest against wget, aria2c and curl on the
# same files, served by nginx on a free loopback port from a generated site:
# 2,000 files of 8 KiB, and one file of 1 GiB; and a far server (a local
# server that answers each request after 30 ms, bench/delay_server.py) with
# 200 files of 8 KiB. Prints each tool's wall time, its ratio to ours and its
# peak memory (from /usr/bin/time -v).
#
# The window set (on with SETS containing "window", needs xvfb-run and the
# built build/bench/window_bench): the 2,000 small files through the main
# window into a folder that already holds 10,000 files, beside zamuro-cli
# into the same kind of folder, with the longest stall of the window's event
# loop.
#
# The wide set: 32 files of 64 MiB fetched all at once (-j 32), for memory.
#
# The h2far set: the far server's 200 files through a second nginx speaking
# HTTP/2 over TLS in front of it (a certificate made for the run, trusted by
# every tool through its CA option), so each answer still takes the far
# delay: ours at its defaults against curl -Z --http2 at its defaults (50 at
# once) and at 6, wget and aria2c, all handed the list.
#
# The peers are handed the list of file addresses; zamuro-cli fetches and
# reads the page first. On the far server that page costs one more answer
# delay, so the far set also times curl doing the same job: the page with
# one curl, then the files (curl-pN+page; it is still handed the list, and
# reads nothing).
#
# SETS="far h2far small big wide window" chooses the sets; FAR_DELAY_MS the far server's delay;
# TOOLS="zamuro zamuro-j1 curl-p8" the tools (zamuro-jN: ours with -j N;
# zamuro-sN, h2far only: ours with --streams N).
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

far_count=${FAR_COUNT:-200}
far_delay=${FAR_DELAY_MS:-30}
wide_count=32
wide_size=${WIDE_SIZE:-64M}
sets=${SETS:-far h2far small big wide window}
window_bench=${WINDOW_BENCH:-$here/../build/bench/window_bench}

for tool in nginx wget aria2c curl python3 openssl /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (see tools/setup.sh)" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "zamuro-cli not found at $cli" >&2; exit 2; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/harvest-bench.XXXXXX")
nginx_pid=""
h2_pid=""
far_pid=""
cleanup() {
    if [ -n "$far_pid" ]; then kill "$far_pid" 2>/dev/null || true; fi
    if [ -n "$h2_pid" ] && kill -0 "$h2_pid" 2>/dev/null; then
        kill -QUIT "$h2_pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$h2_pid" 2>/dev/null || break; sleep 0.1; done
    fi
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
mkdir -p "$site/small" "$site/big" "$site/far" "$site/wide"
head -c $((small_count * small_bytes)) /dev/urandom |
    split -b $small_bytes -d -a 5 --additional-suffix=.gif - "$site/small/f"
{
    echo "<html><body>"
    for f in "$site"/small/*.gif; do echo "<embed src=\"$(basename "$f")\">"; done
    echo "</body></html>"
} >"$site/small/index.html"
head -c $((far_count * small_bytes)) /dev/urandom |
    split -b $small_bytes -d -a 5 --additional-suffix=.gif - "$site/far/f"
{
    echo "<html><body>"
    for f in "$site"/far/*.gif; do echo "<embed src=\"$(basename "$f")\">"; done
    echo "</body></html>"
} >"$site/far/index.html"
# Sparse: nginx sends it without reading a disk, so the clients are measured.
truncate -s "$big_size" "$site/big/big.avi"
echo '<html><embed src="big.avi"></html>' >"$site/big/index.html"
# Many large files at once: memory must stay bounded by the transfers.
for i in $(seq -w 1 $wide_count); do truncate -s "$wide_size" "$site/wide/w$i.avi"; done
for f in "$site"/wide/*.avi; do echo "<embed src=\"$(basename "$f")\">"; done >"$site/wide/index.html"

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
for f in "$site"/wide/*.avi; do echo "$base/wide/$(basename "$f")"; done >"$work/wide.list"

# --- the far server -------------------------------------------------------------
python3 "$here/delay_server.py" "$site" "$far_delay" >"$work/far.port" &
far_pid=$!
for _ in $(seq 100); do [ -s "$work/far.port" ] && break; sleep 0.05; done
far_base=http://127.0.0.1:$(cat "$work/far.port")
curl -sf -o /dev/null "$far_base/far/index.html" || { echo "the far server does not answer" >&2; exit 1; }
for f in "$site"/far/*.gif; do echo "$far_base/far/$(basename "$f")"; done >"$work/far.list"

# --- the far server behind nginx speaking HTTP/2 over TLS ------------------------
mkdir -p "$work/h2/logs" "$work/h2/tmp"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/h2/key.pem" -out "$work/h2/cert.pem" 2>/dev/null
start_h2() {
    local port=$1
    local user_line=""
    [ "$(id -u)" -eq 0 ] && user_line="user $(id -un) $(id -gn);"
    cat >"$work/h2/nginx.conf" <<EOF
$user_line
worker_processes 2;
pid $work/h2/nginx.pid;
error_log $work/h2/logs/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    keepalive_requests 100000;
    client_body_temp_path $work/h2/tmp/body;
    proxy_temp_path $work/h2/tmp/proxy;
    fastcgi_temp_path $work/h2/tmp/fastcgi;
    uwsgi_temp_path $work/h2/tmp/uwsgi;
    scgi_temp_path $work/h2/tmp/scgi;
    upstream far { server 127.0.0.1:$(cat "$work/far.port"); keepalive 256; }
    server {
        listen 127.0.0.1:$port ssl http2;
        ssl_certificate $work/h2/cert.pem;
        ssl_certificate_key $work/h2/key.pem;
        location / {
            proxy_pass http://far;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
        }
    }
}
EOF
    nginx -p "$work/h2" -e "$work/h2/logs/error.log" -c "$work/h2/nginx.conf" 2>/dev/null
}
case " $sets " in *" h2far "*)
    h2_port=""
    for _ in $(seq 20); do
        candidate=$((20000 + RANDOM % 40000))
        if start_h2 "$candidate"; then h2_port=$candidate; break; fi
    done
    [ -n "$h2_port" ] || { echo "could not start nginx for HTTP/2" >&2; exit 1; }
    for _ in $(seq 100); do [ -s "$work/h2/nginx.pid" ] && break; sleep 0.05; done
    h2_pid=$(cat "$work/h2/nginx.pid")
    h2_base=https://127.0.0.1:$h2_port
    ca=$work/h2/cert.pem
    [ "$(curl -s --cacert "$ca" --http2 -o /dev/null -w '%{http_version}' "$h2_base/far/index.html")" = 2 ] ||
        { echo "nginx does not answer over HTTP/2" >&2; exit 1; }
    for f in "$site"/far/*.gif; do echo "$h2_base/far/$(basename "$f")"; done >"$work/h2far.list" ;;
esac

# --- the runs -----------------------------------------------------------------
# run NAME SET COMMAND...: runs COMMAND in an empty folder, records wall time
# (seconds) and peak resident memory (KiB), then checks what arrived. Dirty
# pages of earlier runs are written out first, so that no run pays for another.
declare -A wall rss runs
run() {
    local name=$1 set=$2
    shift 2
    local out=$work/out-$name-$set
    rm -rf "$out" && mkdir -p "$out"
    sync
    # Wall time from the shell's own clock in microseconds: time(1) reports
    # hundredths, too coarse for runs of a tenth of a second. Its wrapping
    # costs every tool the same.
    local start=$EPOCHREALTIME
    (cd "$out" && timeout "$limit" /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt") || {
        echo "$name ($set) failed:" >&2
        tail -5 "$work/err.txt" >&2
        exit 1
    }
    local end=$EPOCHREALTIME
    local seconds kib
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    verify "$name" "$set" "$out"
    rm -rf "$out"
    runs[$name-$set]="${runs[$name-$set]:-}$seconds "
    if [ -z "${wall[$name-$set]:-}" ] || awk -v a="$seconds" -v b="${wall[$name-$set]}" 'BEGIN { exit !(a < b) }'; then
        wall[$name-$set]=$seconds
    fi
    if [ -z "${rss[$name-$set]:-}" ] || [ "$kib" -gt "${rss[$name-$set]}" ]; then
        rss[$name-$set]=$kib
    fi
}
verify() {
    local name=$1 set=$2 out=$3
    if [ "$set" = small ] || [ "$set" = far ] || [ "$set" = h2far ]; then
        local n count=$small_count from=$set
        [ "$set" = far ] && count=$far_count
        [ "$set" = h2far ] && count=$far_count && from=far
        n=$(find "$out" -name '*.gif' -size ${small_bytes}c | wc -l)
        [ "$n" -eq "$count" ] || { echo "$name: $n of $count $set files" >&2; exit 1; }
        cmp -s "$out/f00000.gif" "$site/$from/f00000.gif" || { echo "$name: bytes differ" >&2; exit 1; }
    elif [ "$set" = wide ]; then
        local n
        n=$(find "$out" -name '*.avi' | wc -l)
        [ "$n" -eq "$wide_count" ] || { echo "$name: $n of $wide_count large files" >&2; exit 1; }
        cmp -s "$out/w01.avi" "$site/wide/w01.avi" || { echo "$name: large file differs" >&2; exit 1; }
    else
        cmp -s "$out/big.avi" "$site/big/big.avi" || { echo "$name: big file differs" >&2; exit 1; }
    fi
}

# The tools of each set: the small files and the far server also against the
# same number of connections (curl's --parallel-max, our -j).
tools_of() {
    if [ -n "${TOOLS:-}" ]; then echo "$TOOLS"; return; fi
    case $1 in
        far) echo zamuro zamuro-j8 wget aria2c curl-p6 curl-p8 curl-p6+page curl-p8+page ;;
        h2far) echo zamuro wget aria2c curl curl-p6 curl+page ;;
        small) echo zamuro zamuro-j8 wget aria2c curl curl-p6 curl-p8 ;;
        big) echo zamuro wget aria2c curl ;;
        wide) echo zamuro-j32 curl-p32 ;;
    esac
}
# Over HTTP/2 with the run's certificate: every tool trusts it, curl asks
# for HTTP/2 (its default over TLS too).
run_h2_tool() {
    local tool=$1 set=h2far
    case $tool in
        zamuro) run "$tool" "$set" "$cli" harvest --quiet --ca-file "$ca" --dir . "$h2_base/far/index.html" ;;
        zamuro-j*) run "$tool" "$set" "$cli" harvest --quiet --ca-file "$ca" -j "${tool#zamuro-j}" --dir . "$h2_base/far/index.html" ;;
        zamuro-s*) run "$tool" "$set" "$cli" harvest --quiet --ca-file "$ca" --streams "${tool#zamuro-s}" --dir . "$h2_base/far/index.html" ;;
        wget) run "$tool" "$set" wget -q -nd --ca-certificate="$ca" -i "$work/h2far.list" ;;
        aria2c) run "$tool" "$set" aria2c -q -j8 -x8 --ca-certificate="$ca" -i "$work/h2far.list" ;;
        curl) run "$tool" "$set" curl -s -Z --http2 --cacert "$ca" --remote-name-all $(cat "$work/h2far.list") ;;
        curl+page)
            run "$tool" "$set" sh -c 'curl -sf --http2 --cacert "$0" -o /dev/null "$1" && shift && exec curl -s -Z --http2 --cacert "$0" --remote-name-all "$@"' \
                "$ca" "$h2_base/far/index.html" $(cat "$work/h2far.list") ;;
        curl-p*) run "$tool" "$set" curl -s -Z --http2 --cacert "$ca" --parallel-max "${tool#curl-p}" --remote-name-all $(cat "$work/h2far.list") ;;
    esac
}
run_tool() {
    local tool=$1 set=$2 page_base=$base
    [ "$set" = h2far ] && { run_h2_tool "$tool"; return; }
    [ "$set" = far ] && page_base=$far_base
    case $tool in
        zamuro) run "$tool" "$set" "$cli" harvest --quiet --dir . "$page_base/$set/index.html" ;;
        zamuro-j*) run "$tool" "$set" "$cli" harvest --quiet -j "${tool#zamuro-j}" --dir . "$page_base/$set/index.html" ;;
        wget) run "$tool" "$set" wget -q -nd -i "$work/$set.list" ;;
        aria2c) run "$tool" "$set" aria2c -q -j8 -x8 -i "$work/$set.list" ;;
        curl) run "$tool" "$set" curl -s -Z --remote-name-all $(cat "$work/$set.list") ;;
        curl-p*+page)
            local n=${tool#curl-p}
            n=${n%+page}
            run "$tool" "$set" sh -c 'curl -sf -o /dev/null "$1" && shift && exec curl -s -Z --parallel-max "$0" --remote-name-all "$@"' \
                "$n" "$page_base/$set/index.html" $(cat "$work/$set.list") ;;
        curl-p*) run "$tool" "$set" curl -s -Z --parallel-max "${tool#curl-p}" --remote-name-all $(cat "$work/$set.list") ;;
    esac
}
for set in $sets; do
    [ "$set" = window ] && continue
    for _ in $(seq "$repeat"); do
        for tool in $(tools_of "$set"); do
            run_tool "$tool" "$set"
        done
    done
done

# --- system calls on the folder, per file ------------------------------------------
# Each tool once under strace (-y names each descriptor's file): the calls
# that name the download folder or a file in it, divided by the files.
declare -A per_file
count_syscalls() {
    local name=$1
    shift
    local out=$work/out-strace-$name
    rm -rf "$out" && mkdir -p "$out"
    (cd "$out" && strace -f -y -qq -o "$work/strace-$name.txt" \
        -e trace=%file,%desc "$@" >/dev/null 2>&1)
    local calls
    # A call another thread interrupted shows on two lines: the second
    # ("<... resumed>") is the same call.
    calls=$(grep -F "$out" "$work/strace-$name.txt" | grep -c -v -F 'resumed>' || true)
    per_file[$name]=$(awk -v c="$calls" -v n="$small_count" 'BEGIN { printf "%.2f", c / n }')
    # The calls of one file, for the record.
    grep -F "f01000.gif" "$work/strace-$name.txt" | grep -v -F 'resumed>' |
        sed 's/^[0-9]* *//' >"$work/calls-$name.txt" || true
    rm -rf "$out"
}
case " $sets " in *" small "*)
    if command -v strace >/dev/null; then
        count_syscalls zamuro "$cli" harvest --quiet --dir . "$base/small/index.html"
        count_syscalls curl-p8 curl -s -Z --parallel-max 8 --remote-name-all $(cat "$work/small.list")
    fi ;;
esac

# --- the window ------------------------------------------------------------------
# A folder of 10,000 files, then the small files on top of them.
prefill() {
    rm -rf "$1" && mkdir -p "$1"
    (cd "$1" && seq -f 'old%05g.jpg' 10000 | xargs touch)
}
window_runs() {
    command -v xvfb-run >/dev/null || { echo "missing: xvfb-run (xvfb)" >&2; exit 2; }
    [ -x "$window_bench" ] || { echo "window_bench not found at $window_bench" >&2; exit 2; }
    local out=$work/out-window best="" stall="" cli_best=""
    for _ in $(seq "$repeat"); do
        prefill "$out"
        sync
        local line
        line=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$window_bench" "$base/small/index.html" "$out" 2>/dev/null | tail -1)
        local seconds=${line#seconds=}
        seconds=${seconds%% *}
        local ms=${line#*longest_stall_ms=}
        ms=${ms%% *}
        local listed=${line#*listed=}
        listed=${listed%% *}
        [ "$listed" -eq $((10000 + small_count)) ] || { echo "window lists $listed files" >&2; exit 1; }
        verify window small "$out"
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
        if [ -z "$stall" ] || [ "$ms" -gt "$stall" ]; then stall=$ms; fi
        prefill "$out"
        sync
        local start end
        start=$(date +%s.%N)
        "$cli" harvest --quiet --dir "$out" "$base/small/index.html" >/dev/null
        end=$(date +%s.%N)
        seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
        verify window-cli small "$out"
        if [ -z "$cli_best" ] || awk -v a="$seconds" -v b="$cli_best" 'BEGIN { exit !(a < b) }'; then cli_best=$seconds; fi
    done
    rm -rf "$out"
    wall[window-window]=$best
    wall[cli-window]=$cli_best
    window_stall=$stall
}
case " $sets " in *" window "*) window_runs ;; esac

# --- the figures ----------------------------------------------------------------
report() {
    local set=$1 title=$2
    echo "$title"
    printf '  %-13s %10s %12s %12s\n' tool "wall (s)" "vs zamuro" "peak RSS"
    [ -n "${wall[zamuro-$set]:-}" ] || wall[zamuro-$set]=${wall[$(tools_of "$set" | cut -d' ' -f1)-$set]}
    for tool in $(tools_of "$set"); do
        printf '  %-13s %10s %11sx %9s MiB\n' "$tool" "${wall[$tool-$set]}" \
            "$(awk -v a="${wall[$tool-$set]}" -v b="${wall[zamuro-$set]}" 'BEGIN { printf "%.2f", a / b }')" \
            "$(awk -v k="${rss[$tool-$set]}" 'BEGIN { printf "%.1f", k / 1024 }')"
    done
}
# goal TEXT OURS PEER: met when ours is no slower than the peer.
goal() {
    [ -n "$2" ] && [ -n "$3" ] || return 0  # a tool of the pair was not run
    awk -v t="$1" -v z="$2" -v p="$3" 'BEGIN {
        printf "  %s: %s (%.3f s vs %.3f s)\n", t, (z <= p ? "met" : "MISSED"), z, p }'
}
echo "zamuro-cli harvest benchmark, nginx on 127.0.0.1:$port, far server ${far_delay} ms"
echo "(fastest of $repeat runs, highest peak memory; vs zamuro: the tool's wall time"
echo " divided by ours, above 1 means we are faster)"
for set in $sets; do
    case $set in
        far) report far "$far_count files of $small_bytes bytes from a server ${far_delay} ms away:" ;;
        h2far) report h2far "$far_count files of $small_bytes bytes, HTTP/2 over TLS, ${far_delay} ms away:" ;;
        small) report small "$small_count files of $small_bytes bytes:" ;;
        big) report big "one file of $big_size:" ;;
        wide) report wide "$wide_count files of $wide_size, all at once:" ;;
        window)
            echo "$small_count files of $small_bytes bytes into a folder of 10,000 files:"
            printf '  window %.3f s, zamuro-cli %.3f s (%.2fx), longest event-loop stall %s ms\n' \
                "${wall[window-window]}" "${wall[cli-window]}" \
                "$(awk -v w="${wall[window-window]}" -v c="${wall[cli-window]}" 'BEGIN { print w / c }')" \
                "$window_stall" ;;
    esac
done
echo "Goals:"
case " $sets " in *" far "*)
    goal "far server, default -j 6 no slower than curl -Z --parallel-max 6 (handed the list)" \
        "${wall[zamuro-far]:-}" "${wall[curl-p6-far]:-}"
    goal "far server, -j 8 no slower than curl -Z --parallel-max 8 (handed the list)" \
        "${wall[zamuro-j8-far]:-}" "${wall[curl-p8-far]:-}"
    goal "far server, same job (page, then files), -j 6 no slower than curl --parallel-max 6" \
        "${wall[zamuro-far]:-}" "${wall[curl-p6+page-far]:-}"
    goal "far server, same job (page, then files), -j 8 no slower than curl --parallel-max 8" \
        "${wall[zamuro-j8-far]:-}" "${wall[curl-p8+page-far]:-}" ;;
esac
case " $sets " in *" h2far "*)
    goal "HTTP/2 far server, defaults no slower than curl -Z --http2 at its defaults (handed the list)" \
        "${wall[zamuro-h2far]:-}" "${wall[curl-h2far]:-}"
    goal "HTTP/2 far server, same job (page, then files), no slower than curl at its defaults" \
        "${wall[zamuro-h2far]:-}" "${wall[curl+page-h2far]:-}" ;;
esac
case " $sets " in *" small "*)
    # Run by run (each run times every tool once, one after the other).
    echo "  small files, each run: zamuro / curl -Z --parallel-max 8:"
    read -r -a ours <<<"${runs[zamuro-small]:-}"
    read -r -a theirs <<<"${runs[curl-p8-small]:-}"
    for i in "${!ours[@]}"; do
        awk -v run=$((i + 1)) -v a="${ours[$i]}" -v b="${theirs[$i]:-0}" 'BEGIN {
            if (b > 0) printf "    run %d: %.3f s vs %.3f s = %.2fx\n", run, a, b, a / b }'
    done
    if [ -n "${per_file[zamuro]:-}" ]; then
        echo "  file-system calls per file (strace, calls naming the folder): zamuro ${per_file[zamuro]}, curl -Z ${per_file[curl-p8]}"
        echo "  one file's calls (ours):"
        sed 's/^/    /' "$work/calls-zamuro.txt"
        awk -v z="${per_file[zamuro]}" 'BEGIN {
            printf "  at most 6 file-system calls per new file: %s (%.2f)\n", (z <= 6 ? "met" : "MISSED"), z }'
    fi
    goal "small files no slower than wget" "${wall[zamuro-small]:-}" "${wall[wget-small]:-}"
    goal "small files no slower than curl -Z --parallel-max 8" "${wall[zamuro-small]:-}" "${wall[curl-p8-small]:-}" ;;
esac
case " $sets " in *" wide "*)
awk -v k="${rss[zamuro-j32-wide]}" 'BEGIN {
    printf "  32 large files at once, peak memory at most 64 MiB: %s (%.1f MiB)\n", (k <= 65536 ? "met" : "MISSED"), k / 1024 }' ;;
esac
case " $sets " in *" window "*)
    awk -v w="${wall[window-window]}" -v c="${wall[cli-window]}" 'BEGIN {
        printf "  window at most 2x the command line: %s (%.2fx)\n", (w <= 2 * c ? "met" : "MISSED"), w / c }'
    awk -v m="$window_stall" 'BEGIN {
        printf "  no event-loop stall over 50 ms: %s (%d ms)\n", (m <= 50 ? "met" : "MISSED"), m }' ;;
esac
case " $sets " in *" big "*)
awk -v z="${wall[zamuro-big]}" -v c="${wall[curl-big]}" 'BEGIN {
    printf "  big file at least 0.9x curl throughput: %s (%.2fx)\n", (c / z >= 0.9 ? "met" : "MISSED"), c / z }'
awk -v k="${rss[zamuro-big]}" 'BEGIN {
    printf "  big file peak memory at most 64 MiB: %s (%.1f MiB)\n", (k <= 65536 ? "met" : "MISSED"), k / 1024 }' ;;
esac
