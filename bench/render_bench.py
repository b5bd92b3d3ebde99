#!/usr/bin/env python3
"""Time and peak memory of zamuro-render on the script-built test pages.

Serves tests/data/rendered on 127.0.0.1 (with the pictures and the JSON the
pages ask for), renders each page in turn and prints, per page, the wall time,
the peak resident memory of the renderer alone and of the renderer with the
engine's helper processes (summed over the process group, sampled every
50 ms), and how many pictures and media files the report names.

usage: bench/render_bench.py build/src/render/zamuro-render [PAGE...]
As root, Chromium's sandbox needs QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox.
"""
import http.server
import json
import os
import re
import subprocess
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "..", "tests", "data", "rendered")
GIF = bytes.fromhex("4749463839610300020" "0f00000ff0000000000"
                    "21f90400000000002c00000000030002000002028" "45f003b")
KEPT = re.compile(r"\.(jpe?g|png|gif|webp|avif|svg|mp4|webm|mp3|ogg)$", re.I)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path.startswith("/pics/"):
            return self.send(GIF, "image/gif")
        if url.path == "/media/clip.mp4":
            return self.send(bytes(4096), "video/mp4")
        if url.path == "/api/pictures.json":
            items = [{"url": "/pics/json/j%02d.png" % i} for i in range(1, 11)]
            return self.send(json.dumps({"items": items}).encode(), "application/json")
        if url.path == "/api/feed":
            page = int(urllib.parse.parse_qs(url.query).get("page", ["1"])[0])
            items = ["%d-%d.jpg" % (page, i) for i in range(1, 11)] if page <= 5 else []
            return self.send(json.dumps(items).encode(), "application/json")
        if url.path == "/api/ping":
            return self.send(b"pong", "text/plain")
        name = os.path.basename(url.path)
        path = os.path.join(PAGES, name)
        if name.endswith(".html") and os.path.isfile(path):
            with open(path, "rb") as f:
                return self.send(f.read(), "text/html")
        self.send_error(404)


def group_rss_kib(pgid):
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[2]) != pgid:
                continue
            with open("/proc/%s/status" % pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except (OSError, IndexError, ValueError):
            pass
    return total


def main():
    renderer = sys.argv[1]
    pages = sys.argv[2:] or ["inline", "fetch", "observer", "infinite", "backgrounds", "plain"]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    print("%-12s %8s %12s %14s %6s" % ("page", "wall_s", "main_MiB", "all_procs_MiB", "files"))
    for page in pages:
        start = time.monotonic()
        proc = subprocess.Popen(
            ["/usr/bin/time", "-f", "%M", renderer, "--render-time", "30",
             "http://127.0.0.1:%d/%s.html" % (port, page)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        peak = 0
        out = []
        reader = threading.Thread(target=lambda: out.append(proc.stdout.read()))
        reader.start()
        while proc.poll() is None:
            peak = max(peak, group_rss_kib(proc.pid))
            time.sleep(0.05)
        reader.join()
        wall = time.monotonic() - start
        err = proc.stderr.read().decode(errors="replace").strip().splitlines()
        main_kib = int(err[-1]) if err and err[-1].isdigit() else 0
        files = set()
        for line in out[0].decode().splitlines():
            entry = json.loads(line)
            if entry["kind"] in ("resource", "background", "picture"):
                if KEPT.search(urllib.parse.urlparse(entry["url"]).path):
                    files.add(entry["url"])
        print("%-12s %8.2f %12.1f %14.1f %6d" % (page, wall, main_kib / 1024, peak / 1024,
                                                 len(files)))
    server.shutdown()


if __name__ == "__main__":
    main()
