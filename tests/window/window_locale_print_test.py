#!/usr/bin/env python3
"""A page printed from the real window of a German user, checked at the test printer.

GTK takes the user's locale when the window starts, so numbers written through the C library's
locale functions would read "39,6850" from then on. The test makes de_DE.UTF-8 with localedef in
its own folder, saves a preset for the photo queue through the test host, starts corvanta-print
in that locale under a virtual display, prints a PDF through the page's invoke, and checks the
document the scheduler received with qpdf --check and pdfinfo.

usage: window_locale_print_test.py <corvanta-print> <corvanta-test-host> <test-printers>
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_smoke_test import WITH_DISPLAY, Window, check, failures, window_environment  # noqa: E402
from window_smoke_test import SignedInDesktop  # noqa: E402
from window_smoke_test import one_page_pdf as smoke_one_page_pdf  # noqa: E402

SETTINGS = {"kind": "print_settings", "ok": True,
            "options": {"media": "na_index-4x6-ext_6x8in", "copies": "1"}}
# The photo queue's 6 × 8 in sheet.
SHEET_POINTS = "432 x 576 pts"


def one_page_pdf(path):
    """100 × 150 mm, one filled square."""
    with open(path, "wb") as out:
        out.write(smoke_one_page_pdf(283, 425, 150))


def german_locale(folder):
    os.makedirs(folder)
    # localedef exits non-zero for mere warnings; whether the locale loads is checked below.
    subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(folder, "de_DE.UTF-8")],
                   capture_output=True)
    env = dict(os.environ, LOCPATH=folder, LC_ALL="de_DE.UTF-8", LANG="de_DE.UTF-8")
    shown = subprocess.run(["printf", "%.1f", "1.5"], capture_output=True, text=True, env=env)
    return env if shown.stdout == "1,5" else None


def saved_preset(test_host, data_dir, temp, env):
    """A preset of the photo queue with saved driver settings, made through the test host."""
    dialogs = os.path.join(temp, "dialogs.jsonl")
    with open(dialogs, "w") as out:
        out.write(json.dumps(SETTINGS) + "\n")

    def ask(lines):
        done = subprocess.run([test_host, "--data-dir", data_dir, "--dialogs", dialogs],
                              input="".join(json.dumps(line) + "\n" for line in lines),
                              capture_output=True, text=True, env=env, timeout=120)
        return [json.loads(line) for line in done.stdout.splitlines()]

    printers = ask([{"cmd": "get_printers", "args": {}}])[0]["ok"]
    photo = next(printer["id"] for printer in printers if printer["name"] == "photo")
    preset = {"name": "Photo", "printerId": photo, "scalePercent": 100, "offsetXMm": 0,
              "offsetYMm": 0}
    created = ask([{"cmd": "save_preset", "args": {"preset": preset}}])[0]["ok"]
    opened = ask([{"cmd": "open_print_settings", "args": {"presetId": created["id"]}}])[0]
    check(opened.get("ok", {}).get("saved") is True, "the preset's print settings are saved")
    return created["id"]


def received_document(user, timeout=30):
    """The spool file of the one job `user` sent, once the scheduler has it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        # Other tests print to the same scheduler at the same time: only this user's jobs count.
        jobs = subprocess.run(["lpstat", "-W", "all", "-u", user], capture_output=True,
                              text=True).stdout
        found = [number for number, owner in re.findall(r"^\S+-(\d+)\s+(\S+)\s", jobs, re.MULTILINE)
                 if owner == user]
        if found:
            path = os.path.join(os.environ["CORVANTA_RIG_ROOT"], "cupsd", "spool",
                                "d%05d-001" % int(found[-1]))
            if os.path.exists(path):
                return path
        time.sleep(0.2)
    return None


def run_checks(app, test_host, temp):
    env = window_environment(temp)
    desktop = SignedInDesktop(temp, env)
    try:
        print_from_window(app, test_host, temp, env, desktop)
    finally:
        desktop.close()


def print_from_window(app, test_host, temp, env, desktop):
    env["CUPS_USER"] = "corvanta-window-%d" % os.getpid()
    data_dir = os.path.join(env["XDG_DATA_HOME"], "com.corvanta.assist")
    preset_id = saved_preset(test_host, data_dir, temp, env)

    german = german_locale(os.path.join(temp, "locales"))
    check(german is not None, "localedef made de_DE.UTF-8, whose decimal point is a comma")
    if german is None:
        return
    env.update({key: german[key] for key in ("LOCPATH", "LC_ALL", "LANG")})
    pdf = os.path.join(temp, "page.pdf")
    one_page_pdf(pdf)

    window = Window(app, env, desktop.window_options())
    try:
        desktop.sign_in(window)
        answer = window.eval(f"""
            try {{ return {{ ok: await window.__corvanta.invoke('print_file',
                {json.dumps({"filePath": pdf, "presetId": preset_id})}) }}; }}
            catch (error) {{ return {{ error }}; }}""")
        check(answer.get("ok", {}).get("status") == "submitted",
              f"print_file from the window submits the page: {answer}")
        window.send("close")
        check(window.process.wait(timeout=30) == 0, "closing the window ends the application")
    finally:
        if window.process.poll() is None:
            window.process.kill()
            window.process.wait()

    document = received_document(env["CUPS_USER"])
    check(document is not None, "the scheduler holds the job's document")
    if document is None:
        return
    checked = subprocess.run(["qpdf", "--check", document], capture_output=True, text=True)
    check(checked.returncode == 0, "qpdf --check finds no fault: " + checked.stdout.strip()[-200:])
    info = subprocess.run(["pdfinfo", document], capture_output=True, text=True)
    sizes = re.findall(r"^Page size:\s+(.*)$", info.stdout, re.MULTILINE)
    pages = re.findall(r"^Pages:\s+(\d+)$", info.stdout, re.MULTILINE)
    check(pages == ["1"] and sizes == [SHEET_POINTS],
          f"pdfinfo reads one page of the sheet's size ({SHEET_POINTS}): {pages} {sizes} "
          + info.stderr.strip()[:200])


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--inside":
        app, test_host = sys.argv[2:4]
        temp = tempfile.mkdtemp(prefix="window-locale-")
        try:
            run_checks(app, test_host, temp)
        except Exception as error:  # a hung or vanished window is one more failure
            check(False, f"the test ran to its end ({type(error).__name__}: {error})")
        finally:
            shutil.rmtree(temp, ignore_errors=True)
        return 1 if failures else 0
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    app, test_host, printers = sys.argv[1:4]
    command = [sys.executable, os.path.abspath(__file__), "--inside", app, test_host]
    if "CORVANTA_RIG_ROOT" not in os.environ:
        command = [printers, "run", "--"] + command
    return subprocess.run([WITH_DISPLAY] + command).returncode


if __name__ == "__main__":
    sys.exit(main())
