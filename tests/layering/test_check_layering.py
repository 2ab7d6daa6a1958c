#!/usr/bin/env python3
"""The layering check finds exactly the forbidden includes of the fixture tree, and passes once they
are gone (the same tree without its two offending files)."""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'check_layering.py')


def run(root):
    r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return r.returncode, [line for line in r.stdout.splitlines() if line.startswith('core/')]


def main():
    fixture = os.path.join(HERE, 'fixture')
    with open(os.path.join(HERE, 'expected-breaches.txt')) as f:
        expected = f.read().splitlines()
    code, found = run(fixture)
    failures = []
    if code != 1:
        failures.append(f'the fixture tree should fail the check (exit 1), got exit {code}')
    if found != expected:
        failures.append('breaches found:\n  ' + '\n  '.join(found) + '\nexpected:\n  ' + '\n  '.join(expected))

    with tempfile.TemporaryDirectory() as tmp:
        clean = os.path.join(tmp, 'tree')
        shutil.copytree(fixture, clean)
        os.remove(os.path.join(clean, 'core/dbf/store/Table.cpp'))
        os.remove(os.path.join(clean, 'core/lookups/LookupLists.cpp'))
        code, found = run(clean)
        if code != 0 or found:
            failures.append(f'the tree without its breaches should pass, got exit {code}: {found}')

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
