"""A desktop on which the real window can sign in: a private session bus with an unlocked keyring,
an https handler that records the addresses it is handed, and the fake account service.

The window is started with the service's --cloud-api, --cloud-web and --cloud-ca options
(window_options()); sign_in() plays the browser: it presses the sign-in button through the page,
takes the address the recorder got and calls the window's loopback callback.
"""
import json
import os
import secrets
import ssl
import subprocess
import time
import urllib.parse
import urllib.request

FAKE_ACCOUNT_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                   "fake_account_server.py")
PROFILE = {"id": 7, "name": "Ada Example", "email": "ada@example.test", "avatarUrl": None}
KEYRING_PASSWORD = "test-keyring-password"
START_LIMIT = 15.0


def _bus_config(socket):
    return ('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
            ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
            "<busconfig>\n  <type>session</type>\n"
            f"  <listen>unix:path={socket}</listen>\n  <auth>EXTERNAL</auth>\n"
            '  <policy context="default">\n'
            '    <allow send_destination="*" eavesdrop="true"/>\n'
            '    <allow eavesdrop="true"/>\n    <allow own="*"/>\n'
            '  </policy>\n</busconfig>\n')


class KeyringSession:
    """A session bus without service activation (nothing starts behind the test's back) and
    gnome-keyring serving an unlocked "login" collection; `env` gains the bus address."""

    def __init__(self, folder, env):
        os.makedirs(folder, mode=0o700, exist_ok=True)
        socket = os.path.join(folder, "bus")
        config = os.path.join(folder, "session-bus.conf")
        with open(config, "w") as out:
            out.write(_bus_config(socket))
        self.bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                                     "--print-address=1"], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, env=env, text=True)
        address = self.bus.stdout.readline().strip()
        if not address.startswith(f"unix:path={socket},"):
            self.close()
            raise RuntimeError("the private session bus did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env = env
        self.keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock",
                                         "--components=secrets"], stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        env=env)
        self.keyring.stdin.write(KEYRING_PASSWORD.encode())  # no newline: part of the password
        self.keyring.stdin.close()
        deadline = time.monotonic() + START_LIMIT
        while "/collection/login" not in self._read_default_alias():
            if time.monotonic() > deadline:
                self.close()
                raise RuntimeError("gnome-keyring did not serve the login collection")
            time.sleep(0.05)

    def _read_default_alias(self):
        return subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.secrets",
                               "--object-path", "/org/freedesktop/secrets", "--method",
                               "org.freedesktop.Secret.Service.ReadAlias", "default"],
                              capture_output=True, text=True, env=self.env).stdout

    def close(self):
        for child in (getattr(self, "keyring", None), self.bus):
            if child is not None and child.poll() is None:
                child.kill()
                child.wait()


class FakeAccountService:
    """The scripted account service on a port of its own, checked to be this one."""

    def __init__(self, folder):
        owner = secrets.token_hex(16)
        self.process = subprocess.Popen(["python3", FAKE_ACCOUNT_SERVER, folder, owner],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env={"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"},
                                        text=True)
        started = json.loads(self.process.stdout.readline())
        self.host = f"127.0.0.1:{started['port']}"
        self.ca = started["ca"]
        context = ssl.create_default_context(cafile=self.ca)
        with urllib.request.urlopen(f"https://{self.host}/__owner", context=context,
                                    timeout=30) as answer:
            if answer.read().decode() != owner:
                self.close()
                raise RuntimeError("what answers on the fake account service's port is not it")

    def command(self, request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def reply(self, path, status, body):
        """Queues one answer for the path."""
        self.command({"op": "reply", "path": path, "status": status, "body": body})

    def default_reply(self, path, status, body):
        """The answer for the path once its queue is empty."""
        self.command({"op": "default", "path": path, "status": status, "body": body})

    def requests_to(self, path):
        return [entry for entry in self.command({"op": "log"})["log"] if entry["path"] == path]

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.terminate()
            self.process.wait(timeout=10)


def install_https_recorder(env):
    """Makes a script that notes each address the default https handler of the desktop in `env`;
    answers the file the addresses go to, one a line."""
    record = os.path.join(env["HOME"], "browser-addresses.txt")
    script = os.path.join(env["HOME"], "record-address.sh")
    with open(script, "w") as out:
        out.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{record}'\n")
    os.chmod(script, 0o700)
    applications = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "corvanta-test-recorder.desktop"), "w") as out:
        out.write(f"[Desktop Entry]\nType=Application\nName=Address recorder\nExec={script} %u\n"
                  "MimeType=x-scheme-handler/https;\nNoDisplay=true\n")
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as out:
        out.write("[Default Applications]\nx-scheme-handler/https=corvanta-test-recorder.desktop\n")
    return record


class SignedInDesktop:
    """The keyring, the recorder and the account service for one test; close() ends them."""

    def __init__(self, temp, env):
        self.keyring = KeyringSession(os.path.join(temp, "session-bus"), env)
        try:
            self.service = FakeAccountService(os.path.join(temp, "account-service"))
        except Exception:
            self.keyring.close()
            raise
        self.record = install_https_recorder(env)

    def window_options(self):
        return ["--cloud-api", self.service.host, "--cloud-web", self.service.host,
                "--cloud-ca", self.service.ca]

    def addresses(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record) as lines:
            return lines.read().splitlines()

    def wait_for_address(self, earlier=0, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.addresses()
            if len(found) > earlier:
                return found[earlier]
            time.sleep(0.05)
        raise TimeoutError("the browser was not handed the sign-in address")

    def play_callback(self, address):
        """What the browser does once the user signed in: the loopback callback with a code."""
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(address).query))
        callback = query["redirect_uri"] + "?" + urllib.parse.urlencode(
            {"code": "the-code", "state": query["state"]})
        with urllib.request.urlopen(callback, timeout=30) as page:
            return page.status

    def sign_in(self, window, earlier=0):
        """Signs the window in through its sign-in screen; answers once the shell shows."""
        # Defaults, so that a later start's session check finds the same account.
        self.service.default_reply("/api/oauth/token", 200, json.dumps(
            {"access_token": "at-1", "refresh_token": "rt-1", "token_type": "bearer",
             "expires_in": 3600}))
        self.service.default_reply("/api/v1/me", 200, json.dumps(PROFILE))
        window.wait_for("return document.querySelector('button.oauth-primary')?.disabled === false")
        window.eval("document.querySelector('button.oauth-primary').click(); return true")
        status = self.play_callback(self.wait_for_address(earlier))
        window.wait_for("return document.querySelector('main.workspace')?.getAttribute('aria-busy')"
                        " === 'false' && document.readyState === 'complete'", timeout=30.0)
        return status

    def close(self):
        self.service.close()
        self.keyring.close()
