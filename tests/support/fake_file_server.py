#!/usr/bin/env python3
"""An HTTPS file host for sheet downloads, listening on port 443 of several addresses at once.

Usage: fake_file_server.py FOLDER LOG NAMES ADDRESSES PROXY

NAMES and ADDRESSES are comma-separated; the certificate, issued by a test authority written to
FOLDER/ca.pem, names every host in NAMES. PROXY (address:port) is a plain listener that only logs
who connects to it. Each request is logged to LOG as one JSON line: the address it reached, the
path and the Authorization header. Prints "ready" once every listener is bound; any failure to bind
ends the server with an error.

Paths: /sheet.pdf (a small PDF), /size/N (N bytes), /stream/N (N bytes, no length declared), /declared/N (declares N bytes, sends fewer),
/redirect/URL (302 to the URL), /empty (200 without a body), /missing (404), /pages/N (a PDF of N
pages of 100 x 150 mm), /sheet.png (a small PNG picture), /slow/SECONDS/NAME (the same picture after
SECONDS) and /files/NAME (the file NAME, letters and digits only, of FOLDER/files).
"""
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time
import struct
import zlib

# Imported from the source tree, which a test run leaves as it was.
sys.dont_write_bytecode = True
import test_authority  # noqa: E402

log_lock = threading.Lock()


def small_png():
    """A 40 x 40 red picture of 300 dpi."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + b"\xff\x00\x00" * 40 for _ in range(40))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 40, 40, 8, 2, 0, 0, 0)) +
            chunk(b"pHYs", struct.pack(">IIB", 11811, 11811, 1)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def pages_pdf(count):
    """A PDF of `count` pages of 100 x 150 mm, each with a filled square."""
    content = b"0 0 1 rg 20 20 100 100 re f"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" +
               b" ".join(b"%d 0 R" % (4 + page) for page in range(count)) +
               b"] /Count %d >>" % count,
               b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
    objects += [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 283.46 425.2] /Contents 3 0 R >>"
                for _ in range(count)]
    body = b"%PDF-1.4\n"
    offsets = []
    for number, item in enumerate(objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % number + item + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    body += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return body


def write_log(path, entry):
    with log_lock, open(path, "a") as out:
        out.write(json.dumps(entry) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_path = ""
    files = ""

    def log_message(self, *arguments):
        pass

    def head(self, status, length, extra=()):
        self.send_response(status)
        self.send_header("Content-Length", str(length))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()

    def do_GET(self):
        write_log(Handler.log_path, {"address": self.connection.getsockname()[0],
                                     "path": self.path,
                                     "authorization": self.headers.get("Authorization")})
        path = self.path
        if path == "/sheet.pdf":
            body = b"%PDF-1.4\n%sheet\n"
            self.head(200, len(body), [("Content-Type", "application/pdf")])
            self.wfile.write(body)
        elif path == "/sheet.png" or path.startswith("/slow/"):
            if path.startswith("/slow/"):
                time.sleep(float(path.split("/")[2]))
            body = small_png()
            self.head(200, len(body), [("Content-Type", "image/png")])
            self.wfile.write(body)
        elif path.startswith("/pages/"):
            body = pages_pdf(int(path[len("/pages/"):]))
            self.head(200, len(body), [("Content-Type", "application/pdf")])
            self.wfile.write(body)
        elif path.startswith("/size/"):
            size = int(path[len("/size/"):])
            self.head(200, size)
            chunk = b"\0" * 65536
            while size > 0:
                self.wfile.write(chunk[:min(size, len(chunk))])
                size -= min(size, len(chunk))
        elif path.startswith("/stream/"):
            # No length declared: the body ends when the connection closes.
            size = int(path[len("/stream/"):])
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            chunk = b"\0" * 65536
            while size > 0:
                self.wfile.write(chunk[:min(size, len(chunk))])
                size -= min(size, len(chunk))
        elif path.startswith("/declared/"):
            self.head(200, int(path[len("/declared/"):]))
            self.wfile.write(b"%PDF")
            self.wfile.flush()
            time.sleep(30)
            self.close_connection = True
        elif path.startswith("/redirect/"):
            self.head(302, 0, [("Location", path[len("/redirect/"):])])
        elif path == "/empty":
            self.head(200, 0)
        elif path.startswith("/files/") and path[len("/files/"):].isalnum():
            # A test's own file, read when asked for.
            try:
                with open(os.path.join(Handler.files, path[len("/files/"):]), "rb") as source:
                    body = source.read()
            except FileNotFoundError:
                self.head(404, 0)
                return
            self.head(200, len(body))
            self.wfile.write(body)
        else:
            self.head(404, 0)


def serve_https(address, context):
    family = socket.AF_INET6 if ":" in address else socket.AF_INET

    class Server(http.server.ThreadingHTTPServer):
        address_family = family
        daemon_threads = True

        def handle_error(self, request, client_address):
            pass  # a client that stops reading mid-body is expected

    server = Server((address, 443), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()


def serve_proxy(address, port, log_path):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((address, port))
    listener.listen(16)

    def accept():
        while True:
            connection, _ = listener.accept()
            write_log(log_path, {"address": address, "path": "proxy", "authorization": None})
            connection.close()

    threading.Thread(target=accept, daemon=True).start()


def main():
    folder, log_path, names, addresses, proxy = sys.argv[1:6]
    Handler.log_path = log_path
    Handler.files = os.path.join(folder, "files")
    host_names = names.split(",")
    _, certificate, key = test_authority.make_certificates(
        folder, "CORVANTA file test CA", host_names[0], ["DNS:" + n for n in host_names])
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    for address in addresses.split(","):
        serve_https(address, context)
    proxy_address, proxy_port = proxy.rsplit(":", 1)
    serve_proxy(proxy_address, int(proxy_port), log_path)
    print("ready", flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
