#!/usr/bin/env python3
"""Loopback HTTP(S) server the data-source tests script per request.

GET /d/<token>[/anything]?n=&status=&fail=&cc=&exp=&lm=&gzip=&deflate=&delay=&silent=&stall=&lie=
  answers n bytes (byte i = (i + seed) & 255, seed = sum of the token's bytes),
  counting requests per token. GET /count/<token> tells the count.
GET /f/<token>/<path>: the file <root>/<token>/<path> (--root ROOT), counted
  per token like /d/; without the file, the status written in <path>.status,
  else 404.
Prints "PORT <n>" once listening on 127.0.0.1; --tls CERT KEY serves HTTPS.
Stops by itself after --lifetime seconds (default 600)."""
import gzip
import ssl
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
import os
from urllib.parse import parse_qs, unquote, urlsplit

counts = {}
root = None
lock = threading.Lock()
BLOCK = bytes(range(256)) * 4096  # 1 MiB


last_pattern = {}


def pattern(size, token):
    # Large bodies (the benchmark's) are kept for the next request.
    key = (size, token)
    if key in last_pattern:
        return last_pattern[key]
    seed = sum(token.encode()) & 255
    base = BLOCK[seed:] + BLOCK[:seed]
    out = bytearray()
    while len(out) + len(base) <= size:
        out += base
    out += base[: size - len(out)]
    out = bytes(out)
    if size >= 1 << 20:
        last_pattern.clear()
        last_pattern[key] = out
    return out


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, data, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def serve_file(self, token, rel):
        with lock:
            counts[token] = counts.get(token, 0) + 1
        base = os.path.realpath(os.path.join(root, token))
        path = os.path.realpath(os.path.join(base, rel))
        if not path.startswith(base + os.sep):
            return self.reply(404, b"outside the root")
        if os.path.isfile(path):
            with open(path, "rb") as f:
                return self.reply(200, f.read())
        if os.path.isfile(path + ".status"):
            with open(path + ".status") as f:
                return self.reply(int(f.read().strip()), b"error page")
        return self.reply(404, b"no such file")

    def do_GET(self):
        url = urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        q = {k: v[-1] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        if len(parts) >= 2 and parts[0] == "count":
            with lock:
                return self.reply(200, str(counts.get(parts[1], 0)).encode())
        if len(parts) >= 3 and parts[0] == "f" and root:
            return self.serve_file(parts[1], unquote(url.path).strip("/").split("/", 2)[2])
        if len(parts) < 2 or parts[0] != "d":
            return self.reply(404, b"no such path")
        token = parts[1]
        with lock:
            counts[token] = counts.get(token, 0) + 1
            seen = counts[token]
        if "delay" in q:
            time.sleep(int(q["delay"]) / 1000.0)
        if "silent" in q:  # accepts, then never answers
            time.sleep(float(q["silent"]))
            self.close_connection = True
            return
        status = int(q.get("status", "200"))
        if "fail" in q and seen <= int(q["fail"]):
            status = 500
        data = pattern(int(q.get("n", "100")), token) if status == 200 else b"error page"
        headers = []
        for key, name in (("cc", "Cache-Control"), ("exp", "Expires"), ("lm", "Last-Modified")):
            if key in q:
                headers.append((name, q[key]))
        if status == 401:
            headers.append(("WWW-Authenticate", 'Basic realm="test"'))
        if q.get("gzip"):
            data = gzip.compress(data)
            headers.append(("Content-Encoding", "gzip"))
        if q.get("deflate"):
            data = zlib.compress(data)
            headers.append(("Content-Encoding", "deflate"))
        length = len(data) + int(q.get("lie", "0"))
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(length))
        self.end_headers()
        if "stall" in q:
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            time.sleep(float(q["stall"]))
            self.close_connection = True
            return
        self.wfile.write(data[:length] if length < len(data) else data)
        if length != len(data):
            self.close_connection = True


def main():
    args = sys.argv[1:]
    lifetime = 600.0
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if "--tls" in args:
        i = args.index("--tls")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args[i + 1], args[i + 2])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    if "--root" in args:
        global root
        root = args[args.index("--root") + 1]
    if "--lifetime" in args:
        lifetime = float(args[args.index("--lifetime") + 1])
    threading.Timer(lifetime, server.shutdown).start()
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
