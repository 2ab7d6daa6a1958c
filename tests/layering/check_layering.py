#!/usr/bin/env python3
"""Checks the #include lines of a source tree against Tarlo's layering:

  - core/ includes nothing of shell/, tools/ or tests/, and no Qt header outside core/components
    (Qt belongs to the components, platform/ and the programs);
  - the engine, core/dbf, includes only itself, the C and C++ standard libraries, POSIX and OpenSSL.

Usage: check_layering.py ROOT   (exit 0 when the tree keeps the rules, 1 with one line per breach)
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc')
# System headers the engine may use besides <name> and <name.h>: POSIX folders and OpenSSL.
ENGINE_SYSTEM_FOLDERS = ('sys/', 'openssl/', 'linux/', 'arpa/', 'netinet/')


def is_qt(header):
    return bool(re.match(r'(Qt[A-Za-z]*/|Q[A-Z]\w*$|q\w+\.h$)', header))


def resolve(root, including_file, header):
    """The include as a path from ROOT: relative to the including file if it lies there."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including_file), header))
    if os.path.exists(os.path.join(root, beside)):
        return beside.replace(os.sep, '/')
    return header


def breaches(root, path, lines):
    """Yields (line number, message) for each forbidden include of one file."""
    in_core = path.startswith('core/')
    in_components = path.startswith('core/components/')
    in_engine = path.startswith('core/dbf/')
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        quoted, header = m.group(1) == '"', m.group(2)
        target = resolve(root, path, header) if quoted else header
        if in_engine:
            if quoted and not target.startswith('core/dbf/'):
                yield number, f'the engine includes "{header}", which lies outside core/dbf'
            elif not quoted and (is_qt(header) or ('/' in header and not header.startswith(ENGINE_SYSTEM_FOLDERS))):
                yield number, f'the engine includes <{header}>, which is neither the standard library nor OpenSSL'
            continue
        if in_core:
            for top in ('shell/', 'tools/', 'tests/'):
                if quoted and target.startswith(top):
                    yield number, f'core includes "{header}" from {top}'
            if is_qt(header) and not in_components:
                yield number, f'core includes the Qt header {header} outside core/components'


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1])
    found = 0
    scanned = 0
    for folder, dirs, files in os.walk(os.path.join(root, 'core')):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, root).replace(os.sep, '/')
            with open(full, encoding='utf-8', errors='replace') as f:
                lines = f.readlines()
            scanned += 1
            for number, message in breaches(root, path, lines):
                print(f'{path}:{number}: {message}')
                found += 1
    if scanned == 0:
        print(f'{root} has no core/ folder to check', file=sys.stderr)
        return 2
    print(f'{scanned} files checked, {found} forbidden includes')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
