#!/usr/bin/python3
"""The photo preview command through the test host against vipsthumbnail -s 1200, interleaved.

    tests/rig/test-printers run -- bench/preview_command.py BUILD_DIR [ROUNDS]

The host is started once with a saved preset for the photo queue; after a warm-up round, each
round times one render_artwork_preview of a real 24 Mpx camera photograph (bench_camera_photo
makes it from one that mate-backgrounds ships; request written, answer line read: the command with
its reply, not the host's start nor this script's parsing of the reply) and one whole
vipsthumbnail process of the same file. Prints each median, the median of the rounds' ratios of
ours to vipsthumbnail (below 1 is faster) and the load average. Everything is written into a temporary folder.
"""
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

QUEUE = "photo"
SETTINGS = {"kind": "print_settings", "ok": True, "options": {"media": "na_index-4x6-ext_6x8in"}}


def make_photo(build, path):
    # A real photograph stretched to 6000 x 4000 pixels at quality 95.
    made = subprocess.run([os.path.join(build, "bench", "bench_camera_photo"), path])
    if made.returncode != 0:
        sys.exit("no camera photograph: install mate-backgrounds")


class Host:
    def __init__(self, program, folder):
        dialogs = os.path.join(folder, "dialogs.json")
        with open(dialogs, "w") as out:
            out.write(json.dumps(SETTINGS) + "\n")
        env = dict(os.environ, HOME=folder, XDG_DATA_HOME=os.path.join(folder, "share"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"))
        self.process = subprocess.Popen(
            [program, "--data-dir", os.path.join(folder, "data"), "--dialogs", dialogs],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, cwd=folder)

    def line(self, command, arguments):
        self.process.stdin.write((json.dumps({"cmd": command, "args": arguments}) + "\n").encode())
        self.process.stdin.flush()
        return self.process.stdout.readline()

    def call(self, command, arguments):
        answer = json.loads(self.line(command, arguments))
        if "ok" not in answer:
            raise RuntimeError(command + ": " + str(answer)[:300])
        return answer["ok"]

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    if shutil.which("vipsthumbnail") is None:
        sys.exit("vipsthumbnail is not installed (Debian package libvips-tools)")
    with tempfile.TemporaryDirectory() as folder:
        photo = os.path.join(folder, "photo-24mpx.jpg")
        make_photo(build, photo)
        host = Host(os.path.join(build, "src", "main", "corvanta-test-host"), folder)
        preset = {"name": "Photo", "printerId": "win-" + hashlib.sha256(QUEUE.encode()).hexdigest(),
                  "scalePercent": 28, "offsetXMm": 0, "offsetYMm": 0}
        preset_id = host.call("save_preset", {"preset": preset})["id"]
        host.call("open_print_settings", {"presetId": preset_id})
        arguments = {"filePath": photo, "presetId": preset_id}
        thumbnail = os.path.join(folder, "vips.png")
        ours, theirs = [], []
        for _ in range(rounds + 1):  # the first round warms up and is not counted
            start = time.monotonic()
            answer = host.line("render_artwork_preview", arguments)
            ours.append(time.monotonic() - start)
            # Parsed untimed: reading a million numbers is this script's cost, not the host's.
            if not json.loads(answer).get("ok"):
                raise RuntimeError("the preview failed")
            start = time.monotonic()
            subprocess.run(["vipsthumbnail", "-s", "1200", photo, "-o", thumbnail], check=True)
            theirs.append(time.monotonic() - start)
        host.close()
    ours, theirs = ours[1:], theirs[1:]
    ratio = statistics.median(a / b for a, b in zip(ours, theirs))
    print("render_artwork_preview through the host: %.1f ms" % (statistics.median(ours) * 1000))
    print("vipsthumbnail -s 1200, whole process:    %.1f ms" % (statistics.median(theirs) * 1000))
    print("ours / vipsthumbnail, median of rounds: %.2f" % ratio)
    print("load average: %s" % open("/proc/loadavg").read().split()[0])


if __name__ == "__main__":
    main()
