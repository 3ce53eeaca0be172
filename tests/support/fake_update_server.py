#!/usr/bin/env python3
"""A fake update service for the tests: two HTTPS manifest servers on 127.0.0.1 and installer
routes on the first. Usage: fake_update_server.py CERT KEY FOLDER

The ports are taken at bind time (port 0) and written as one line "PORT1 PORT2 TOKEN" to standard
output; /whoami answers TOKEN so that a test knows the server it reached is its own. Every
request is appended to FOLDER/requests.jsonl as {"port", "method", "path", "headers"}.

Manifests: GET /print/windows/latest.json answers FOLDER/manifest-<1|2>.json (503 when missing),
after the seconds in FOLDER/manifest-<1|2>.delay when that file exists.
Installers: GET /dl/<name> serves FOLDER/<name> with these query options:
  status=N         answer status N with no body
  chunked=1        chunked transfer, no Content-Length
  trickle=B,MS     B bytes every MS milliseconds
  truncate=N       announce the whole length, send N bytes and close
  stall=N          send N bytes, then nothing until the client goes
  announce=N       announce N bytes whatever the file holds
  endless=1        no length, bytes until the client goes
  redirect=K       K redirects (each to https) before the file
  redirect_http=1  one redirect to an http address
"""
import http.server
import json
import os
import secrets
import ssl
import sys
import threading
import time
import urllib.parse

CERT, KEY, FOLDER = sys.argv[1:4]
TOKEN = secrets.token_hex(16)
LOG_LOCK = threading.Lock()


def log(port, handler):
    entry = {"port": port, "method": handler.command, "path": handler.path,
             "headers": {k.lower(): v for k, v in handler.headers.items()}}
    with LOG_LOCK, open(os.path.join(FOLDER, "requests.jsonl"), "a") as out:
        out.write(json.dumps(entry) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        port = self.server.server_address[1]
        log(port, self)
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        try:
            if url.path == "/whoami":
                self.answer(200, TOKEN.encode(), "text/plain")
            elif url.path == "/print/windows/latest.json":
                self.manifest(self.server.index)
            elif url.path.startswith("/dl/"):
                self.installer(url.path[4:], query)
            else:
                self.answer(404, b"", "text/plain")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def answer(self, status, body, media_type, extra=None):
        self.send_response(status)
        self.send_header("Content-Type", media_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def manifest(self, index):
        path = os.path.join(FOLDER, "manifest-%d.json" % index)
        delay = os.path.join(FOLDER, "manifest-%d.delay" % index)
        if os.path.exists(delay):
            with open(delay) as seconds:
                time.sleep(float(seconds.read()))
        if not os.path.exists(path):
            self.answer(503, b"", "text/plain")
            return
        with open(path, "rb") as source:
            self.answer(200, source.read(), "application/json")

    def installer(self, name, query):
        base = "https://127.0.0.1:%d/dl/%s" % (self.server.server_address[1], name)
        if "redirect" in query and int(query["redirect"]) > 0:
            rest = dict(query, redirect=str(int(query["redirect"]) - 1))
            self.answer(302, b"", "text/plain",
                        {"Location": base + "?" + urllib.parse.urlencode(rest)})
            return
        if "redirect_http" in query:
            self.answer(302, b"", "text/plain",
                        {"Location": base.replace("https:", "http:", 1)})
            return
        if "status" in query:
            self.answer(int(query["status"]), b"", "text/plain")
            self.close_connection = True
            return
        if "endless" in query:
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            block = b"\0" * 65536
            while True:
                self.wfile.write(block)
        with open(os.path.join(FOLDER, name), "rb") as source:
            body = source.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if "chunked" in query:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", query.get("announce", str(len(body))))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if "truncate" in query:
            self.wfile.write(body[:int(query["truncate"])])
            return
        if "stall" in query:
            self.wfile.write(body[:int(query["stall"])])
            self.wfile.flush()
            while True:
                time.sleep(1)
                self.wfile.write(b"")
        step, pause = len(body) or 1, 0.0
        if "trickle" in query:
            count, millis = query["trickle"].split(",")
            step, pause = int(count), int(millis) / 1000
        for at in range(0, len(body), step):
            piece = body[at:at + step]
            if "chunked" in query:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            else:
                self.wfile.write(piece)
            self.wfile.flush()
            if pause:
                time.sleep(pause)
        if "chunked" in query:
            self.wfile.write(b"0\r\n\r\n")


def serve(index):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.index = index
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    ports = [serve(1), serve(2)]
    print("%d %d %s" % (ports[0], ports[1], TOKEN), flush=True)
    # Ends with its standard input, so a test that dies takes its server with it.
    sys.stdin.read()


main()
