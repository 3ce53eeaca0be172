#!/usr/bin/env python3
"""The test host's --serve PORT through the real test host: the built front end over HTTP and
POST /ipc answering exactly as a line on standard input does.

usage: test_host_serve_test.py <corvanta-test-host>
"""
import http.client
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

REQUESTS = [
    {"cmd": "select_preset", "args": {}},
    {"cmd": "no_such_command", "args": {}},
    {"cmd": "update_status"},
]

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def request(port, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    connection.request(method, path, body=body, headers=headers or {})
    response = connection.getresponse()
    answer = (response.status, response.getheader("Content-Type"), response.read())
    connection.close()
    return answer


def refused_from_header(port, headers):
    """Sends a request header announcing a large body and none of the body: the status line of
    the answer, or None when the server waits for the body instead."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as raw:
        lines = [f"POST /ipc HTTP/1.1", *headers, "Content-Length: 50000000", "", ""]
        raw.sendall("\r\n".join(lines).encode())
        try:
            return raw.recv(4096).split(b"\r\n", 1)[0].decode()
        except socket.timeout:
            return None


def served_after_idle_clients(port, idle_seconds):
    """Fills every connection slot with clients that send nothing, then tries GET / until it is
    answered: the seconds it took, or None."""
    idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(64)]
    started = time.monotonic()
    try:
        while time.monotonic() - started < idle_seconds:
            try:
                status, _, _ = request(port, "GET", "/")
                if status == 200:
                    return time.monotonic() - started
            except (OSError, http.client.HTTPException):
                pass
            time.sleep(0.5)
        return None
    finally:
        for client in idle:
            client.close()


def main():
    test_host = sys.argv[1]
    temp = tempfile.mkdtemp(prefix="test-host-serve-")
    env = dict(os.environ, HOME=temp, XDG_DATA_HOME=os.path.join(temp, "data"))
    # No start-up update check, so that update_status answers the same in both hosts.
    for data in ("lines", "served"):
        os.makedirs(os.path.join(temp, data))
        with open(os.path.join(temp, data, "update-preferences.json"), "w") as out:
            out.write('{"automatic":false}')
    try:
        lines = "".join(json.dumps(r) + "\n" for r in REQUESTS)
        expected = subprocess.run([test_host, "--data-dir", os.path.join(temp, "lines")],
                                  input=lines, capture_output=True, text=True, env=env,
                                  timeout=60).stdout.splitlines()

        port = free_port()
        host = subprocess.Popen([test_host, "--data-dir", os.path.join(temp, "served"), "--serve",
                                 str(port)], stdin=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, env=env)
        try:
            announced = host.stderr.readline().decode()
            check(announced.strip() == f"serving http://127.0.0.1:{port}/",
                  "the test host says where it serves")
            status, media_type, index = request(port, "GET", "/")
            check(status == 200 and media_type == "text/html" and b"<title>CORVANTA Print</title>" in index,
                  "GET / answers the embedded index document")
            script = re.search(rb'src="(/assets/index-[^"]+\.js)"', index)
            status, media_type, _ = request(port, "GET", script.group(1).decode() if script else "/x.js")
            check(status == 200 and media_type == "text/javascript",
                  "the index document's script is served as a script")
            for line, answer in zip(REQUESTS, expected):
                status, media_type, body = request(port, "POST", "/ipc", json.dumps(line),
                                                   {"Content-Type": "application/json"})
                check(status == 200 and media_type == "application/json" and body.decode() == answer,
                      f"POST /ipc {json.dumps(line)} answers as standard input does: {answer}")
            check(len(expected) == len(REQUESTS), "standard input answered every request")

            ours = f"Host: 127.0.0.1:{port}"
            for headers, status in [
                ([ours, "Origin: http://elsewhere.example", "Content-Type: application/json"],
                 "HTTP/1.1 403 Forbidden"),
                ([ours, "Content-Type: text/plain"], "HTTP/1.1 415 Unsupported Media Type"),
                (["Host: elsewhere.example", "Content-Type: application/json"],
                 "HTTP/1.1 403 Forbidden"),
            ]:
                check(refused_from_header(port, headers) == status,
                      f"{status} is answered before the body is sent: {headers}")
            waited = served_after_idle_clients(port, 20)
            check(waited is not None and waited < 15,
                  f"64 idle clients are closed after their idle time ({waited} s)")
            host.stdin.close()
            check(host.wait(timeout=30) == 0, "the test host ends at the end of its input")
        finally:
            if host.poll() is None:
                host.kill()
                host.wait()
    finally:
        shutil.rmtree(temp, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
