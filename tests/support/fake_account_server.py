#!/usr/bin/env python3
"""A scripted HTTPS server on 127.0.0.1 standing in for the cloud account and events service.

Usage: fake_account_server.py FOLDER OWNER_TOKEN [--local-account CLIENT_ID]

Makes a test certificate authority and a server certificate for 127.0.0.1 in FOLDER with openssl,
listens on a port the system picks and writes one line on standard output:
    {"port": N, "ca": "FOLDER/ca.pem"}
GET /__owner answers OWNER_TOKEN, so a client can check that what answers is this server.

Standard input takes one JSON command a line and answers each with one JSON line:
    {"op": "reply", "path": "/api/oauth/token", "status": 200, "headers": [["Retry-After", "30"]],
     "body": "...", "delay": 0.0, "drop": false}
                                       queue a reply for the path (any method, query ignored);
                                       with "drop" the connection closes without an answer; a
                                       path written "PATCH /api/..." is that method's only, and
                                       its replies come before those of the plain path
    {"op": "default", "path": ..., ...}   the reply when the queue of the path is empty
    {"op": "log"}                      every request so far
    {"op": "clear"}                    forget the log
    {"op": "reset"}                    forget the log and every reply
A path with neither a queued nor a default reply is answered 404.

With --local-account the server stands in for the service on a developer's machine
(local_account_service.py): a path without a scripted reply gets the built-in answer of its one
account for CLIENT_ID, the authority in FOLDER is kept for later starts while it is valid for
another day, and the server keeps serving once standard input ends, until it is terminated.
Each logged request: method, path, query, headers (pairs in order), body, form (pairs in order),
start and end (seconds, monotonic clock).
"""
import http.server
import json
import os
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

# Imported from the source tree, which a test run leaves as it was.
sys.dont_write_bytecode = True
import test_authority  # noqa: E402
from local_account_service import LocalAccount  # noqa: E402

lock = threading.Lock()
queues = {}
defaults = {}
log = []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    owner = ""
    account = None  # the built-in answers, with --local-account

    def log_message(self, *arguments):
        pass

    def handle_any(self):
        start = time.monotonic()
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        if url.path == "/__owner":
            self.answer({"status": 200, "body": Handler.owner})
            return
        entry = {
            "method": self.command,
            "path": url.path,
            "query": url.query,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body,
            "form": [[k, v] for k, v in urllib.parse.parse_qsl(body, keep_blank_values=True)],
            "start": start,
        }
        with lock:
            reply = None
            for key in (self.command + " " + url.path, url.path):
                queue = queues.get(key)
                reply = queue.pop(0) if queue else defaults.get(key)
                if reply is not None:
                    break
            log.append(entry)
        if reply is None and Handler.account is not None:
            reply = Handler.account.answer(self.command, url.path, url.query, entry["headers"],
                                           entry["form"])
        if reply is None:
            reply = {"status": 404, "body": "{\"error\":\"not_found\"}"}
        if reply.get("delay"):
            time.sleep(float(reply["delay"]))
        if reply.get("drop"):
# No answer at all: the connection ends under the client.
            self.close_connection = True
            with lock:
                entry["end"] = time.monotonic()
            return
        try:
            self.answer(reply)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
        with lock:
            entry["end"] = time.monotonic()

    def answer(self, reply):
        body = reply.get("body", "").encode("utf-8")
        self.send_response(int(reply.get("status", 200)))
        for name, value in reply.get("headers", []):
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    do_GET = handle_any
    do_POST = handle_any
    do_PATCH = handle_any
    do_PUT = handle_any
    do_DELETE = handle_any


def serve_commands():
    for line in sys.stdin:
        if not line.strip():
            continue
        command = json.loads(line)
        with lock:
            op = command.get("op")
            if op == "reply":
                queues.setdefault(command["path"], []).append(command)
                answer = {"ok": True}
            elif op == "default":
                defaults[command["path"]] = command
                answer = {"ok": True}
            elif op == "log":
                answer = {"log": list(log)}
            elif op == "clear":
                log.clear()
                answer = {"ok": True}
            elif op == "reset":
                log.clear()
                queues.clear()
                defaults.clear()
                answer = {"ok": True}
            else:
                answer = {"error": "unknown op"}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


def kept_certificates(folder):
    """The authority and certificate of an earlier start, while the certificate holds for a day."""
    ca, certificate, key = (os.path.join(folder, name) for name in ("ca.pem", "server.pem",
                                                                     "server.key"))
    if not all(os.path.exists(path) for path in (ca, certificate, key)):
        return None
    valid = subprocess.run(["openssl", "x509", "-checkend", "86400", "-noout", "-in", certificate],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (ca, certificate, key) if valid.returncode == 0 else None


def main():
    arguments = sys.argv[1:]
    local = len(arguments) == 4 and arguments[2] == "--local-account"
    if len(arguments) != 2 and not local:
        sys.exit(__doc__)
    folder, Handler.owner = arguments[0], arguments[1]
    os.makedirs(folder, mode=0o700, exist_ok=True)
    made = kept_certificates(folder) if local else None
    ca, certificate, key = made or test_authority.make_certificates(
        folder, "CORVANTA test CA", "127.0.0.1", ["IP:127.0.0.1", "DNS:localhost"])
    if local:
        Handler.account = LocalAccount(folder, arguments[3])
        # SIGTERM keeps its default action and ends the process in the kernel: every change is
        # already on disk, and a Python handler could run just before pause() and leave it waiting.
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
# The handshake happens in each request's thread, so a silent client holds up no other.
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdout.write(json.dumps({"port": server.server_address[1], "ca": ca}) + "\n")
    sys.stdout.flush()
    serve_commands()
    if local:
        while True:
            signal.pause()
    server.shutdown()


if __name__ == "__main__":
    main()
