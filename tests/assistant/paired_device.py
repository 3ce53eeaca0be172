#!/usr/bin/env python3
"""A paired device for the receiver's tests: one connection on 127.0.0.1, the request bytes sent as
the test asks (whole, in TLS records trickled byte by byte, plain, over an old protocol), and the
answer as it arrived. Reads one JSON object on standard input, writes one on standard output.

Keys: port; fingerprint (the pinned SHA-256 of the server's DER certificate); mode "tls" (default),
"plain", "tls11" or "tls12"; steps: [{"data": base64, "trickle": seconds between raw bytes, "pause":
seconds after}]; reset (close with a reset after the steps); half_close (shut the sending side after
the steps, then read); never_read (seconds to stay without reading, then close); nodelay (set
TCP_NODELAY; the system's default leaves it off); resume (connect again with the session the first
connection got, and send the steps over that one too).

Besides the answer: answer_seconds, from the first request byte sent to the first answer byte
read; version, the TLS version agreed; reused, whether the last connection resumed a session.
"""
import base64
import hashlib
import json
import select
import socket
import ssl
import struct
import sys
import time
import warnings


def flush(outgoing, sock, trickle=None, incoming=None):
    raw = outgoing.read()
    if trickle is None:
        sock.sendall(raw)
        return
    # A device that trickles still reads: the answer may come before it has sent everything.
    for byte in raw:
        if select.select([sock], [], [], 0)[0]:
            data = sock.recv(65536)
            if not data:
                incoming.write_eof()
                return
            incoming.write(data)
        try:
            sock.sendall(bytes([byte]))
        except (BrokenPipeError, ConnectionResetError):
            return
        time.sleep(trickle)


def handshake(tls, incoming, outgoing, sock):
    while True:
        try:
            tls.do_handshake()
            flush(outgoing, sock)
            return
        except ssl.SSLWantReadError:
            flush(outgoing, sock)
            data = sock.recv(65536)
            if not data:
                raise ConnectionError("closed during the handshake")
            incoming.write(data)


def read_tls(tls, incoming, sock, out, sent_at):
    answer = b""
    while True:
        try:
            data = tls.read(65536)
            if data and not answer:
                out["answer_seconds"] = time.monotonic() - sent_at
            answer += data
        except ssl.SSLWantReadError:
            if incoming.eof:
                return answer
            data = sock.recv(65536)
            if not data:
                return answer
            incoming.write(data)
        except (ssl.SSLZeroReturnError, ssl.SSLEOFError):
            return answer


def read_plain(sock):
    answer = b""
    while True:
        data = sock.recv(65536)
        if not data:
            return answer
        answer += data


def context(mode):
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    tls.check_hostname = False
    tls.verify_mode = ssl.CERT_NONE
    if mode == "tls11":
        warnings.simplefilter("ignore", DeprecationWarning)
        tls.set_ciphers("DEFAULT:@SECLEVEL=0")
        tls.minimum_version = ssl.TLSVersion.TLSv1_1
        tls.maximum_version = ssl.TLSVersion.TLSv1_1
    if mode == "tls12":
        tls.maximum_version = ssl.TLSVersion.TLSv1_2
    return tls


def connect(spec):
    sock = socket.create_connection(("127.0.0.1", spec["port"]), timeout=spec.get("timeout", 90))
    if spec.get("nodelay"):
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


def run(spec, out):
    mode = spec.get("mode", "tls")
    sock = connect(spec)
    steps = spec.get("steps", [])
    if mode == "plain":
        for step in steps:
            sock.sendall(base64.b64decode(step["data"]))
        if spec.get("reset"):
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
            return
        out["response"] = base64.b64encode(read_plain(sock)).decode()
        return
    tls_context = context(mode)
    tls = run_tls(spec, out, tls_context, sock, None)
    if tls is not None and spec.get("resume"):
        session = tls.session
        sock.close()
        run_tls(spec, out, tls_context, connect(spec), session)


def run_tls(spec, out, tls_context, sock, session):
    """One connection over TLS; answers its TLS object when the answer was read."""
    steps = spec.get("steps", [])
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = tls_context.wrap_bio(incoming, outgoing, server_side=False, session=session)
    handshake(tls, incoming, outgoing, sock)
    certificate = tls.getpeercert(binary_form=True)
    out["pinned"] = hashlib.sha256(certificate).hexdigest() == spec.get("fingerprint")
    out["version"] = tls.version()
    out["reused"] = tls.session_reused
    sent_at = time.monotonic()
    for step in steps:
        tls.write(base64.b64decode(step["data"]))
        flush(outgoing, sock, step.get("trickle"), incoming)
        time.sleep(step.get("pause", 0))
    if spec.get("half_close"):
        sock.shutdown(socket.SHUT_WR)
    if spec.get("reset"):
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        sock.close()
        return None
    if "never_read" in spec:
        time.sleep(spec["never_read"])
        sock.close()
        return None
    out["response"] = base64.b64encode(read_tls(tls, incoming, sock, out, sent_at)).decode()
    return tls


def main():
    spec = json.load(sys.stdin)
    out = {}
    started = time.monotonic()
    try:
        run(spec, out)
    except Exception as failure:  # the test reads what failed
        out["error"] = f"{type(failure).__name__}: {failure}"
    out["seconds"] = time.monotonic() - started
    print(json.dumps(out))


main()
