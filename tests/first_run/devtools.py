"""Just enough of chromium's DevTools protocol to act on a page as its user would: find the tab,
evaluate in it, take its picture. Chromium started with --remote-debugging-port=0 writes the port it
took into DevToolsActivePort in its profile folder."""
import base64
import json
import os
import socket
import struct
import time
import urllib.parse
import urllib.request


def debugging_port(profile, timeout=60.0):
    path = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path) as found:
                first = found.readline().strip()
            if first.isdigit():
                return int(first)
        time.sleep(0.1)
    raise TimeoutError("chromium did not open its debugging port")


def pages(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as answer:
        return [entry for entry in json.load(answer) if entry.get("type") == "page"]


def wait_for_page(port, starts_with, timeout=60.0):
    """The tab whose address begins with `starts_with`, once chromium shows it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for page in pages(port):
            if page.get("url", "").startswith(starts_with):
                return page
        time.sleep(0.1)
    raise TimeoutError("chromium shows no page at " + starts_with)


class Tab:
    """One WebSocket to a tab (RFC 6455, client side: masked text frames out)."""

    def __init__(self, page):
        url = urllib.parse.urlsplit(page["webSocketDebuggerUrl"])
        self.socket = socket.create_connection((url.hostname, url.port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall((f"GET {url.path} HTTP/1.1\r\nHost: {url.netloc}\r\n"
                             "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                             f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                            .encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.socket.recv(4096)
            if not chunk:
                raise ConnectionError("chromium closed the DevTools connection")
            head += chunk
        if not head.startswith(b"HTTP/1.1 101"):
            raise ConnectionError("chromium refused the DevTools connection")
        self.buffer = head.split(b"\r\n\r\n", 1)[1]
        self.next_id = 0

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.socket.recv(65536)
            if not chunk:
                raise ConnectionError("the DevTools connection ended")
            self.buffer += chunk
        taken, self.buffer = self.buffer[:count], self.buffer[count:]
        return taken

    def _message(self):
        text = b""
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            text += self._read(length)
            if first & 0x80:
                return json.loads(text)

    def call(self, method, **params):
        self.next_id += 1
        payload = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        length = len(payload)
        head = bytes([0x81]) + (bytes([0x80 | length]) if length < 126 else
                                bytes([0x80 | 126]) + struct.pack(">H", length) if length < 65536
                                else bytes([0x80 | 127]) + struct.pack(">Q", length))
        self.socket.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
        while True:
            message = self._message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.1)
        raise TimeoutError("waited in vain in chromium for: " + expression)

    def screenshot(self, path):
        picture = self.call("Page.captureScreenshot", format="png")
        with open(path, "wb") as out:
            out.write(base64.b64decode(picture["data"]))

    def close(self):
        self.socket.close()
