#!/usr/bin/env python3
"""Smoke test of the real application window under a virtual display.

Starts the test build of the application (corvanta-print-test-window) on a private virtual display with its test
control on standard input, then checks that the window appears with its configured size and title,
that the page loads from the embedded front end at the app's origin, that commands round-trip
through the page with the same answers as the test host gives, that nothing outside the app's top
frame reaches the commands, that closing the window with a dialog open ends the application, and
saves a screenshot. Under a window manager, the page switches the window to full screen and back,
may not retitle, move, resize or close it, and reads files of the booth folders, but no other file,
through the local-file protocol. Screenshots of the sign-in, checking, account-menu and Assistant
screens are kept beside the first one. The installed application (corvanta-print) must refuse the
test control.

usage: window_smoke_test.py <corvanta-print-test-window> <corvanta-print> <corvanta-test-host>
                            <screenshot.png>
"""
import json
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from signed_in_desktop import SignedInDesktop  # noqa: E402

TITLE = "CORVANTA Print"
# Runs a command on a private virtual display.
WITH_DISPLAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "with-display")
ORIGIN = "corvanta://localhost"
WIDTH, HEIGHT = 1100, 790
ALREADY_RUNNING = "This CORVANTA application is already running. Use its existing window."
# The same requests go through the page and through the test host.
ROUND_TRIPS = [
    ("get_printers", {}),
    ("select_preset", {}),
    ("select_preset", {"presetId": 5}),
    ("no_such_command", {}),
]

# Every option of the test window; the installed application takes none.
REFUSED_OPTIONS = [
    ("--test-control",),
    ("--cloud-api", "127.0.0.1:1"),
    ("--cloud-web", "127.0.0.1:1"),
    ("--cloud-ca", "/etc/ssl/certs/ca-certificates.crt"),
]
SHELL_TABS = ["Manual", "Watch folder", "Events", "Assistant", "History", "Printer presets"]
DROP_REFUSAL = "Choose one PDF, PNG or JPG file at a time."

failures = []

# A 1x1 PNG, as the booth folders hold.
TINY_PNG = (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00"
            b"\x90wS\xde\x00\x00\x00\x0cIDATx\x9cc\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef"
            b"\x00\x00\x00\x00IEND\xaeB`\x82")


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


class Window:
    def __init__(self, app, env, options=()):
        self.process = subprocess.Popen([app, "--test-control", *options], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=env)
        self.pending = b""

    def line(self, timeout=20.0):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                raise TimeoutError("the window did not answer")
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise EOFError("the window ended")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def send(self, command):
        self.process.stdin.write((command + "\n").encode())
        self.process.stdin.flush()

    def eval(self, body):
        """Runs the body of an async function in the page; answers its JSON result."""
        self.send("eval " + " ".join(body.split("\n")))
        answer = self.line()
        if answer.startswith("EVAL "):
            return json.loads(answer[5:])
        raise RuntimeError(answer)

    def wait_for(self, body, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.eval(body)
            if value:
                return value
            time.sleep(0.1)
        raise TimeoutError("waited in vain for: " + body)


def minimum_size():
    """The minimum size the window asks of the window manager."""
    hints = subprocess.run(["xprop", "-name", TITLE, "WM_NORMAL_HINTS"], capture_output=True,
                           text=True).stdout
    found = re.search(r"program specified minimum size: (\d+) by (\d+)", hints)
    return (int(found.group(1)), int(found.group(2))) if found else None


def window_geometry(timeout=20.0):
    """Width and height of the top-level X window named TITLE, once it is mapped."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        info = subprocess.run(["xwininfo", "-name", TITLE], capture_output=True, text=True)
        if info.returncode == 0 and "IsViewable" in info.stdout:
            width = int(re.search(r"Width: (\d+)", info.stdout).group(1))
            height = int(re.search(r"Height: (\d+)", info.stdout).group(1))
            return width, height
        time.sleep(0.1)
    return None


def test_host_answers(test_host, data_dir, env):
    lines = "".join(json.dumps({"cmd": name, "args": args}) + "\n" for name, args in ROUND_TRIPS)
    done = subprocess.run([test_host, "--data-dir", data_dir], input=lines, capture_output=True,
                          text=True, env=env, timeout=60)
    return [json.loads(line) for line in done.stdout.splitlines()]


def page_answer(window, name, args):
    """The page's invoke, as the test host would write its answer."""
    return window.eval(f"""
        try {{ return {{ ok: await window.__corvanta.invoke({json.dumps(name)}, {json.dumps(args)}) }}; }}
        catch (error) {{ return {{ error }}; }}""")


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", header[16:24])


def shows_something(path):
    """Whether the picture holds more than one flat colour (a page not yet drawn is blank)."""
    with open(path, "rb") as png:
        data = png.read()
    pixels, at = b"", 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            pixels += data[at + 8:at + 8 + length]
        at += 12 + length
    return len(set(zlib.decompress(pixels))) > 16


def one_page_pdf(width_pt=288, height_pt=432, square_pt=100):
    """One page with one filled square, written with integers only, whatever the locale."""
    content = b"0 0 1 rg 50 50 %d %d re f" % (square_pt, square_pt)
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R >>"
               % (width_pt, height_pt),
               b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)]
    out, offsets = b"%PDF-1.4\n", []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    return out + b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)


def check_drops(window, temp, screenshot):
    """A drop on the window goes to the Manual tab's drop rule, as GTK hands it over."""
    folder = os.path.join(temp, "dropped")
    os.makedirs(folder)
    pdf = os.path.join(folder, "dropped-artwork.pdf")
    with open(pdf, "wb") as out:
        out.write(one_page_pdf())
    other = os.path.join(folder, "second.png")
    shutil.copy(pdf, other)

    window.send("drop " + pdf)
    check(window.line() == "DROP 1", "the window takes a drop of one file")
    shown = window.wait_for("return document.querySelector('.file-info strong')?.textContent")
    title = window.eval("return document.querySelector('.file-info strong').title")
    check(shown == "dropped-artwork.pdf" and title == pdf, f"a dropped PDF becomes the artwork: {shown}")

    window.send(f"drop {pdf} {other}")
    check(window.line() == "DROP 2", "the window takes a drop of two files")
    notice = window.wait_for("return document.querySelector('.workspace > .notice.error')?.textContent")
    check(notice is not None and notice.startswith(DROP_REFUSAL), f"two files are refused: {notice}")
    kept = window.eval("return document.querySelector('.file-info strong')?.textContent")
    check(kept == "dropped-artwork.pdf", "the refused drop keeps the artwork")
    window.send("snapshot " + os.path.join(os.path.dirname(screenshot), "window-drops.png"))
    check(window.line().startswith("SNAPSHOT "), "a screenshot after the drops is saved")


def dialog_count():
    """How many top-level windows other than the main window are shown."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    return sum(1 for line in tree.splitlines() if "(has no name)" not in line
               and f'"{TITLE}"' not in line and re.search(r"\d+x\d+\+", line))


def window_environment(temp):
    """The application's environment with its home and XDG folders below `temp`."""
    env = dict(os.environ)
    for name in ("HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"):
        env[name] = os.path.join(temp, name.lower())
        os.makedirs(env[name], mode=0o700)
    env["GSETTINGS_BACKEND"] = "memory"
    env["NO_AT_BRIDGE"] = "1"
    env["MESA_SHADER_CACHE_DISABLE"] = "true"
    # GTK and WebKit keep caches for the life of the process, which LeakSanitizer would report.
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    # Automatic updates off: the start-up check would ask the build's update hosts.
    data_dir = os.path.join(env["XDG_DATA_HOME"], "com.corvanta.assist")
    os.makedirs(data_dir)
    with open(os.path.join(data_dir, "update-preferences.json"), "w") as preferences:
        preferences.write('{"automatic":false}')
    return env


def save_screen(window, path, what):
    """A screenshot of the window once its images are decoded and a few frames have been drawn."""
    window.wait_for("return [...document.images].every((image) => image.complete && image.naturalWidth > 0)")
    window.eval("for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));"
                " await new Promise((later) => setTimeout(later, 300)); return true")
    window.send("snapshot " + path)
    check(window.line().startswith("SNAPSHOT ") and shows_something(path), f"a screenshot of {what} is saved")


def check_sign_in(window, desktop, shots):
    """The window opens on the sign-in screen and reaches the shell once signed in."""
    window.wait_for("return document.querySelector('button.oauth-primary') !== null")
    screen = window.eval("""return { button: document.querySelector('button.oauth-primary').textContent,
        tabs: document.querySelectorAll('[role=tab]').length }""")
    check(screen["button"].startswith("Sign in or create an account") and screen["tabs"] == 0,
          f"the window opens on the sign-in screen: {screen}")
    save_screen(window, os.path.join(shots, "window-sign-in.png"), "the sign-in screen")
    check(desktop.sign_in(window) == 200, "the sign-in callback is answered")
    window.eval("document.querySelector('.account-button').click(); return true")
    account = window.wait_for("return document.querySelector('.account-identity')?.textContent")
    save_screen(window, os.path.join(shots, "window-account-menu.png"), "the open account menu")
    window.eval("document.querySelector('.account-button').click(); return true")
    check(account == "Ada Exampleada@example.test", f"the account menu names the account: {account!r}")


def run_checks(app, installed_app, test_host, screenshot, temp):
    env = window_environment(temp)
    desktop = SignedInDesktop(temp, env)
    try:
        check_window(app, installed_app, test_host, screenshot, temp, env, desktop)
        check_page_interface(app, env, desktop, os.path.dirname(screenshot))
    finally:
        desktop.close()


def check_window(app, installed_app, test_host, screenshot, temp, env, desktop):
    window = Window(app, env, desktop.window_options())
    try:
        check(window_geometry() == (WIDTH, HEIGHT),
              f"the window titled {TITLE!r} appears at {WIDTH}x{HEIGHT}")
        check(minimum_size() == (920, 680), "the window cannot be made smaller than 920x680")

        check_sign_in(window, desktop, os.path.dirname(screenshot))
        page = window.eval("""return { href: location.href, title: document.title,
            tabs: [...document.querySelectorAll('.app-sidebar [role=tab]')].map((t) => t.textContent),
            heading: document.querySelector('#panel-manual h1')?.textContent, secure: isSecureContext,
            scripts: [...document.scripts].map((s) => s.src),
            styles: [...document.querySelectorAll('link[rel=stylesheet]')].map((l) => l.href) }""")
        timings = window.eval("""return { firstContentfulPaint:
            performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null,
            shellReady: performance.now() }""")
        print(f"timings in the window (ms): {json.dumps(timings)}", flush=True)
        check(page["href"] == ORIGIN + "/index.html", "the page is the app's own index document")
        check(page["title"] == TITLE, "the page names the product")
        check(page["tabs"] == SHELL_TABS and page["heading"] == "Manual",
              f"the page shows the shell with its tabs and the Manual tab: {page['tabs']}")
        check(bool(page["scripts"]) and all(s.startswith(ORIGIN + "/assets/index-")
                                            for s in page["scripts"] + page["styles"]),
              "script and stylesheet come from the app's origin")
        loaded = window.eval("""const answers = await Promise.all([...document.scripts]
            .map((s) => fetch(s.src).then((r) => r.status)));
            return answers.every((status) => status === 200)""")
        check(loaded, "the embedded script answers from the asset table")
        headers = window.eval("return [...(await fetch('/')).headers.keys()]")
        check("content-security-policy" not in headers,
              "the index document is served without a content-security policy")

        expected = test_host_answers(test_host, os.path.join(temp, "test-host-data"), env)
        for (name, args), answer in zip(ROUND_TRIPS, expected):
            check(page_answer(window, name, args) == answer,
                  f"invoke {name} {json.dumps(args)} answers as the test host: {answer}")
        check(len(expected) == len(ROUND_TRIPS), "the test host answered every request")

        if os.path.exists(screenshot):
            os.remove(screenshot)
        # The web process presents its frames on its own time: let a few reach the window.
        window.eval("for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));"
                    " await new Promise((later) => setTimeout(later, 500)); return true")
        window.send("snapshot " + screenshot)
        check(window.line() == f"SNAPSHOT {WIDTH}x{HEIGHT}" and png_size(screenshot) == (WIDTH, HEIGHT)
              and shows_something(screenshot), f"a screenshot of the window is saved in {screenshot}")

        check_drops(window, temp, screenshot)

        check(window.eval("return typeof window.webkit?.messageHandlers?.corvanta") == "undefined",
              "the page's own scripts cannot post to the command handler directly")
        # A loaded machine may take seconds to answer; an answer to 7001 would come no later than 7002's.
        # The shell's own polls are answered on the same channel: only the two ids count.
        frame = window.eval("""
            const frame = document.createElement('iframe');
            frame.src = 'corvanta://localhost/frame';
            await new Promise((loaded) => { frame.onload = loaded; document.body.append(frame); });
            const inner = frame.contentWindow;
            const answered = [];
            addEventListener('message', (e) => { if (e.data?.kind === 'answer' && [7001, 7002].includes(e.data.id)) answered.push(e.data.id); });
            const request = (id) => ({ channel: 'corvanta-ipc', kind: 'request', id, cmd: 'no_such_command', args: '{}' });
            inner.eval(`parent.postMessage(${JSON.stringify(request(7001))}, '*')`);
            window.postMessage(request(7002), '*');
            for (let waited = 0; !answered.includes(7002) && waited < 15000; waited += 50)
                await new Promise((later) => setTimeout(later, 50));
            await new Promise((later) => setTimeout(later, 300));
            return { bridge: typeof inner.__corvanta, handler: typeof inner.webkit?.messageHandlers?.corvanta, answered }""")
        check(frame["bridge"] == "undefined" and frame["handler"] == "undefined",
              "a sub-frame gets no bridge and no command handler")
        check(frame["answered"] == [7002],
              "a request posted from a sub-frame is refused; the same from the top frame is answered: "
              + json.dumps(frame["answered"]))
        elsewhere = window.eval("""
            const blocked = await fetch('corvanta://elsewhere/index.html').then(() => false, () => true);
            location.href = 'corvanta://elsewhere/index.html';
            await new Promise((later) => setTimeout(later, 500));
            location.href = 'https://example.invalid/';
            await new Promise((later) => setTimeout(later, 500));
            return { blocked, href: location.href }""")
        check(elsewhere["blocked"], "another origin of the app's scheme is not served")
        check(elsewhere["href"] == ORIGIN + "/index.html",
              "the window does not navigate to another origin")
        check(page_answer(window, *ROUND_TRIPS[-1]) == expected[-1],
              "commands still answer after the refused navigations")

        second = subprocess.run([installed_app], capture_output=True, text=True, env=env,
                                timeout=60)
        check(second.returncode != 0 and ALREADY_RUNNING in second.stderr,
              "a second start ends with the already-running text while the window is open")

        before = dialog_count()
        window.eval("window.__corvanta.invoke('import_color_profile', {}).catch(() => {}); return true")
        deadline = time.monotonic() + 20
        while dialog_count() == before and time.monotonic() < deadline:
            time.sleep(0.1)
        check(dialog_count() > before, "import_color_profile opens a file dialog")
        window.send("close")
        try:
            ended = window.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            ended = None
        check(ended == 0, "closing the window with the import dialog open ends the application")
        data_dir = os.path.join(env["XDG_DATA_HOME"], "com.corvanta.assist")
        check(os.path.exists(os.path.join(data_dir, "print-app.lock")),
              "the application kept its data in $XDG_DATA_HOME/com.corvanta.assist")

        if window.process.poll() is None:
            window.process.kill()
            window.process.wait()
        window = Window(app, env, desktop.window_options())
        check(window_geometry() == (WIDTH, HEIGHT), "the next start shows its window")
        window.send("close")
        check(window.process.wait(timeout=30) == 0, "closing the window ends the application")
    finally:
        if window.process.poll() is None:
            window.process.kill()
            window.process.wait()

    # Without a display: an option that got past the check would fail on opening the window.
    bare = {key: value for key, value in env.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for option in REFUSED_OPTIONS:
        refused = subprocess.run([installed_app, *option], capture_output=True, text=True,
                                 env=bare, timeout=60, stdin=subprocess.DEVNULL)
        check(refused.returncode == 2 and refused.stderr == f"Unknown option {option[0]}.\n",
              f"the installed application refuses {' '.join(option)}: {refused.stderr.strip()!r}")
    with open(installed_app, "rb") as binary:
        check(b"--cloud-" not in binary.read(), "the installed application has no account options")
    check_damaged_state_is_shown(installed_app, env, temp)


def window_manager(env):
    """A window manager on the display, once it has taken over: full screen is its to grant."""
    manager = subprocess.Popen(["evilwm", "-fn", "fixed"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while "window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                            capture_output=True, text=True).stdout:
        if time.monotonic() > deadline or manager.poll() is not None:
            raise RuntimeError("the window manager did not start")
        time.sleep(0.05)
    return manager


def file_address(path, safe="/"):
    return "corvanta-file://localhost" + urllib.parse.quote(path, safe=safe)


def page_fetch(window, address):
    """What the page's fetch of the address gives: status, media type and bytes, or a refusal."""
    return window.eval(f"""
        try {{
            const answer = await fetch({json.dumps(address)});
            const bytes = [...new Uint8Array(await answer.arrayBuffer())];
            return {{ status: answer.status, type: answer.headers.get('content-type'), bytes }};
        }} catch (error) {{ return {{ refused: String(error) }}; }}""")


def check_full_screen(window):
    switched = page_answer(window, "window:set-fullscreen", {"fullscreen": True})
    full = window.wait_for("""return (await window.__corvanta.invoke('window:is-fullscreen'))
        && innerWidth === 1280 && innerHeight === 1024 && [innerWidth, innerHeight]""")
    check(switched == {"ok": None} and full == [1280, 1024],
          f"the page switches the window to full screen: {switched} {full}")
    back = page_answer(window, "window:set-fullscreen", {"fullscreen": False})
    normal = window.wait_for(f"""return !(await window.__corvanta.invoke('window:is-fullscreen'))
        && innerWidth === {WIDTH} && innerHeight === {HEIGHT} && [innerWidth, innerHeight]""")
    check(back == {"ok": None} and normal == [WIDTH, HEIGHT],
          f"and back to its size: {back} {normal}")


def check_refused_operations(window):
    for name, args in [("window:set-title", {"title": "Renamed"}), ("window:close", {}),
                       ("window:set-size", {"width": 400, "height": 300}),
                       ("window:set-position", {"x": 10, "y": 10})]:
        answer = page_answer(window, name, args)
        check(answer == {"error": f"{name} is not allowed for this page."},
              f"the page may not call {name}: {answer}")
    title = subprocess.run(["xprop", "-name", TITLE, "WM_NAME"], capture_output=True, text=True).stdout
    check(f'"{TITLE}"' in title and page_answer(window, "window:title", {}) == {"ok": TITLE}
          and window_geometry() == (WIDTH, HEIGHT),
          f"after the refused calls the window is still shown with its title and size: {title.strip()}")


def check_local_files(window, data_dir):
    folder = os.path.join(data_dir, "booth", "sessions", "2026-01-02")
    os.makedirs(folder, exist_ok=True)
    photo = os.path.join(folder, "strip 1.png")
    with open(photo, "wb") as out:
        out.write(TINY_PNG)
    answered = page_fetch(window, file_address(photo))
    check(answered.get("status") == 200 and answered.get("type") == "image/png"
          and bytes(answered.get("bytes", [])) == TINY_PNG,
          "a file two folders deep in the booth folder is answered through the local-file protocol: "
          + json.dumps({key: value for key, value in answered.items() if key != "bytes"}))
    state = os.path.join(data_dir, "state.json")
    for what, address in [("state.json", file_address(state)),
                          ("state.json by way of the booth folder",
                           file_address(os.path.join(data_dir, "booth", "..", "state.json"), safe="")),
                          ("a file outside the data folder", file_address(os.path.abspath(__file__)))]:
        refused = page_fetch(window, address)
        check("refused" in refused, f"{what} is refused through the local-file protocol: {refused}")


def check_page_interface(app, env, desktop, shots):
    """The page's window operations and its local files, in a window under a window manager."""
    data_dir = os.path.join(env["XDG_DATA_HOME"], "com.corvanta.assist")
    state = os.path.join(data_dir, "state.json")
    if not os.path.exists(state):
        with open(state, "w") as out:
            json.dump({"schemaVersion": 1, "presets": [], "selectedPresetId": None, "jobs": []}, out)
    manager = window_manager(env)
    # The next start restores the stored session; a slow account service keeps the checking
    # screen up long enough to be seen.
    desktop.service.command({"op": "reply", "path": "/api/oauth/token", "status": 200, "delay": 4,
                             "body": json.dumps({"access_token": "at-1", "refresh_token": "rt-1",
                                                 "token_type": "bearer", "expires_in": 3600})})
    window = Window(app, env, desktop.window_options())
    try:
        window.wait_for("return document.querySelector('.oauth-welcome [role=status]')?.textContent"
                        " === 'Checking your account…'")
        save_screen(window, os.path.join(shots, "window-checking.png"), "the checking screen")
        window.wait_for("return document.querySelector('main.workspace')?.getAttribute('aria-busy')"
                        " === 'false'", timeout=30.0)
        check(window_geometry() == (WIDTH, HEIGHT), "under a window manager the window opens at its size")
        check_full_screen(window)
        check_refused_operations(window)
        check_local_files(window, data_dir)
        window.eval("[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'Assistant')"
                    ".click(); return true")
        window.wait_for("return document.querySelector('#panel-assistant:not([hidden]) .assistant-panel')"
                        " !== null")
        save_screen(window, os.path.join(shots, "window-assistant.png"), "the Assistant tab")
        name = window.eval("return document.querySelector('.account-identity')?.textContent ?? null")
        check(name is None, "the account menu is closed")
        window.send("close")
        check(window.process.wait(timeout=30) == 0, "closing the window under a window manager ends it")
    finally:
        if window.process.poll() is None:
            window.process.kill()
            window.process.wait()
        manager.kill()
        manager.wait()


def check_damaged_state_is_shown(installed_app, env, temp):
    """A start that fails on a damaged state.json says so in a dialog, not only on stderr."""
    env = dict(env, XDG_DATA_HOME=os.path.join(temp, "damaged"))
    data_dir = os.path.join(env["XDG_DATA_HOME"], "com.corvanta.assist")
    os.makedirs(data_dir)
    fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "main", "fixtures",
                           "state-v1-cut-off.json")
    shutil.copy(fixture, os.path.join(data_dir, "state.json"))
    app = subprocess.Popen([installed_app], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           stdout=subprocess.DEVNULL, env=env)
    try:
        shown = window_geometry() is not None
        kind = subprocess.run(["xprop", "-name", TITLE, "_NET_WM_WINDOW_TYPE"],
                              capture_output=True, text=True).stdout
        check(shown and "_NET_WM_WINDOW_TYPE_DIALOG" in kind and app.poll() is None,
              "a damaged state.json is shown in a dialog that waits for the user")
    finally:
        app.terminate()
        _, error = app.communicate(timeout=30)
    check(error.decode().startswith("Saved presets could not be read. The original file has been "
                                    "preserved: "), "the same text is written to stderr")


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--inside":
        app, installed_app, test_host, screenshot = sys.argv[2:6]
        temp = tempfile.mkdtemp(prefix="window-smoke-")
        try:
            run_checks(app, installed_app, test_host, screenshot, temp)
        except Exception as error:  # a hung or vanished window is one more failure
            check(False, f"the smoke test ran to its end ({type(error).__name__}: {error})")
        finally:
            shutil.rmtree(temp, ignore_errors=True)
        return 1 if failures else 0
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    command = [sys.executable, os.path.abspath(__file__), "--inside", *sys.argv[1:]]
    return subprocess.run([WITH_DISPLAY] + command).returncode


if __name__ == "__main__":
    sys.exit(main())
