#!/usr/bin/env python3
"""--limit-rate: how closely each tool keeps to a download rate.

Serves generated files on a free 127.0.0.1 port and fetches them with
`zamuro-cli harvest --page --limit-rate`, `curl --limit-rate` (several files
with -Z, all at once) and `wget --limit-rate`, each at the same rate: one
large file, then several files. While a tool runs, the bytes it has read
(rchar in /proc/PID/io, what its reads took in, sockets included) are
sampled every 10 ms. Printed for each: the wall time, the average rate and
the most any 2 s window took from one second after the first bytes on, as a
ratio to the rate (1.10 is the goal: no window more than 10% over).

Usage: bench/rate_bench.py [path/to/zamuro-cli]  (RATE_KIB, default 1024;
FILES, default 6; REPEAT, default 1)
"""

import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1] if len(sys.argv) > 1 else os.environ.get(
    "ZAMURO_CLI", os.path.join(HERE, "..", "build", "src", "cli", "zamuro-cli"))
RATE = int(os.environ.get("RATE_KIB", "1024")) * 1024
FILES = int(os.environ.get("FILES", "6"))
REPEAT = int(os.environ.get("REPEAT", "1"))
SECONDS = 6  # each case takes about this long at the rate


def serve(root):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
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


def read_bytes(pid):
    try:
        with open("/proc/%d/io" % pid) as f:
            for line in f:
                if line.startswith("rchar:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def measure(command, cwd):
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    samples = []
    while process.poll() is None:
        value = read_bytes(process.pid)
        if value is not None:
            samples.append((time.monotonic(), value))
        time.sleep(0.01)
    wall = time.monotonic() - start
    if process.returncode != 0:
        return wall, None, None
    base = samples[0][1] if samples else 0
    # The first bytes: past what starting the program reads.
    first = next((t for t, v in samples if v - base > 64 * 1024), None)
    worst = 0.0
    if first is not None:
        for i, (t, v) in enumerate(samples):
            if t < first + 1.0:
                continue
            end = next(((u, w) for u, w in samples[i:] if u >= t + 2.0), None)
            if end is None:
                break
            worst = max(worst, (end[1] - v) / (end[0] - t) / RATE)
    total = samples[-1][1] - base if samples else 0
    return wall, total / wall, worst if first is not None else None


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
                "curl": ["curl", "-s", "-Z", "--limit-rate", rate] +
                        [a for u in urls for a in ("-o", os.path.basename(u), u)],
                "wget": ["wget", "-q", "--limit-rate", rate] + urls,
            }
            for tool, command in tools.items():
                for _ in range(REPEAT):
                    out = os.path.join(work, "out-%s-%s" % (case, tool))
                    shutil.rmtree(out, ignore_errors=True)
                    os.makedirs(out)
                    wall, average, worst = measure(command, out)
                    if average is None:
                        print("%-8s %-7s %8.2f   failed" % (case, tool, wall))
                        continue
                    print("%-8s %-7s %8.2f %10.2f %7s" % (
                        case, tool, wall, average / RATE,
                        "-" if worst is None else "%.2f" % worst))
        server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
