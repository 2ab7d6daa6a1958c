#!/usr/bin/env python3
"""Times the real Tarlo program from its start to a visible login window, under Xvfb.

On a School demo tree with demo accounts (made once with tarlo-mkdemo), the program is started
--runs times, each in a fresh home folder; a run ends when a window of the program that has the
login window's shape is visible. Prints every run, then the median and the spread. The poll for
the window is a few xdotool calls (a few milliseconds each), which bounds the resolution.

Usage: startup_to_login.py --tarlo build/bin/Tarlo --mkdemo build/tools/tarlo-mkdemo/tarlo-mkdemo
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from tarlo_e2e import Screen  # noqa: E402  (the e2e script's Xvfb display)


def login_visible(screen, pid):
    """True when a visible window of the process is the login window: titled with the program's name and
    smaller than the splash. (xdotool prints nothing for a chained getwindowgeometry, so each window found is
    asked on its own.)"""
    for w in screen.xdotool("search", "--onlyvisible", "--pid", str(pid), check=False).split():
        if screen.xdotool("getwindowname", w, check=False) != "TARLO":
            continue
        m = re.search(r"Geometry: (\d+)x(\d+)", screen.xdotool("getwindowgeometry", w, check=False))
        if m and int(m.group(1)) < 700 and int(m.group(2)) < 400:
            return True
    return False


def one_run(screen, tarlo, tree, home, timeout):
    env = screen.env()
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    env.update({"XDG_RUNTIME_DIR": runtime, "HOME": home, "XDG_CACHE_HOME": os.path.join(home, "cache"),
                "QT_QPA_PLATFORM": "xcb"})
    start = time.monotonic()
    process = subprocess.Popen([tarlo], cwd=tree, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.monotonic() - start < timeout:
            if process.poll() is not None:
                raise RuntimeError(f"Tarlo ended (exit {process.returncode}) before its login window")
            if login_visible(screen, process.pid):
                return time.monotonic() - start
        raise RuntimeError("no login window in time")
    finally:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarlo", required=True)
    parser.add_argument("--mkdemo", required=True)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"{tool} is missing: scripts/install-deps installs it", file=sys.stderr)
            return 1
    work = tempfile.mkdtemp(prefix="tarlo-startup-")
    screen = Screen(work)
    try:
        tree = os.path.join(work, "school")
        subprocess.run([os.path.abspath(args.mkdemo), "--out", tree, "--type", "school", "--users"], check=True,
                       stdout=subprocess.DEVNULL)
        times = []
        for i in range(args.runs):
            t = one_run(screen, os.path.abspath(args.tarlo), tree, os.path.join(work, f"home{i}"), args.timeout)
            times.append(t)
            print(f"  run {i + 1}: {t * 1000:.0f} ms")
        spread = statistics.stdev(times) * 1000 if len(times) > 1 else 0.0
        print(f"Tarlo to a visible login window (School demo tree): median {statistics.median(times) * 1000:.0f} ms, "
              f"min {min(times) * 1000:.0f}, max {max(times) * 1000:.0f}, stddev {spread:.0f} ms over {len(times)} runs")
    finally:
        screen.close()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
