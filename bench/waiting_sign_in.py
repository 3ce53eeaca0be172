#!/usr/bin/env python3
"""What a waiting sign-in costs: CPU time of the test host over a quiet period, and its memory
before and after the listener is sent requests of 1 MB each.

Usage: python3 bench/waiting_sign_in.py BUILD/src/main/corvanta-test-host [SECONDS] [REQUESTS]
(defaults 60 and 20). The host runs in a private home with no display and no https handler, so the
sign-in is started with manualBrowser and nothing is opened.
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def memory_kib(pid):
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, rest = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                values[name] = int(rest.split()[0])
    return values


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def post_ipc(port, command, arguments):
    body = json.dumps({"cmd": command, "args": arguments}).encode()
    with socket.create_connection(("127.0.0.1", port)) as connection:
        connection.sendall(b"POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:" + str(port).encode() + b"\r\nContent-Type: application/json\r\n"
                           b"Connection: close\r\nContent-Length: " + str(len(body)).encode() +
                           b"\r\n\r\n" + body)
        answer = b""
        while chunk := connection.recv(65536):
            answer += chunk
    return answer.split(b"\r\n\r\n", 1)[1].decode()


def send_large_request(port, size):
    with socket.create_connection(("127.0.0.1", port)) as connection:
        connection.settimeout(10)
        try:
            connection.sendall(b"GET /callback?pad=" + b"x" * size + b" HTTP/1.1\r\n\r\n")
        except OSError:
            pass  # the listener stops reading at its limit and closes
        try:
            return connection.recv(64)[:12]
        except OSError:
            return b""


def main():
    host_program = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    requests = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    with tempfile.TemporaryDirectory() as home:
        environment = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
                       "XDG_DATA_HOME": os.path.join(home, "data-home"),
                       "XDG_CONFIG_HOME": os.path.join(home, "config-home"),
                       "XDG_DATA_DIRS": os.path.join(home, "none"),
                       "XDG_CONFIG_DIRS": os.path.join(home, "none")}
        port = free_port()
        host = subprocess.Popen([host_program, "--data-dir", os.path.join(home, "data"), "--serve",
                                 str(port)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=environment, text=True)
        while "serving" not in host.stderr.readline():
            pass
        signing_in = threading.Thread(
            target=lambda: print("sign-in answered:", post_ipc(port, "auth_sign_in",
                                                               {"manualBrowser": True})))
        signing_in.start()
        url = None
        while url is None:
            host.stdin.write(json.dumps({"cmd": "auth_pending_url", "args": {}}) + "\n")
            host.stdin.flush()
            url = json.loads(host.stdout.readline())["ok"]
            time.sleep(0.05)
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(url).query))
        listener = int(query["redirect_uri"].rsplit(":", 1)[1].split("/")[0])

        before = cpu_seconds(host.pid)
        time.sleep(seconds)
        spent = cpu_seconds(host.pid) - before
        print(f"CPU time over {seconds:.0f} s of waiting: {spent:.3f} s "
              f"({100 * spent / seconds:.3f} % of one core)")

        quiet = memory_kib(host.pid)
        statuses = set()
        for _ in range(requests):
            statuses.add(send_large_request(listener, 1024 * 1024))
        loaded = memory_kib(host.pid)
        print(f"memory before {requests} requests of 1 MB: RSS {quiet['VmRSS']} KiB, "
              f"peak {quiet['VmHWM']} KiB")
        print(f"memory after: RSS {loaded['VmRSS']} KiB, peak {loaded['VmHWM']} KiB "
              f"(answers: {sorted(statuses)})")

        host.stdin.write(json.dumps({"cmd": "auth_cancel", "args": {}}) + "\n")
        host.stdin.flush()
        host.stdout.readline()
        signing_in.join()
        host.stdin.close()
        host.wait()


if __name__ == "__main__":
    main()
