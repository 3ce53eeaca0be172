#!/usr/bin/env python3
"""The steps of scripts/first-run around a stand-in window that notes what it was given: on a
desktop that has a session bus with a Secret Service and print queues the run uses them, points
the window at the account stand-in, keeps its data in the run's folder and offers chromium behind
the user's own default browser, and starts the virtual printers when the print system lists no
queue; a second run reuses the stand-in the first one started, which stops it; a failed step names
itself and what would help, and leaves nothing running; so does a run that is terminated. Without
a display the run command stops at once, installing and building nothing; an old Node.js stops
scripts/install-deps before it installs anything.

usage: first_run_steps_test.py <test-printers>
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
# Imported from the source tree, which a test run leaves as it was.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from signed_in_desktop import KeyringSession, _bus_config  # noqa: E402

FIRST_RUN = os.path.join(SOURCE, "scripts", "first-run")
PLACEHOLDER = "cp_00000000000000000000000000000000"
ISSUED = "cp_0123456789abcdef0123456789abcdef"
ENTRY = "corvanta-run-chromium.desktop"
# Notes its arguments and environment, then waits until told to end. The environment's file
# appears whole, since the test reads it as soon as it is there.
STUB_WINDOW = """#!/bin/sh
printf '%s\\n' "$@" >"$STUB_NOTES/args"
env >"$STUB_NOTES/env.part" && mv "$STUB_NOTES/env.part" "$STUB_NOTES/env"
while [ ! -e "$STUB_NOTES/end" ]; do sleep 0.05; done
"""

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def fake_build(folder, client_id, with_window=True):
    """A build folder with the two settings the run reads, and the stand-in window."""
    os.makedirs(os.path.join(folder, "src", "main"))
    with open(os.path.join(folder, "CMakeCache.txt"), "w") as cache:
        cache.write(f"CORVANTA_APP_IDENTIFIER:STRING=com.corvanta.assist\n"
                    f"CORVANTA_CLOUD_CLIENT_ID:STRING={client_id}\n")
    if with_window:
        window = os.path.join(folder, "src", "main", "corvanta-print-test-window")
        with open(window, "w") as out:
            out.write(STUB_WINDOW)
        os.chmod(window, 0o755)
    return folder


def wait_until(condition, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] != "Z"


class Run:
    def __init__(self, build, folder, env, notes):
        os.makedirs(notes, exist_ok=True)
        self.notes, self.folder = notes, folder
        self.log_path = os.path.join(notes, "run.log")
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen([FIRST_RUN, build, folder], stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log,
                                            env=dict(env, STUB_NOTES=notes))

    def window_started(self):
        return wait_until(lambda: os.path.exists(os.path.join(self.notes, "env")))

    def arguments(self):
        with open(os.path.join(self.notes, "args")) as lines:
            return lines.read().splitlines()

    def environment(self):
        with open(os.path.join(self.notes, "env")) as lines:
            return dict(line.split("=", 1) for line in lines.read().splitlines() if "=" in line)

    def end_window(self):
        open(os.path.join(self.notes, "end"), "w").close()
        return self.process.wait(timeout=120)

    def said(self):
        with open(self.log_path) as log:
            return log.read()

    def stand_in_pid(self):
        with open(os.path.join(self.folder, "account", "stand-in.json")) as record:
            return json.load(record)["pid"]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=120)


def desktop(temp):
    """A user's session: a home of its own; the test adds the session bus."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("DBUS_", "XDG_"))}
    env["HOME"] = os.path.join(temp, "home")
    for name, below in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                        ("XDG_RUNTIME_DIR", "runtime")):
        env[name] = os.path.join(env["HOME"], below)
        os.makedirs(env[name], mode=0o700)
    env["XDG_DATA_DIRS"] = "/usr/local/share:/usr/share"
    env["XDG_CONFIG_DIRS"] = "/etc/xdg"
    return env


def https_handler(env):
    shown = subprocess.run(["gio", "mime", "x-scheme-handler/https"], capture_output=True,
                           text=True, env=env).stdout
    return shown.splitlines()[0] if shown else ""


def check_desktop_run(temp, env):
    """The run on a full desktop, and a second run beside it."""
    build = fake_build(os.path.join(temp, "build"), PLACEHOLDER)
    folder = os.path.join(temp, "run")
    first = Run(build, folder, env, os.path.join(temp, "first"))
    second = None
    try:
        check(first.window_started(), "the run starts the window")
        said = first.said()
        check("using your own keyring" in said, "a session bus with a Secret Service is used")
        check("printing to this machine's queues" in said, "the machine's queues are used")
        arguments = first.arguments()
        host = arguments[1] if len(arguments) > 1 else ""
        check(arguments == ["--cloud-api", host, "--cloud-web", host, "--cloud-ca",
                            os.path.join(folder, "account", "ca.pem")]
              and host.startswith("127.0.0.1:"),
              f"the window is pointed at the stand-in: {arguments}")
        window_env = first.environment()
        check(window_env["XDG_DATA_HOME"] == os.path.join(folder, "data"),
              "the window's data folder is the run's")
        check(window_env["XDG_DATA_DIRS"] == ":".join([os.path.join(folder, "desktop"),
                                                        env["XDG_DATA_HOME"], env["XDG_DATA_DIRS"]])
              and window_env["XDG_CONFIG_DIRS"] == os.path.join(folder, "desktop-config")
              + ":/etc/xdg", "the run's browser entry comes ahead of the system's folders")
        check(window_env["DBUS_SESSION_BUS_ADDRESS"] == env["DBUS_SESSION_BUS_ADDRESS"]
              and window_env["CUPS_SERVER"] == env["CUPS_SERVER"],
              "the window gets the user's session bus and print system")
        check(https_handler(window_env).endswith(f": {ENTRY}"),
              "without a default browser of the user's, chromium opens https addresses")
        own = os.path.join(env["XDG_DATA_HOME"], "applications")
        os.makedirs(own)
        with open(os.path.join(own, "own-browser.desktop"), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Own browser\nExec=true %u\n"
                      "MimeType=x-scheme-handler/https;\n")
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as out:
            out.write("[Default Applications]\nx-scheme-handler/https=own-browser.desktop\n")
        check(https_handler(window_env).endswith(": own-browser.desktop"),
              "the user's own default browser comes before chromium")
        os.remove(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"))

        stand_in = first.stand_in_pid()
        second = Run(build, folder, env, os.path.join(temp, "second"))
        check(second.window_started(), "a second run starts its window")
        check("of an earlier run answers" in second.said() and second.arguments() == arguments,
              "the second run reuses the first run's stand-in")
        check(second.end_window() == 0 and alive(stand_in),
              "the second run leaves the first run's stand-in running")
        check(first.end_window() == 0 and wait_until(lambda: not alive(stand_in), 30),
              "the run that started the stand-in stops it")
    finally:
        for run in (second, first):
            if run is not None:
                run.stop()


def check_terminated_run(temp, env):
    build = fake_build(os.path.join(temp, "build-terminated"), PLACEHOLDER)
    run = Run(build, os.path.join(temp, "run-terminated"), env, os.path.join(temp, "terminated"))
    try:
        check(run.window_started(), "the run to be terminated starts its window")
        stand_in = run.stand_in_pid()
        window = int(subprocess.run(["pgrep", "-P", str(run.process.pid)], capture_output=True,
                                    text=True).stdout.split()[0])
        run.process.send_signal(signal.SIGTERM)
        status = run.process.wait(timeout=120)
        check(status != 0 and not alive(window) and not alive(stand_in),
              f"a terminated run stops its window and the stand-in ({status})")
    finally:
        run.stop()


def check_print_system_without_queues(temp, env):
    """A print system that answers but lists no queue gets the virtual printers for the run."""
    build = fake_build(os.path.join(temp, "build-no-queues"), PLACEHOLDER)
    empty = dict(env, CUPS_SERVER=os.environ["CORVANTA_RIG_EMPTY_SERVER"])
    run = Run(build, os.path.join(temp, "run-no-queues"), empty, os.path.join(temp, "no-queues"))
    try:
        check(run.window_started(), "the run on a print system without queues starts its window")
        said, window_env = run.said(), run.environment()
        listed = subprocess.run(["lpstat", "-e"], capture_output=True, text=True, env=window_env,
                                timeout=60).stdout.split()
        check("lists no queue: started the virtual printers" in said
              and window_env["CUPS_SERVER"] != empty["CUPS_SERVER"] and "photo" in listed,
              f"a print system that lists no queue gets the virtual printers: {listed}")
        check(run.end_window() == 0, "the run without queues ends with its window")
    finally:
        run.stop()


def check_failed_steps(temp, env):
    bare_folder = os.path.join(temp, "bare-bus")
    os.makedirs(bare_folder)
    with open(os.path.join(bare_folder, "bus.conf"), "w") as out:
        out.write(_bus_config(os.path.join(bare_folder, "bus")))
    config = os.path.join(bare_folder, "bus.conf")
    bare = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                             "--print-address=1"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        bare_address = bare.stdout.readline().strip()
        rows = [
            ("a session bus without a Secret Service", PLACEHOLDER, True, bare_address,
             "opening secure account storage failed", "gnome-keyring"),
            ("an issued client id on the user's keyring", ISSUED, True,
             env["DBUS_SESSION_BUS_ADDRESS"], "opening secure account storage failed",
             "placeholder client id"),
            ("no window in the build", PLACEHOLDER, False, env["DBUS_SESSION_BUS_ADDRESS"],
             "checking the build failed",
             "cmake --build"),
        ]
        for number, (name, client_id, with_window, bus, step, hint) in enumerate(rows):
            build = fake_build(os.path.join(temp, f"build-{number}"), client_id, with_window)
            folder = os.path.join(temp, f"run-{number}")
            run = Run(build, folder, dict(env, DBUS_SESSION_BUS_ADDRESS=bus),
                      os.path.join(temp, f"notes-{number}"))
            try:
                status = run.process.wait(timeout=120)
            finally:
                run.stop()
            said = run.said()
            check(status == 1 and step in said and hint in said,
                  f"{name}: the run stops and says which step failed and why: {said.strip()!r}")
            check(not os.path.exists(os.path.join(run.notes, "args")),
                  f"{name}: no window is started")
            record = os.path.join(folder, "account", "stand-in.json")
            if os.path.exists(record):
                check(wait_until(lambda: not alive(run.stand_in_pid()), 30),
                      f"{name}: the stand-in it started is stopped")
    finally:
        bare.terminate()
        bare.wait(timeout=30)


def noted_tools(folder, noted, node_version):
    """Stand-ins of the installers and builders that note their calls, and a node of a version."""
    os.makedirs(folder)
    for name in ("apt-get", "dpkg-query", "sudo", "npm", "cmake", "ninja", "python3"):
        with open(os.path.join(folder, name), "w") as out:
            out.write(f"#!/bin/sh\necho {name} >>'{noted}'\nexit 1\n")
        os.chmod(os.path.join(folder, name), 0o755)
    with open(os.path.join(folder, "node"), "w") as out:
        out.write(f"#!/bin/sh\necho v{node_version}\n")
    os.chmod(os.path.join(folder, "node"), 0o755)
    return folder + ":/usr/bin:/bin"


def check_no_display(temp):
    """Without a display the run command says how to start it, before it installs or builds."""
    noted = os.path.join(temp, "noted-calls")
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["PATH"] = noted_tools(os.path.join(temp, "noted-tools"), noted, "22.1.0")
    started = time.monotonic()
    done = subprocess.run([os.path.join(SOURCE, "scripts", "run")], capture_output=True,
                          text=True, env=env, timeout=60, stdin=subprocess.DEVNULL)
    took = time.monotonic() - started
    check(done.returncode == 1 and "xvfb-run -a scripts/run" in done.stderr and took < 5,
          f"without a display the run command stops at once with the xvfb-run hint ({took:.2f} s)")
    check(not os.path.exists(noted), "without a display nothing is installed or built")


def check_old_node(temp):
    """Node.js older than the booth helper's 20.9 is named before anything is installed."""
    for number, (version, refused) in enumerate([("18.19.0", True), ("20.8.1", True),
                                                 ("20.9.0", False)]):
        noted = os.path.join(temp, f"node-{number}-calls")
        path = noted_tools(os.path.join(temp, f"node-{number}-tools"), noted, version)
        done = subprocess.run([os.path.join(SOURCE, "scripts", "install-deps")],
                              capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, PATH=path), stdin=subprocess.DEVNULL)
        named = f"is {version}; the build needs Node.js 20.9 or later" in done.stderr
        if refused:
            check(done.returncode == 1 and named and not os.path.exists(noted),
                  f"install-deps stops at node {version} and says what to install: "
                  f"{done.stderr.strip()[:120]!r}")
        else:
            check(not named and os.path.exists(noted), f"install-deps goes on with node {version}")


def run_checks(temp):
    check_no_display(temp)
    check_old_node(temp)
    env = desktop(temp)
    keyring = KeyringSession(os.path.join(temp, "session-bus"), env)
    try:
        check_desktop_run(temp, env)
        check_terminated_run(temp, env)
        check_print_system_without_queues(temp, env)
        check_failed_steps(temp, env)
    finally:
        keyring.close()


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--inside":
        temp = tempfile.mkdtemp(prefix="first-run-steps-")
        try:
            run_checks(temp)
        except Exception as error:  # a run that hung or vanished is one more failure
            check(False, f"the checks ran to their end ({type(error).__name__}: {error})")
        finally:
            shutil.rmtree(temp, ignore_errors=True)
        return 1 if failures else 0
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    command = [sys.executable, os.path.abspath(__file__), "--inside"]
    if "CORVANTA_RIG_ROOT" not in os.environ:
        command = [sys.argv[1], "run", "--"] + command
    return subprocess.run(command).returncode


if __name__ == "__main__":
    sys.exit(main())
