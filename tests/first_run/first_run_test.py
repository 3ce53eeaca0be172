#!/usr/bin/env python3
"""A new user's first run, through the steps scripts/run takes (scripts/first-run).

On a private virtual display with a clean data folder, no session bus, no browser but chromium and
no print queue on the machine (the print system the environment names does not answer): the window
opens on the sign-in screen; its sign-in button opens the local account service's page in
chromium, whose button signs the local account in; the account menu names it; a PDF chosen in the
Manual tab through the desktop's file chooser prints on a virtual printer and reaches it; History
lists it as submitted; the Events tab lists the sample event. Screenshots of the sign-in screen,
the account page and the signed-in shell go to SHOTS.

usage: first_run_test.py <build dir> <shots folder>
"""
import glob
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
# Imported from the source tree, which a test run leaves as it was.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE, "tests", "window"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from window_smoke_test import WITH_DISPLAY, Window, check, failures  # noqa: E402
from window_smoke_test import one_page_pdf, shows_something  # noqa: E402
from local_account_service import ACCOUNT, SAMPLE_EVENT_ID  # noqa: E402
import devtools  # noqa: E402
import keyboard  # noqa: E402

FIRST_RUN = os.path.join(SOURCE, "scripts", "first-run")
PORTAL = os.path.join(HERE, "file_chooser_portal.py")
SCREEN_SHOT = os.path.join(HERE, "screen_shot.py")
TITLE = "CORVANTA Print"
SHELL_READY = ("return document.querySelector('main.workspace')?.getAttribute('aria-busy')"
               " === 'false' && document.readyState === 'complete'")
LOADED = ("return document.readyState === 'complete' && "
          "document.querySelectorAll('[aria-busy=true]').length === 0")


class FirstRun(Window):
    """The window as scripts/first-run starts it, driven through its test control."""

    def __init__(self, build, folder, env, log):
        self.process = subprocess.Popen([FIRST_RUN, build, folder, "--test-control"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=log, env=env)
        self.pending = b""

    def snapshot(self, path):
        """The screen with the window on top, as the user sees it."""
        # The web process presents its frames on its own time: let a few reach the window.
        self.eval("for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));"
                  " await new Promise((later) => setTimeout(later, 500)); return true")
        if not keyboard.raise_window(TITLE):
            return False
        taken = subprocess.run([SCREEN_SHOT, path], capture_output=True, text=True, timeout=60)
        return taken.returncode == 0 and shows_something(path)

    def click(self, selector, text=None, timeout=30.0):
        """Clicks the first enabled element matching `selector` (and starting with `text`), once
        there is one."""
        return self.wait_for(f"""const found =
            [...document.querySelectorAll({json.dumps(selector)})].find((e) => !e.disabled && ({json.dumps(text)} === null
                || e.textContent.trim().startsWith({json.dumps(text)})));
            if (!found) return false; found.click(); return true""", timeout=timeout)

    def open_tab(self, name):
        self.click(".app-sidebar [role=tab]", name)
        self.wait_for(LOADED)

    def choose(self, selector, value):
        """Sets a select element as a user's choice does, so that the page hears of it."""
        return self.eval(f"""const select = document.querySelector({json.dumps(selector)});
            const option = [...select.options].find((o) => o.value === {json.dumps(value)});
            if (!option) return false;
            Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set
                .call(select, option.value);
            select.dispatchEvent(new Event('change', {{ bubbles: true }})); return true""")


def clean_desktop(temp):
    """A new user's session on a terminal: a home of its own, no session bus, the system's data
    and configuration folders, and a print system that does not answer."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("DBUS_", "XDG_", "CUPS_", "CORVANTA_"))}
    env["HOME"] = os.path.join(temp, "home")
    for name, below in (("XDG_CONFIG_HOME", ".config"), ("XDG_CACHE_HOME", ".cache"),
                        ("XDG_RUNTIME_DIR", "runtime")):
        env[name] = os.path.join(env["HOME"], below)
        os.makedirs(env[name], mode=0o700)
    env["XDG_DATA_DIRS"] = "/usr/local/share:/usr/share"
    env["XDG_CONFIG_DIRS"] = "/etc/xdg"
    env["CUPS_SERVERROOT"] = os.path.join(temp, "cups-client")
    os.makedirs(env["CUPS_SERVERROOT"])
    env["GSETTINGS_BACKEND"] = "memory"
    env["NO_AT_BRIDGE"] = "1"
    env["MESA_SHADER_CACHE_DISABLE"] = "true"
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    env["GTK_USE_PORTAL"] = "1"
    env["FIRST_RUN_CHROMIUM_FLAGS"] = ("--remote-debugging-port=0 --disable-gpu "
                                       "--disable-background-networking --disable-component-update")
    return env


def refused_port():
    """A port of our own that refuses connections: bound, never listening."""
    held = socket.socket()
    held.bind(("127.0.0.1", 0))
    return held


def sign_in(window, run_folder, shots):
    window.wait_for("return document.querySelector('button.oauth-primary')?.disabled === false",
                    timeout=90)
    screen = window.eval("return { button: document.querySelector('button.oauth-primary')"
                         ".textContent, tabs: document.querySelectorAll('[role=tab]').length }")
    check(screen["button"].startswith("Sign in or create an account") and screen["tabs"] == 0,
          f"the window opens on the sign-in screen: {screen}")
    check(window.snapshot(os.path.join(shots, "first-run-sign-in.png")),
          "a screenshot of the sign-in screen is kept")
    check(window.click("button.oauth-primary"), "the sign-in button is pressed")

    with open(os.path.join(run_folder, "account", "stand-in.json")) as record:
        host = f"127.0.0.1:{json.load(record)['port']}"
    port = devtools.debugging_port(os.path.join(run_folder, "chromium"))
    page = devtools.wait_for_page(port, f"https://{host}/oauth/authorize?")
    check("client_id=" in page["url"] and "code_challenge_method=S256" in page["url"],
          "chromium opens the local account service's authorize page")
    tab = devtools.Tab(page)
    try:
        tab.wait_for("document.readyState === 'complete' && !!document.querySelector('#approve')")
        text = tab.evaluate("document.body.innerText")
        check(ACCOUNT["name"] in text and ACCOUNT["email"] in text,
              "the page names the local account")
        tab.screenshot(os.path.join(shots, "first-run-account-page.png"))
        tab.evaluate("document.querySelector('#approve').click(), true")
        landed = tab.wait_for("document.title === 'Return to CORVANTA' && document.title")
        check(landed == "Return to CORVANTA", "the page's button hands the sign-in back to the app")
    finally:
        tab.close()
    window.wait_for(SHELL_READY, timeout=60)
    window.click(".account-button")
    identity = window.wait_for("return document.querySelector('.account-identity')?.textContent")
    window.click(".account-button")
    check(identity == ACCOUNT["name"] + ACCOUNT["email"],
          f"the account menu names the local account: {identity!r}")


def create_preset(window):
    """A preset for the virtual photo printer, made in Printer presets as a user makes one."""
    window.open_tab("Printer presets")
    window.click("button", "Set up without calibration")
    photo = window.wait_for("return [...document.querySelectorAll('#printer-select option')]"
                            ".find((o) => o.textContent.startsWith('photo'))?.value", timeout=60)
    check(window.choose("#printer-select", photo), f"the virtual photo printer is listed: {photo}")
    window.click("button.primary", "Save preset")
    window.wait_for("return document.querySelector('.preset-list')?.textContent.includes('photo')"
                    " ?? false", timeout=30)


def rig_root(log_path):
    """The folder of the virtual printers the run started, from what it said."""
    with open(log_path) as said:
        found = re.search(r"what they print lands in (\S+)/printed/", said.read())
    return found.group(1) if found else None


def print_manually(window, temp, run_folder, shots, log_path):
    pdf = os.path.join(temp, "first-page.pdf")
    with open(pdf, "wb") as out:
        out.write(one_page_pdf())
    portal = subprocess.Popen(["/usr/bin/python3", PORTAL, pdf], stdout=subprocess.PIPE, text=True,
                              env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=" +
                                       os.path.join(run_folder, "session-bus", "bus")))
    try:
        check(portal.stdout.readline().strip() == "ready", "the desktop's file chooser is ready")
        window.open_tab("Manual")
        if window.eval("return document.querySelector('#panel-manual .cv-setup-select strong')"
                       ".textContent") == "Choose printer":
            window.click("#panel-manual button.cv-setup-select")
            window.click("#panel-manual .cv-preset-choices button")
        window.click("#panel-manual button", "Choose file")
        check(portal.stdout.readline().startswith("OpenFile"), "Choose file asks the file chooser")
        shown = window.wait_for("return document.querySelector('.file-info strong')?.textContent")
        check(shown == "first-page.pdf", f"the chosen PDF becomes the artwork: {shown}")
        window.click("#panel-manual button", "Printer settings")
        check(keyboard.confirm_dialog("Printer settings"),
              "the printer's settings dialog is saved with its defaults")
        saved = window.wait_for("return document.querySelector('.workspace > .notice')"
                                "?.textContent", timeout=60)
        check(saved.startswith("Printer settings saved."), f"the preset is ready: {saved}")
        window.click("#panel-manual .manual-controls button.primary", "Print", timeout=60)
        notice = window.wait_for("return document.querySelector('.workspace > .notice')"
                                 "?.textContent", timeout=60)
        check(notice.startswith("Sent to printer."), f"the page is sent to the printer: {notice}")
        check(window.snapshot(os.path.join(shots, "first-run-signed-in.png")),
              "a screenshot of the signed-in shell is kept")
    finally:
        portal.terminate()
        portal.wait(timeout=30)
    printed = []
    deadline = time.monotonic() + 60
    while not printed and time.monotonic() < deadline:
        printed = glob.glob(os.path.join(rig_root(log_path), "printed", "photo", "*.pdf"))
        time.sleep(0.2)
    check(len(printed) == 1, f"the virtual photo printer received the page: {printed}")
    window.open_tab("History")
    status = window.wait_for("return document.querySelector('.history-item .status-tag')"
                             "?.className", timeout=30)
    check(status == "status-tag submitted", f"History lists the print as submitted: {status}")


def check_events(window):
    window.open_tab("Events")
    window.wait_for("return document.querySelector('.cv-event-workspace') !== null")
    window.click(".cv-event-workspace .cv-selection-trigger")
    names = window.wait_for("""const group = document.querySelector(
            '.cv-event-workspace [role=group][aria-label=Events]');
        if (!group || group.getAttribute('aria-busy') !== 'false') return null;
        return [...group.querySelectorAll('button')].map((b) => b.textContent)""", timeout=60)
    check(any(name.startswith("Sample event") for name in names),
          f"the Events tab lists the sample event: {names}")
    errors = window.eval("return [...document.querySelectorAll('.cv-event-workspace .notice.error,"
                         " .cv-event-workspace [role=alert]')].map((e) => e.textContent)")
    check(errors == [], f"the Events tab shows no error: {errors}")


def leftovers(folder):
    """Processes whose command line or environment names the run's folder."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline, \
                    open(f"/proc/{pid}/environ", "rb") as environ:
                command = cmdline.read()
                if folder.encode() in command + environ.read():
                    found.append(pid + " " + command[:80].replace(b"\0", b" ").decode())
        except OSError:
            continue
    return found


def run_checks(build, shots, temp):
    env = clean_desktop(temp)
    held = refused_port()
    env["CUPS_SERVER"] = "127.0.0.1:%d" % held.getsockname()[1]
    run_folder = os.path.join(temp, "run")
    log_path = os.path.join(shots, "first-run.log")
    with open(log_path, "w") as log:
        window = FirstRun(build, run_folder, env, log)
    try:
        try:
            sign_in(window, run_folder, shots)
            create_preset(window)
            print_manually(window, temp, run_folder, shots, log_path)
            check_events(window)
        except Exception:
            # What the window showed when the road stopped, while it still answers.
            try:
                window.snapshot(os.path.join(shots, "first-run-stopped.png"))
                print(window.eval("return document.body.innerText"), flush=True)
            except (OSError, RuntimeError, TimeoutError, EOFError, subprocess.SubprocessError):
                pass
            raise
        window.send("close")
        check(window.process.wait(timeout=60) == 0, "closing the window ends the run")
        # Chromium's helpers end a moment after the browser itself.
        deadline = time.monotonic() + 15
        while leftovers(run_folder) and time.monotonic() < deadline:
            time.sleep(0.2)
        left = leftovers(run_folder)
        check(left == [], f"the run stops everything it started: {left}")
    finally:
        if window.process.poll() is None:
            window.process.terminate()
            window.process.wait(timeout=60)
        held.close()
        with open(log_path) as said:
            print(said.read(), end="", flush=True)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--inside":
        build, shots = sys.argv[2:4]
        os.makedirs(shots, exist_ok=True)
        temp = tempfile.mkdtemp(prefix="first-run-")
        os.chmod(temp, 0o711)  # the virtual printers' filters run as lp
        try:
            run_checks(build, shots, temp)
        except Exception as error:  # a hung or vanished window is one more failure
            check(False, f"the first run went to its end ({type(error).__name__}: {error})")
        finally:
            shutil.rmtree(temp, ignore_errors=True)
        return 1 if failures else 0
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    command = [sys.executable, os.path.abspath(__file__), "--inside", *sys.argv[1:]]
    return subprocess.run([WITH_DISPLAY] + command).returncode


if __name__ == "__main__":
    sys.exit(main())
