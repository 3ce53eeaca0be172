#!/usr/bin/env python3
"""The Assistant receiver under load, beside standard tools, in one run.

Run on the test printers (the receiver needs a ready preset):
    tests/rig/test-printers run -- python3 bench/assistant_receiver.py build

1. GET /v1/health from 16 clients (processes, one connection a request) for 10 s against the
   receiver and against `openssl s_server -www` with the receiver's own key and certificate:
   requests per second of each and their ratio.
2. A 25 MiB PDF upload: time from the last byte sent to the 202, beside `sha256sum` of the file
   plus a copy flushed with fsync (what the receiver does with the body).
3. The host's peak resident memory (VmHWM) after both.
4. The idle job worker's CPU with 10,000 finished records in the journal (it stats every
   record every 250 ms and reads only those that changed): the host's CPU time over 10 s, as a
   share of one core.
Everything lives in a temporary folder.
"""
import hashlib
import json
import multiprocessing
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import time

CLIENTS = 16
SECONDS = 10
UPLOAD = 25 * 1024 * 1024


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def tls_context():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    return context


def one_request(port, request):
    with socket.create_connection(("127.0.0.1", port)) as raw:
        with tls_context().wrap_socket(raw) as tls:
            tls.sendall(request)
            answer = b""
            while True:
                data = tls.recv(65536)
                if not data:
                    return answer
                answer += data


def client(port, request, until, counts):
    done = 0
    while time.monotonic() < until:
        if one_request(port, request).startswith(b"HTTP/1."):
            done += 1
    counts.put(done)


def requests_per_second(port, request):
    counts = multiprocessing.Queue()
    until = time.monotonic() + SECONDS
    workers = [multiprocessing.Process(target=client, args=(port, request, until, counts))
               for _ in range(CLIENTS)]
    for worker in workers:
        worker.start()
    total = sum(counts.get() for _ in workers)
    for worker in workers:
        worker.join()
    return total / SECONDS


class Host:
    def __init__(self, build, home):
        self.data = os.path.join(home, "data")
        dialogs = os.path.join(home, "dialogs.jsonl")
        with open(dialogs, "w") as out:
            out.write(json.dumps({"kind": "print_settings", "ok": True,
                                  "options": {"media": "iso_a4_210x297mm", "copies": "1"}}) + "\n")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "share"))
        self.process = subprocess.Popen(
            [os.path.join(build, "src", "main", "corvanta-test-host"), "--data-dir", self.data, "--dialogs", dialogs],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)

    def call(self, command, arguments):
        self.process.stdin.write(json.dumps({"cmd": command, "args": arguments}) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        if "error" in answer:
            raise RuntimeError(f"{command}: {answer['error']}")
        return answer["ok"]

    def peak_rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def start_receiver(host):
    printer = next(p for p in host.call("get_printers", {}) if p["name"] == "office")
    preset = host.call("save_preset", {"preset": {"name": "Bench", "printerId": printer["id"],
                                                   "scalePercent": 100, "offsetXMm": 0,
                                                   "offsetYMm": 0}})
    host.call("open_print_settings", {"presetId": preset["id"]})
    port = free_port()
    status = host.call("assistant_start", {"port": port, "allowLan": False,
                                           "presetIds": [preset["id"]]})
    return preset["id"], port, status["pairing"]["token"]


def s_server(home, data):
    with open(os.path.join(data, "assistant-private", "identity.json")) as file:
        identity = json.load(file)
    cert, key = os.path.join(home, "cert.pem"), os.path.join(home, "key.pem")
    subprocess.run(["openssl", "x509", "-inform", "DER", "-out", cert],
                   input=bytes(identity["certificate"]), check=True)
    subprocess.run(["openssl", "pkey", "-inform", "DER", "-out", key],
                   input=bytes(identity["key"]), check=True)
    port = free_port()
    server = subprocess.Popen(["openssl", "s_server", "-quiet", "-www", "-accept", str(port),
                               "-cert", cert, "-key", key], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            one_request(port, b"GET / HTTP/1.0\r\n\r\n")
            return server, port
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("openssl s_server did not start")


def upload_seconds(port, token, preset, body):
    digest = hashlib.sha256(body).hexdigest()
    head = (f"POST /v1/jobs/bench-{time.time_ns()}?presetId={preset}&widthMm=210&heightMm=297 "
            f"HTTP/1.1\r\nAuthorization: Bearer {token}\r\nx-artwork-sha256: {digest}\r\n"
            f"Content-Length: {len(body)}\r\n\r\n").encode()
    with socket.create_connection(("127.0.0.1", port)) as raw:
        with tls_context().wrap_socket(raw) as tls:
            tls.sendall(head + body)
            sent = time.monotonic()
            answer = tls.recv(65536)
            seconds = time.monotonic() - sent
    if not answer.startswith(b"HTTP/1.1 202"):
        raise RuntimeError(answer[:200])
    return seconds


def hash_and_synced_copy_seconds(folder, body):
    source = os.path.join(folder, "upload.pdf")
    with open(source, "wb") as out:
        out.write(body)
    started = time.monotonic()
    subprocess.run(["sha256sum", source], stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["dd", f"if={source}", f"of={source}.copy", "bs=1M", "conv=fsync",
                    "status=none"], check=True)
    return time.monotonic() - started


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_worker_share(host):
    journal = os.path.join(host.data, "assistant-journal")
    os.makedirs(journal, exist_ok=True)
    for i in range(10000):
        with open(os.path.join(journal, f"done-{i}.json"), "w") as out:
            json.dump({"createdAt": i, "id": f"done-{i}", "message": "Accepted.",
                       "presetId": "p", "status": "submitted"}, out)
    time.sleep(1)
    start = cpu_seconds(host.process.pid)
    time.sleep(10)
    return (cpu_seconds(host.process.pid) - start) / 10


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    with tempfile.TemporaryDirectory() as home:
        host = Host(build, home)
        preset, port, token = start_receiver(host)
        health = f"GET /v1/health HTTP/1.1\r\nAuthorization: Bearer {token}\r\n\r\n".encode()
        server, server_port = s_server(home, host.data)
        try:
            ours = requests_per_second(port, health)
            theirs = requests_per_second(server_port, b"GET / HTTP/1.0\r\n\r\n")
        finally:
            server.terminate()
            server.wait()
        body = b"%PDF-1.7\n" + os.urandom(UPLOAD - 9)
        uploads = [upload_seconds(port, token, preset, body) for _ in range(3)]
        tools = [hash_and_synced_copy_seconds(home, body) for _ in range(3)]
        rss = host.peak_rss_kib()
        idle = idle_worker_share(host)
        host.close()
    print(f"load average: {os.getloadavg()[0]:.1f}")
    print(f"health, {CLIENTS} clients: receiver {ours:.0f} req/s, openssl s_server -www "
          f"{theirs:.0f} req/s, ratio {ours / theirs:.2f}")
    print(f"25 MiB upload, last byte to 202 (median of 3): {median(uploads) * 1000:.0f} ms; "
          f"sha256sum + fsync'd copy: {median(tools) * 1000:.0f} ms; "
          f"ratio {median(uploads) / median(tools):.2f}")
    print(f"host peak RSS: {rss / 1024:.1f} MiB")
    print(f"idle worker with 10,000 records: {idle * 100:.0f} % of one core")


if __name__ == "__main__":
    main()
