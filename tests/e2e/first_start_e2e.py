#!/usr/bin/env python3
"""Starts Tarlo under Xvfb as the README's first command (scripts/run) does once it has built the programs:
through scripts/start-demo, which makes the School demo tree when there is none and starts the program in
the tree's folder.

  1. No tree yet: start-demo makes it with tarlo-mkdemo (TARLO.INI naming the tree, no user accounts) and
     starts build/bin/Tarlo in the tree's folder; the program asks the first-use question ("Confirm": a
     System Manager account must now be created). No, and No again: the program says it will close, and
     ends; the tree still has no account.
  2. Started again: the tree is kept as it is (not made again) and the same question comes.

Screenshots of each step go to the --out folder. Exit status 0 when every step passed.

Usage: first_start_e2e.py --start-demo PATH --build FOLDER --out FOLDER
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarlo_e2e import TIMEOUT, Failure, desktop_folders, run_steps_on_screen  # noqa: E402

# Making the tree comes before the program's own start, so the question may take longer than a window.
FIRST_QUESTION_TIMEOUT = 3 * TIMEOUT


class StartedDemo:
    """scripts/start-demo run from `folder` (as scripts/run runs it from the checkout) on the relative
    demo folder `demo`, with a home of its own."""

    def __init__(self, screen, args, folder, demo, home):
        env = screen.env()
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update({"XDG_RUNTIME_DIR": runtime, "HOME": home, "XDG_CACHE_HOME": os.path.join(home, "cache"),
                    "QT_QPA_PLATFORM": "xcb"})
        env.update(desktop_folders(home, True))
        self.log_path = os.path.join(home, "start-demo.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([args.start_demo, args.build, demo], cwd=folder, env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        # The script ends by replacing itself with the program: the same process.
        self.pid = self.process.pid

    def wait(self):
        try:
            return self.process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("Tarlo did not end")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def ini_data_directory(tree):
    with open(os.path.join(tree, "TARLO.INI"), encoding="utf-8") as f:
        for line in f:
            key, _, value = line.partition("=")
            if key.strip().lower() == "data directory":
                return value.strip()
    raise Failure(f"{tree}/TARLO.INI names no Data Directory")


def first_use_question(screen, args, started, tree, shot):
    """Waits for the first-use question of the program started on `tree`, checks that the program is
    the build's Tarlo running in the tree's folder, and answers No twice; the program ends."""
    question, _ = screen.wait_for(started.pid, "the first-use question", lambda w, name: name == "Confirm",
                                  started.process, timeout=FIRST_QUESTION_TIMEOUT)
    screen.shot(shot)
    program = os.path.realpath(f"/proc/{started.pid}/exe")
    if program != os.path.realpath(os.path.join(args.build, "bin", "Tarlo")):
        raise Failure(f"the program started is {program}")
    folder = os.path.realpath(f"/proc/{started.pid}/cwd")
    if folder != os.path.realpath(tree):
        raise Failure(f"Tarlo runs in {folder}, not in the demo tree's folder {tree}")
    screen.focus(question)
    screen.key("Tab", "space")  # No: the question is asked once more
    again, _ = screen.wait_for(started.pid, "the question asked again",
                               lambda w, name: name == "Confirm" and w != question, started.process)
    screen.shot(shot + "-again")
    screen.focus(again)
    screen.key("Tab", "space")  # No
    closing, _ = screen.wait_for(started.pid, "the closing message", lambda w, name: name == "Information",
                                 started.process)
    screen.shot(shot + "-closing")
    screen.focus(closing)
    screen.key("Return")
    status = started.wait()
    if status != 0:
        raise Failure(f"Tarlo ended with exit code {status}")


def dump_users(args, tree):
    done = subprocess.run([os.path.join(args.build, "tools", "tarlo-dbf", "tarlo-dbf"), "dump",
                           os.path.join(tree, "Data", "SET", "USERS.DBF"), "--password", "k#r#vbo"],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"tarlo-dbf could not read USERS.DBF: {done.stderr}")
    return [line for line in done.stdout.splitlines()[1:] if line.strip()]


def first_start(screen, args, work):
    print("== scripts/start-demo on a checkout without a demo tree: the tree is made, Tarlo asks the first-use question")
    tree = os.path.join(work, "demo", "school")
    started = StartedDemo(screen, args, work, os.path.join("demo", "school"), os.path.join(work, "home1"))
    try:
        first_use_question(screen, args, started, tree, "first-start-question")
    finally:
        started.kill()
    data = ini_data_directory(tree)
    if os.path.realpath(os.path.join(tree, data)) != os.path.realpath(tree):
        raise Failure(f"the demo tree's TARLO.INI names {data}, not the tree")
    users = dump_users(args, tree)
    if users:
        raise Failure(f"USERS.DBF of the new tree holds {users}")
    print("  the School tree made in demo/school, Tarlo started in it, No twice closed it; no account made")


def second_start(screen, args, work):
    print("== scripts/start-demo again: the tree is kept, the same question comes")
    tree = os.path.join(work, "demo", "school")
    pupils = os.path.join(tree, "Data", "PPD", "Pupils.dbf")
    before = os.stat(pupils).st_mtime_ns
    started = StartedDemo(screen, args, work, os.path.join("demo", "school"), os.path.join(work, "home2"))
    try:
        first_use_question(screen, args, started, tree, "second-start-question")
    finally:
        started.kill()
    if os.stat(pupils).st_mtime_ns != before:
        raise Failure("the demo tree was made again although it was there")
    print("  the tree kept, the question asked again")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--start-demo", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    for name in ("start_demo", "build", "out"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    return run_steps_on_screen(args.out, "tarlo-first-start-e2e-", [
        lambda screen, work: first_start(screen, args, work),
        lambda screen, work: second_start(screen, args, work),
    ])


if __name__ == "__main__":
    sys.exit(main())
