#!/usr/bin/env python3
"""Drives the setup package under Xvfb with xdotool keys, as a user at a screen would.

  1. Tarlo2020Setup.run, copied into a scratch folder, is started with a scratch HOME; the wizard
     is taken through a School Main installation for LA 999, school 9991234, into the default
     folders beneath $HOME/MervaneSystems/TARLO, one screenshot per page.
  2. The installation's menu entry is read and its Exec line run in its Path folder: the installed
     Tarlo starts on the new tree and asks its first-use question (create the System manager).

Screenshots go to the --out folder. Exit status 0 when every step passed.

Usage: installer_e2e.py --package PATH --out FOLDER
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarlo_e2e import TIMEOUT, Failure, Screen  # noqa: E402

WIZARD = "TARLO Installer Wizard"


def as_user(argv):
    """As root (CI), the package runs as the unprivileged user nobody, as a school's user would run it:
    a root installation would write below /srv and into the system's menus."""
    if os.geteuid() != 0:
        return argv
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", *argv]


def find_window(screen, name, process=None, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process is not None and process.poll() is not None:
            raise Failure(f"the program ended (exit {process.returncode}) while waiting for {name!r}")
        ids = screen.xdotool("search", "--onlyvisible", "--name", f"^{name}$", check=False).split()
        if ids:
            return ids[-1]
        time.sleep(0.25)
    screen.shot("timed-out")
    raise Failure(f"timed out waiting for the window {name!r}")


def page(screen, window, name, *keys, typed=None):
    """Takes the page's picture, then answers it."""
    screen.focus(window)
    screen.shot(name)
    if typed:
        screen.type(typed)
    for k in keys:
        screen.key(k)


def environment(screen, home):
    env = screen.env()
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    if os.geteuid() == 0:
        os.chown(runtime, 65534, 65534)
    env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                "XDG_CONFIG_HOME": os.path.join(home, ".config"), "QT_QPA_PLATFORM": "xcb"})
    return env


def install(screen, package, home, work):
    print("== the setup package through a School Main installation")
    env = environment(screen, home)
    env["TMPDIR"] = os.path.join(work, "tmp")
    os.makedirs(env["TMPDIR"])
    os.chmod(env["TMPDIR"], 0o777)
    log = open(os.path.join(work, "setup.log"), "w")
    process = subprocess.Popen(as_user([package]), cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        wizard = find_window(screen, WIZARD, process)
        page(screen, wizard, "welcome", "space")                     # New Install has the focus
        page(screen, wizard, "information", "space", "Return")       # I have read ...; Next
        page(screen, wizard, "customer", "Return", typed="999")      # LA 999
        page(screen, wizard, "module", "space", "Return")            # School module
        page(screen, wizard, "school", "Return", typed="9991234")
        page(screen, wizard, "installation-type", "space", "Return")  # Main
        page(screen, wizard, "mis", "space", "Return")               # SIMS .net
        page(screen, wizard, "historic-data", "Down", "Return")      # 2026
        page(screen, wizard, "folders", "Return")                    # the default folders
        page(screen, wizard, "licence", "Tab", "space", "Return")    # I agree
        page(screen, wizard, "summary", "Return")                    # Install
        deadline = time.monotonic() + TIMEOUT
        app = os.path.join(home, "MervaneSystems", "TARLO", "TARLOApp")
        while time.monotonic() < deadline and not any(n.startswith("TarloInstallLog") for n in os.listdir(app)):
            if process.poll() is not None:
                break
            if os.path.exists(os.path.join(app, "TARLO.INI")):
                time.sleep(1)
                break
            time.sleep(0.25)
        page(screen, wizard, "done", "Return")                       # Finish
        process.wait(TIMEOUT)
    finally:
        if process.poll() is None:
            screen.shot("still-running")
            process.kill()
            process.wait()
        log.close()
    if process.returncode != 0:
        raise Failure(f"the setup package ended with {process.returncode}: {open(log.name).read()}")
    logs = [n for n in os.listdir(app) if n.startswith("TarloInstallLog")]
    if len(logs) != 1:
        raise Failure(f"no install log in {app}: {os.listdir(app)}")
    text = open(os.path.join(app, logs[0]), encoding="utf-8").read()
    for line in ("School module installation selected", "Main installation selected",
                 "Schools successfully created", "TARLO program group successfully created"):
        if line not in text:
            raise Failure(f"the install log lacks {line!r}:\n{text}")
    if os.listdir(env["TMPDIR"]):
        raise Failure(f"the package left {os.listdir(env['TMPDIR'])} in its temporary folder")
    print(f"  installed into {app}; log {logs[0]}; the package's temporary folder removed")
    return app


def run_menu_entry(screen, home):
    print("== the installed Tarlo started by its menu entry")
    entry = os.path.join(home, ".local", "share", "applications", "tarlo", "tarlo.desktop")
    fields = {}
    for line in open(entry, encoding="utf-8"):
        if "=" in line:
            key, value = line.rstrip("\n").split("=", 1)
            fields[key] = value
    argv = shlex.split(fields["Exec"])
    env = environment(screen, home)
    log = open(os.path.join(home, "tarlo.log"), "w")
    process = subprocess.Popen(as_user(argv), cwd=fields["Path"], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        find_window(screen, "Confirm", process)
        screen.shot("first-use-question")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        log.close()
    print("  the first-use question is shown")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--package", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    work = tempfile.mkdtemp(prefix="tarlo-installer-e2e-")
    os.chmod(work, 0o777)
    screen = None
    try:
        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, "Desktop"))
        package = os.path.join(work, "Tarlo2020Setup.run")
        shutil.copy(args.package, package)
        for folder, dirs, files in os.walk(work):
            os.chmod(folder, 0o777)
        screen = Screen(args.out)
        install(screen, package, home, work)
        run_menu_entry(screen, home)
    except Failure as e:
        print(f"FAILED: {e}")
        return 1
    finally:
        if screen is not None:
            screen.close()
        shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
