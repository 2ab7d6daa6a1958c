#!/usr/bin/env python3
"""Checks the #include lines of a source tree against Tarlo's layering:

  - the folders stand in the order of layers.txt (beside this script): a folder includes only
    folders below it, folders on one level do not include each other, and inside a folder its
    subfolders keep their own order;
  - nothing but the shell and a program's main file includes shell/, and the program's wiring
    (shell/app) includes of a feature only the header the feature registers through;
  - nothing of the program includes the tests or the benchmarks;
  - a header named in angle brackets that lies in the tree is the tree's own and keeps the same order;
  - a folder whose sources lie in subfolders declares the order inside it;
  - core/ includes no Qt header outside core/components (Qt belongs to the components, platform/
    and the features);
  - the engine, core/dbf, includes only itself, the C and C++ standard libraries, POSIX and OpenSSL.

Every folder of the tree holding sources must stand in the order or be declared outside it.

Usage: check_layering.py ROOT [--layers FILE] [--expected FILE] [--quiet]
  --expected FILE: breaches (one "path: message" a line) that are known and tolerated for now; a
  listed breach that no longer occurs is reported too, so that the list only shrinks.
  --quiet: print the breaches only, not the count of files (the build runs it so).
Exit 0 when the tree keeps the rules, 1 with one line per breach, 2 on bad arguments or layers.
"""

import fnmatch
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc')
# System headers the engine may use besides <name> and <name.h>: POSIX folders and OpenSSL.
ENGINE_SYSTEM_FOLDERS = ('sys/', 'openssl/', 'linux/', 'arpa/', 'netinet/')
REST = '*'


class LayersError(Exception):
    pass


class Layers:
    """The declared order: a level for each top folder, the order inside a folder, the wiring rule
    and the folders outside the order."""

    def __init__(self, text, name='layers.txt'):
        self.level = {}      # top folder -> level (0 lowest)
        self.inside = {}     # top folder -> {subfolder, file pattern or REST: level}
        self.wiring = {}     # folder -> [header name patterns]
        self.outside = set()
        section = None
        for number, raw in enumerate(text.splitlines(), 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            if line.startswith('[') and line.endswith(']'):
                section = line[1:-1]
                continue
            where = f'{name}:{number}'
            if section == 'order':
                level = len(set(self.level.values()))
                for folder in names(line):
                    self._declare(folder, where)
                    self.level[folder] = level
            elif section == 'inside':
                top, _, order = line.partition(':')
                top = top.strip()
                if not order or top in self.inside:
                    raise LayersError(f'{where}: expected "folder: a < b, c < *" once per folder')
                self.inside[top] = {}
                for level, group in enumerate(order.split('<')):
                    for sub in names(group):
                        if sub in self.inside[top]:
                            raise LayersError(f'{where}: {top}/{sub} is named twice')
                        self.inside[top][sub] = level
            elif section == 'wiring':
                folder, _, patterns = line.partition(':')
                self.wiring[folder.strip().rstrip('/')] = patterns.split()
            elif section == 'outside':
                for folder in names(line):
                    self._declare(folder, where)
                    self.outside.add(folder)
            else:
                raise LayersError(f'{where}: a line outside the [order], [inside], [wiring] and [outside] sections')
        for top in self.inside:
            if top not in self.level:
                raise LayersError(f'{name}: [inside] names {top}, which is not in the [order]')
        if 'shell' not in self.level or self.level['shell'] != max(self.level.values()):
            raise LayersError(f'{name}: shell must stand alone at the top of the [order]')
        if [f for f, lv in self.level.items() if lv == self.level['shell']] != ['shell']:
            raise LayersError(f'{name}: shell must stand alone at the top of the [order]')

    def _declare(self, folder, where):
        if folder in self.level or folder in self.outside:
            raise LayersError(f'{where}: {folder} is declared twice')

    def unit(self, path):
        """(top folder, part inside it or None) of a path from the root; None outside every folder.
        A part is a subfolder, a pattern naming files that lie in the folder itself, or the rest."""
        parts = path.split('/')
        top = parts[0]
        if len(parts) < 2 or top not in self.level:
            return None
        order = self.inside.get(top)
        if order is None:
            return top, None
        if len(parts) > 2:
            return top, parts[1] if parts[1] in order else REST
        for part in order:
            if is_file_pattern(part) and fnmatch.fnmatchcase(parts[1], part):
                return top, part
        return top, REST

    def unit_name(self, unit):
        top, sub = unit
        return top if sub in (None, REST) else f'{top}/{sub}'

    def below(self, lower, upper):
        """Whether unit `lower` may be included from unit `upper`."""
        if lower == upper:
            return True
        if lower[0] != upper[0]:
            return self.level[lower[0]] < self.level[upper[0]]
        order = self.inside[lower[0]]
        if lower[1] not in order or upper[1] not in order:
            return False  # a folder's rest without "*" in its order
        return order[lower[1]] < order[upper[1]]


def is_file_pattern(part):
    """An [inside] name that names files of the folder itself ("*Actions.cpp") rather than a subfolder."""
    return part != REST and ('*' in part or '?' in part or '.' in part)


def names(text):
    return [n.strip().rstrip('/') for n in re.split(r'[,\s]+', text) if n.strip()]


def is_qt(header):
    return bool(re.match(r'(Qt[A-Za-z]*/|Q[A-Z]\w*$|q\w+\.h$)', header))


def is_program_main(path):
    name = os.path.basename(path)
    return name == 'main.cpp' or name.endswith('Main.cpp')


def resolve(root, including_file, header):
    """The include as a path from ROOT: relative to the including file if it lies there."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including_file), header))
    if os.path.exists(os.path.join(root, beside)):
        return beside.replace(os.sep, '/')
    return header


def engine_breaches(quoted, header, target):
    if quoted and not target.startswith('core/dbf/'):
        yield f'the engine includes "{header}", which lies outside core/dbf'
    elif not quoted and (is_qt(header) or ('/' in header and not header.startswith(ENGINE_SYSTEM_FOLDERS))):
        yield f'the engine includes <{header}>, which is neither the standard library nor OpenSSL'


def order_breaches(layers, path, unit, header, target):
    if target.split('/', 1)[0] in layers.outside:
        yield f'includes "{header}", which lies outside the program'
        return
    target_unit = layers.unit(target)
    if target_unit is None or layers.below(target_unit, unit):
        return
    if target_unit[0] == 'shell' and unit[0] != 'shell':
        if not is_program_main(path):
            yield f'includes "{header}": only the shell and a program\'s main file include shell/'
        return
    same = unit[0] != target_unit[0] and layers.level[unit[0]] == layers.level[target_unit[0]]
    where = 'on its own level' if same else 'above it'
    yield f'{layers.unit_name(unit)} includes "{header}" of {layers.unit_name(target_unit)}, which stands {where}'


def wiring_breaches(layers, path, header, target):
    for folder, patterns in layers.wiring.items():
        if not path.startswith(folder + '/'):
            continue
        target_unit = layers.unit(target)
        if target_unit is None or layers.level[target_unit[0]] <= layers.level.get('platform', -1):
            continue
        if target_unit[0] == path.split('/', 1)[0]:
            continue
        if not any(fnmatch.fnmatch(os.path.basename(target), p) for p in patterns):
            yield (f'the wiring includes "{header}" of {target_unit[0]}/, which is not the header the feature '
                   f'registers through ({" ".join(patterns)})')


def breaches(layers, root, path, lines):
    """Yields (line number, message) for each forbidden include of one file."""
    unit = layers.unit(path)
    in_core = path.startswith('core/')
    in_components = path.startswith('core/components/')
    in_engine = path.startswith('core/dbf/')
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        quoted, header = m.group(1) == '"', m.group(2)
        target = resolve(root, path, header) if quoted else header
        # <core/x.h> names the tree's own header as surely as "core/x.h" does.
        own = quoted or ('/' in header and os.path.isfile(os.path.join(root, header)))
        if in_engine:
            for message in engine_breaches(quoted, header, target):
                yield number, message
            continue
        if own and unit is not None:
            for message in order_breaches(layers, path, unit, header, target):
                yield number, message
            for message in wiring_breaches(layers, path, header, target):
                yield number, message
        if in_core and is_qt(header) and not in_components:
            yield number, f'core includes the Qt header {header} outside core/components'


def source_folders(root):
    """The top folders of the tree that hold sources (build folders and hidden ones left out)."""
    for name in sorted(os.listdir(root)):
        full = os.path.join(root, name)
        if name.startswith('.') or not os.path.isdir(full) or os.path.exists(os.path.join(full, 'CMakeCache.txt')):
            continue
        for _, _, files in os.walk(full):
            if any(f.endswith(SOURCE_SUFFIXES) for f in files):
                yield name
                break


def subfolders_with_sources(root, top):
    full = os.path.join(root, top)
    for name in sorted(os.listdir(full)):
        for _, _, files in os.walk(os.path.join(full, name)):
            if any(f.endswith(SOURCE_SUFFIXES) for f in files):
                yield name
                break


def check(root, layers):
    """(lines "path:line: message" of every breach, number of files checked)."""
    found = []
    scanned = 0
    for top in source_folders(root):
        if top in layers.outside:
            continue
        if top not in layers.level:
            found.append(f'{top}/: stands nowhere in the order of layers.txt')
            continue
        subs = list(subfolders_with_sources(root, top))
        if subs and top not in layers.inside:
            found.append(f'{top}/: its subfolders ({", ".join(subs)}) have no order in the [inside] of layers.txt')
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                path = os.path.relpath(full, root).replace(os.sep, '/')
                with open(full, encoding='utf-8', errors='replace') as f:
                    lines = f.readlines()
                scanned += 1
                for number, message in breaches(layers, root, path, lines):
                    found.append(f'{path}:{number}: {message}')
    return found, scanned


def without_line(breach):
    """"path:12: message" as "path: message", the form the list of known breaches keeps."""
    return re.sub(r'^([^:]+):\d+:', r'\1:', breach)


def main(argv):
    args = argv[1:]
    options = {'--layers': os.path.join(HERE, 'layers.txt'), '--expected': None}
    positional = []
    quiet = False
    while args:
        a = args.pop(0)
        if a == '--quiet':
            quiet = True
        elif a in options and args:
            options[a] = args.pop(0)
        elif a.startswith('-'):
            print(__doc__, file=sys.stderr)
            return 2
        else:
            positional.append(a)
    if len(positional) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.abspath(positional[0])
    try:
        with open(options['--layers'], encoding='utf-8') as f:
            layers = Layers(f.read(), os.path.basename(options['--layers']))
    except (OSError, LayersError) as e:
        print(e, file=sys.stderr)
        return 2
    expected = []
    if options['--expected']:
        with open(options['--expected'], encoding='utf-8') as f:
            expected = [line.strip() for line in f if line.strip() and not line.startswith('#')]

    found, scanned = check(root, layers)
    if scanned == 0:
        print(f'{root} has no folder of the order to check', file=sys.stderr)
        return 2
    known = [b for b in found if without_line(b) in expected]
    new = [b for b in found if without_line(b) not in expected]
    gone = [e for e in expected if e not in {without_line(b) for b in found}]
    for breach in new:
        print(breach)
    for entry in gone:
        print(f'{entry} (listed as expected, but no longer found: take it off the list)')
    if not quiet:
        for breach in known:
            print(f'known: {breach}')
        print(f'{scanned} files checked, {len(new)} forbidden includes, {len(known)} known')
    return 1 if new or gone else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
