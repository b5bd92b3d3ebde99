#!/usr/bin/env python3
"""--limit-rate: how closely each tool keeps to a download rate.

Serves generated files on a free 127.0.0.1 port and fetches them with
`zamuro-cli harvest --page --limit-rate`, `curl --limit-rate` (several files
with -Z, all at once) and `wget --limit-rate`, each at the same rate: one
large file, then several files. Each tool runs under strace, which times
every read it makes (its sockets; what starting the program reads comes
before the first 64 KiB and is left out). Printed for each: the wall time,
the average rate and the most any 2 s window took from one second after the
first bytes on, both as ratios to the rate (1.10 is the goal: no window
more than 10% over; "-" when the run is too short for a window). A run that
did not store every byte says so.

Usage: bench/rate_bench.py [path/to/zamuro-cli]  (RATE_KIB, default 1024;
FILES, default 6; REPEAT, default 1)
"""

import bisect
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get(
    "ZAMURO_CLI", os.path.join(HERE, "..", "build", "src", "cli", "zamuro-cli")))
RATE = int(os.environ.get("RATE_KIB", "1024")) * 1024
FILES = int(os.environ.get("FILES", "6"))
REPEAT = int(os.environ.get("REPEAT", "1"))
SECONDS = 6  # each case takes about this long at the rate


PIECE = 16 * 1024


def serve(root):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            path = os.path.join(root, self.path.lstrip("/"))
            if not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Content-Type",
                             "text/html" if path.endswith(".html") else "image/jpeg")
            self.end_headers()
            for i in range(0, len(body), PIECE):
                piece = body[i:i + PIECE]
                self.wfile.write(piece)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def make_site(root, name, count, size):
    folder = os.path.join(root, name)
    os.makedirs(folder)
    links = []
    for i in range(count):
        file_name = "f%d.jpg" % i
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(os.urandom(size))
        links.append(file_name)
    with open(os.path.join(folder, "page.html"), "w") as f:
        f.write("<html><body>%s</body></html>" %
                "".join('<a href="%s">%s</a>' % (l, l) for l in links))
    return links


SYSCALL = re.compile(r"^\d+\s+(\d+\.\d+)\s+(?:(?:read|recvfrom|recvmsg)\(|<\.\.\. "
                     r"(?:read|recvfrom|recvmsg) resumed>).*\) = (\d+)$")


def measure(command, cwd, expected):
    log = os.path.join(cwd, "..", os.path.basename(cwd) + ".strace")
    start = time.monotonic()
    result = subprocess.run(["strace", "-f", "-qq", "-ttt", "-e",
                             "trace=read,recvfrom,recvmsg", "-o", log] + command,
                            cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, check=False)
    wall = time.monotonic() - start
    stored = sum(os.path.getsize(os.path.join(cwd, f)) for f in os.listdir(cwd))
    if result.returncode != 0 or stored != expected:
        return wall, None, None
    reads = []
    with open(log, errors="replace") as f:
        for line in f:
            match = SYSCALL.match(line.rstrip("\n"))
            if match and int(match.group(2)) > 0:
                reads.append((float(match.group(1)), int(match.group(2))))
    reads.sort()
    times = [t for t, _ in reads]
    before = [0]
    for _, n in reads:
        before.append(before[-1] + n)
    # The first bytes: past what starting the program reads.
    first = times[bisect.bisect_right(before, 64 * 1024) - 1]
    worst = None
    t = first + 1.0
    while t + 2.0 <= times[-1]:
        took = before[bisect.bisect_left(times, t + 2.0)] - before[bisect.bisect_left(times, t)]
        worst = max(worst or 0.0, took / 2.0 / RATE)
        t += 0.01
    return wall, (before[-1] - before[bisect.bisect_left(times, first)]) / (times[-1] - first) / RATE, worst


def main():
    if not os.access(CLI, os.X_OK):
        sys.exit("no zamuro-cli at %s" % CLI)
    work = tempfile.mkdtemp(prefix="zamuro-rate-")
    try:
        root = os.path.join(work, "site")
        os.makedirs(root)
        cases = {
            "one": make_site(root, "one", 1, SECONDS * RATE),
            "several": make_site(root, "several", FILES, SECONDS * RATE // FILES),
        }
        sizes = {"one": SECONDS * RATE, "several": FILES * (SECONDS * RATE // FILES)}
        server = serve(root)
        base = "http://127.0.0.1:%d" % server.server_address[1]
        rate = "%dk" % (RATE // 1024)
        print("rate %s/s; max2s = the most a 2 s window took / the rate" % rate)
        print("%-8s %-7s %8s %10s %7s" % ("case", "tool", "wall s", "avg/rate", "max2s"))
        for case, files in cases.items():
            urls = ["%s/%s/%s" % (base, case, f) for f in files]
            tools = {
                "zamuro": [CLI, "harvest", "--page", "--quiet", "--limit-rate", rate,
                           "--dir", ".", "%s/%s/page.html" % (base, case)],
                "curl": ["curl", "-sf"] + (["-Z"] if len(urls) > 1 else []) +
                        ["--limit-rate", rate] +
                        [a for u in urls for a in ("-o", os.path.basename(u), u)],
                "wget": ["wget", "-q", "--limit-rate", rate] + urls,
            }
            for tool, command in tools.items():
                for _ in range(REPEAT):
                    out = os.path.join(work, "out-%s-%s" % (case, tool))
                    shutil.rmtree(out, ignore_errors=True)
                    os.makedirs(out)
                    wall, average, worst = measure(command, out, sizes[case])
                    if average is None:
                        print("%-8s %-7s %8.2f   failed" % (case, tool, wall))
                        continue
                    print("%-8s %-7s %8.2f %10.2f %7s" % (
                        case, tool, wall, average,
                        "-" if worst is None else "%.2f" % worst))
        server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
