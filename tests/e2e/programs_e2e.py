#!/usr/bin/env python3
"""Drives Diagnostics and Uninstall under Xvfb with xdotool, started as their menu entries start
them: the program in an application folder beside TARLO.INI and Til.dbf, that folder current.

  1. Diagnostics shows "TARLO Diagnostics" over the demo tree, and closes.
  2. Uninstall while Tarlo runs on the tree: the in-use box, nothing deleted.
  3. After Tarlo is killed (kill -9) Uninstall shows "TARLO 2011 - Uninstaller"; a Tarlo started
     meanwhile stops with its box; Uninstall removes exactly the listed files.

Screenshots of each step go to the --out folder. Exit status 0 when every step passed.

Usage: programs_e2e.py --bin FOLDER --mkdemo PATH --write-til PATH --out FOLDER
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarlo_e2e import TIMEOUT, TABLE_PASSWORD, Failure, run_steps_on_screen, unnamed_dialog  # noqa: E402


class Program:
    """A program of the application folder, started in it as its menu entry does."""

    def __init__(self, screen, path, folder, home, name):
        env = screen.env()
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update({"XDG_RUNTIME_DIR": runtime, "HOME": home, "XDG_CACHE_HOME": os.path.join(home, "cache"),
                    "QT_QPA_PLATFORM": "xcb"})
        self.log_path = os.path.join(home, name + ".log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([path], cwd=folder, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def wait(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.log_path} did not end")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def listing(root):
    out = set()
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            out.add(os.path.relpath(os.path.join(folder, name), root))
    return out


def install(args, work):
    """An installation as the installer leaves it: the application folder with the programs,
    TARLO.INI and Til.dbf, and the data tree."""
    app = os.path.join(work, "TARLOApp")
    data = os.path.join(work, "TARLOData")
    subprocess.run([args.mkdemo, "--out", data, "--type", "school", "--users"], check=True,
                   stdout=subprocess.DEVNULL)
    os.remove(os.path.join(data, "TARLO.INI"))
    os.makedirs(app)
    for name in ("Diagnostics", "Uninstall", "VERSION"):
        shutil.copy2(os.path.join(args.bin, name), app)
    # The main program stays in the build folder; a link stands for it.
    os.symlink(os.path.join(args.bin, "Tarlo"), os.path.join(app, "Tarlo"))
    with open(os.path.join(app, "TARLO.INI"), "w") as f:
        f.write(f"[TARLO]\nData Directory={data}\n")
    rows = [("AppDir", app)] + [("AppFile", os.path.join(app, n)) for n in
                                ("Tarlo", "Diagnostics", "Uninstall", "VERSION", "Til.dbf")]
    rows.append(("DataDir", data))
    for folder, _, files in os.walk(data):
        rows += [("DataFile", os.path.join(folder, n)) for n in sorted(files)]
    text = "".join(f"{kind}\t{item}\n" for kind, item in rows)
    subprocess.run([args.write_til, os.path.join(app, "Til.dbf"), TABLE_PASSWORD], input=text, text=True,
                   check=True)
    return app, data, [item for kind, item in rows if kind.endswith("File")]


def diagnostics(screen, app, work):
    print("== Diagnostics from its menu entry")
    program = Program(screen, os.path.join(app, "Diagnostics"), app, os.path.join(work, "home-diag"), "diagnostics")
    try:
        window, _ = screen.wait_for(program.pid, 'the window "TARLO Diagnostics"',
                                    lambda w, name: name == "TARLO Diagnostics", program.process)
        screen.shot("diagnostics")
        screen.focus(window)
        screen.key("Escape")
        program.wait()
    finally:
        program.kill()


def uninstall(screen, args, app, data, listed, work):
    home = os.path.join(work, "home")

    print("== Uninstall while Tarlo runs on the tree")
    tarlo = Program(screen, os.path.join(app, "Tarlo"), app, home, "tarlo1")
    try:
        unnamed_dialog(screen, tarlo.pid, tarlo.process, "Tarlo's login window")
        before = listing(app) | listing(data)
        refused = Program(screen, os.path.join(app, "Uninstall"), app, os.path.join(work, "home-u1"), "uninstall1")
        try:
            box, _ = screen.wait_for(refused.pid, "the in-use box", lambda w, name: name == "Error", refused.process)
            screen.shot("uninstall-in-use")
            screen.focus(box)
            screen.key("Return")
            refused.wait()
        finally:
            refused.kill()
        if listing(app) | listing(data) != before:
            raise Failure(f"files changed while Tarlo ran: {sorted((listing(app) | listing(data)) ^ before)}")
        print("  refused, nothing deleted")
        subprocess.run(["kill", "-9", str(tarlo.pid)], check=True)
        tarlo.wait()
    finally:
        tarlo.kill()

    print("== Uninstall after Tarlo was killed")
    program = Program(screen, os.path.join(app, "Uninstall"), app, os.path.join(work, "home-u2"), "uninstall2")
    try:
        window, _ = screen.wait_for(program.pid, 'the window "TARLO 2011 - Uninstaller"',
                                    lambda w, name: name == "TARLO 2011 - Uninstaller", program.process)
        screen.shot("uninstaller-welcome")

        late = Program(screen, os.path.join(app, "Tarlo"), app, home, "tarlo2")
        try:
            box, _ = screen.wait_for(late.pid, "Tarlo's box", lambda w, name: name == "Error", late.process)
            screen.shot("tarlo-while-uninstalling")
            screen.focus(box)
            screen.key("Return")
            if late.wait() == 0:
                raise Failure("Tarlo went on while the tree was being uninstalled")
        finally:
            late.kill()
        print("  a Tarlo started meanwhile stopped")

        screen.focus(window)
        screen.key("Return")  # Uninstall
        question, _ = screen.wait_for(program.pid, "the confirmation", lambda w, name: name == "Confirm",
                                      program.process)
        screen.shot("uninstaller-confirmation")
        screen.focus(question)
        screen.key("Return")  # Yes
        deadline = time.monotonic() + TIMEOUT
        while os.path.exists(os.path.join(app, "Til.dbf")) or os.path.exists(listed[-1]):
            if time.monotonic() > deadline or program.process.poll() is not None:
                raise Failure("the files were not removed")
            time.sleep(0.25)
        time.sleep(1)
        screen.shot("uninstaller-complete")
        screen.focus(window)
        screen.key("Return")  # Close
        program.wait()
    finally:
        program.kill()
    if listing(app) != {"TARLO.INI"}:
        raise Failure(f"left in the application folder: {sorted(listing(app))}")
    kept = [p for p in listed if os.path.lexists(p)]
    if kept:
        raise Failure(f"listed files left: {kept}")
    print("  removed the listed files, kept TARLO.INI")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--mkdemo", required=True)
    parser.add_argument("--write-til", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    for name in ("bin", "mkdemo", "write_til", "out"):
        setattr(args, name, os.path.abspath(getattr(args, name)))

    def installed_and_removed(screen, work):
        app, data, listed = install(args, work)
        diagnostics(screen, app, work)
        uninstall(screen, args, app, data, listed, work)

    return run_steps_on_screen(args.out, "tarlo-programs-e2e-", [installed_and_removed])


if __name__ == "__main__":
    sys.exit(main())
