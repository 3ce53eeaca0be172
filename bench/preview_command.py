#!/usr/bin/python3
"""The photo preview command through the test host against vipsthumbnail -s 1200, interleaved.

    tests/rig/test-printers run -- bench/preview_command.py BUILD_DIR [ROUNDS]

The host is started once with a saved preset for the photo queue; each round times one
render_artwork_preview of a 24 Mpx JPEG (request written, answer line read: the command with
its reply, not the host's start) and one whole vipsthumbnail process of the same file. Prints
each median and ours against vipsthumbnail (below 1 is faster). Everything is written into a
temporary folder.
"""
import hashlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

QUEUE = "photo"
SETTINGS = {"kind": "print_settings", "ok": True, "options": {"media": "na_index-4x6-ext_6x8in"}}


def make_photo(path):
    # Noise is as hard on a JPEG decoder as a photograph; 6000 x 4000 pixels.
    noise = path + ".v"
    subprocess.run(["vips", "gaussnoise", noise, "6000", "4000", "--mean", "128", "--sigma", "40"],
                   check=True)
    subprocess.run(["vips", "bandjoin", noise + " " + noise + " " + noise, path + ".rgb.v"],
                   check=True)
    subprocess.run(["vips", "copy", path + ".rgb.v", path + "[Q=90]"], check=True)
    os.remove(noise)
    os.remove(path + ".rgb.v")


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
    with tempfile.TemporaryDirectory() as folder:
        photo = os.path.join(folder, "photo-24mpx.jpg")
        make_photo(photo)
        host = Host(os.path.join(build, "src", "main", "corvanta-test-host"), folder)
        preset = {"name": "Photo", "printerId": "win-" + hashlib.sha256(QUEUE.encode()).hexdigest(),
                  "scalePercent": 28, "offsetXMm": 0, "offsetYMm": 0}
        preset_id = host.call("save_preset", {"preset": preset})["id"]
        host.call("open_print_settings", {"presetId": preset_id})
        arguments = {"filePath": photo, "presetId": preset_id}
        host.call("render_artwork_preview", arguments)  # the renderer's one-time set-up
        thumbnail = os.path.join(folder, "vips.png")
        ours, theirs = [], []
        for _ in range(rounds):
            start = time.monotonic()
            if not json.loads(host.line("render_artwork_preview", arguments)).get("ok"):
                raise RuntimeError("the preview failed")
            ours.append(time.monotonic() - start)
            start = time.monotonic()
            subprocess.run(["vipsthumbnail", "-s", "1200", photo, "-o", thumbnail], check=True)
            theirs.append(time.monotonic() - start)
        host.close()
    ours_ms = statistics.median(ours) * 1000
    theirs_ms = statistics.median(theirs) * 1000
    print("render_artwork_preview through the host: %.1f ms" % ours_ms)
    print("vipsthumbnail -s 1200, whole process:    %.1f ms" % theirs_ms)
    print("ours / vipsthumbnail: %.2f" % (ours_ms / theirs_ms))


if __name__ == "__main__":
    main()
