#!/usr/bin/env python3
"""A far server on loopback: serves the files under ROOT over HTTP/1.1 with
keep-alive, answering each request only after DELAY milliseconds (the round
trip to a server a few hundred kilometres away). Many requests wait at once,
as they would on the wire. Prints the port it listens on, then serves until
killed.

Usage: bench/delay_server.py ROOT [DELAY_MS]
"""
import asyncio
import mimetypes
import os
import sys

ROOT = os.path.realpath(sys.argv[1])
DELAY = (int(sys.argv[2]) if len(sys.argv) > 2 else 30) / 1000.0


def answer(status, body, content_type="text/plain"):
    head = (
        f"HTTP/1.1 {status}\r\n"
        f"Content-Length: {len(body)}\r\n"
        f"Content-Type: {content_type}\r\n"
        "Connection: keep-alive\r\n\r\n"
    )
    return head.encode("ascii") + body


def read(target):
    path = target.split("?", 1)[0]
    full = os.path.realpath(os.path.join(ROOT, path.lstrip("/")))
    # Never outside ROOT, whatever the request says.
    if not full.startswith(ROOT + os.sep) or not os.path.isfile(full):
        return answer("404 Not Found", b"not found")
    with open(full, "rb") as f:
        body = f.read()
    kind = mimetypes.guess_type(full)[0] or "application/octet-stream"
    return answer("200 OK", body, kind)


async def serve(reader, writer):
    try:
        while True:
            line = await reader.readline()
            if not line:
                break
            parts = line.decode("latin-1").split()
            while True:  # the headers; no request here has a body
                header = await reader.readline()
                if header in (b"\r\n", b"\n", b""):
                    break
            await asyncio.sleep(DELAY)
            if len(parts) < 2 or parts[0] not in ("GET", "HEAD"):
                writer.write(answer("405 Method Not Allowed", b""))
            else:
                writer.write(read(parts[1]))
            await writer.drain()
    except (ConnectionError, asyncio.IncompleteReadError):
        pass
    finally:
        writer.close()


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", 0, backlog=256)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
