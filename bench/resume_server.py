#!/usr/bin/env python3
"""A loopback server for the resume benchmark: serves FILE as /big.avi (with
an ETag, honouring Range and If-Range unless told not to) and a page naming
it as /index.html, and counts the body bytes it sends (GET /stats).

Usage: bench/resume_server.py FILE MODE
  MODE normal: every request is answered in full or in part as asked;
       drop:   the first transfer of the file breaks at 600 MiB;
       ignore: as drop, but Range is ignored: the whole file is always sent.
Prints the port it listens on, then serves until killed.
"""
import http.server
import os
import socketserver
import sys
import threading

FILE = sys.argv[1]
MODE = sys.argv[2] if len(sys.argv) > 2 else "normal"
SIZE = os.path.getsize(FILE)
ETAG = '"zamuro-bench-1"'
DROP_AT = 600 << 20
lock = threading.Lock()
state = {"sent": 0, "file_requests": 0}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, data):
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path == "/stats":
            self.send_response(200)
            self.send_body(str(state["sent"]).encode())
            return
        if self.path == "/index.html":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_body(b'<html><embed src="big.avi"></html>')
            return
        with lock:
            state["file_requests"] += 1
            first = state["file_requests"] == 1
        start = 0
        rng = self.headers.get("Range")
        if MODE != "ignore" and rng and rng.startswith("bytes=") and \
                self.headers.get("If-Range") in (None, ETAG):
            start = int(rng[6:].split("-")[0])
        if start > 0:
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{SIZE - 1}/{SIZE}")
        else:
            self.send_response(200)
        self.send_header("ETag", ETAG)
        self.send_header("Content-Length", str(SIZE - start))
        self.end_headers()
        self.wfile.flush()
        count = SIZE - start
        if MODE in ("drop", "ignore") and first:
            count = DROP_AT
        with open(FILE, "rb") as f:
            offset = start
            left = count
            while left > 0:
                try:
                    n = os.sendfile(self.connection.fileno(), f.fileno(), offset, min(left, 1 << 20))
                except OSError:
                    break
                if n == 0:
                    break
                with lock:
                    state["sent"] += n
                offset += n
                left -= n
        if MODE in ("drop", "ignore") and first:
            self.close_connection = True
            self.connection.close()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
