#!/usr/bin/env python3
"""Checks the #include lines of a source tree against Tarlo's layering:

  - the folders stand in the order of layers.txt (beside this script): a folder includes only
    folders below it, folders on one level do not include each other, and inside a folder its
    subfolders keep their own order;
  - nothing but the shell and a program's main file includes shell/, and the program's wiring
    (shell/app) includes of a feature only the header the feature registers through;
  - a folder named in [windows] includes none of the window headers listed for it: it reaches
    those windows through what their feature registers;
  - nothing of the program includes the tests or the benchmarks;
  - a header named in angle brackets that lies in the tree is the tree's own and keeps the same order;
  - a folder whose sources lie in subfolders declares the order inside it, and so does each such
    subfolder its order names (core/dbf's layers);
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
        self.inside = {}     # folder ("core", "core/dbf") -> {subfolder, file pattern or REST: level}
        self.wiring = {}     # folder -> [header name patterns]
        self.windows = {}    # folder -> [patterns of other features' window headers it may not include]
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
            elif section == 'windows':
                folder, _, patterns = line.partition(':')
                self.windows[folder.strip().rstrip('/')] = patterns.split()
            elif section == 'outside':
                for folder in names(line):
                    self._declare(folder, where)
                    self.outside.add(folder)
            else:
                raise LayersError(f'{where}: a line outside the [order], [inside], [wiring], [windows] and [outside] '
                                  'sections')
        for folder in self.inside:
            parent, _, sub = folder.rpartition('/')
            if not parent and folder not in self.level:
                raise LayersError(f'{name}: [inside] names {folder}, which is not in the [order]')
            if parent and (parent not in self.inside or sub not in self.inside[parent]):
                raise LayersError(f'{name}: [inside] orders {folder}, which {parent}\'s own order does not name')
        if 'shell' not in self.level or self.level['shell'] != max(self.level.values()):
            raise LayersError(f'{name}: shell must stand alone at the top of the [order]')
        if [f for f, lv in self.level.items() if lv == self.level['shell']] != ['shell']:
            raise LayersError(f'{name}: shell must stand alone at the top of the [order]')

    def _declare(self, folder, where):
        if folder in self.level or folder in self.outside:
            raise LayersError(f'{where}: {folder} is declared twice')

    def unit(self, path):
        """(top folder, part inside it, part inside that, ...) of a path from the root; (top folder,
        None) for a folder without an inner order; None outside every folder. A part is a subfolder,
        a pattern naming files that lie in the folder itself, or the rest; a subfolder with an
        order of its own is followed by its part."""
        parts = path.split('/')
        top = parts[0]
        if len(parts) < 2 or top not in self.level:
            return None
        if top not in self.inside:
            return top, None
        unit, folder, rest = [top], top, parts[1:]
        while folder in self.inside:
            order = self.inside[folder]
            if len(rest) > 1:
                part = rest[0] if rest[0] in order else REST
            else:
                part = next((p for p in order if is_file_pattern(p) and fnmatch.fnmatchcase(rest[0], p)), REST)
            unit.append(part)
            if part == REST or is_file_pattern(part):
                break
            folder, rest = f'{folder}/{part}', rest[1:]
        return tuple(unit)

    def unit_name(self, unit):
        return '/'.join(part for part in unit if part not in (None, REST))

    def below(self, lower, upper):
        """Whether unit `lower` may be included from unit `upper`."""
        if lower == upper:
            return True
        if lower[0] != upper[0]:
            return self.level[lower[0]] < self.level[upper[0]]
        levels = self.parting_levels(lower, upper)
        return levels is not None and levels[0] < levels[1]

    def same_level(self, a, b):
        """Whether two different units stand on one level of the order."""
        if a[0] != b[0]:
            return self.level[a[0]] == self.level[b[0]]
        levels = self.parting_levels(a, b)
        return levels is not None and levels[0] == levels[1]

    def parting_levels(self, a, b):
        """The levels of two units of one top folder in the order of the folder where their paths
        part; None when either is a rest the order leaves out."""
        depth = next(i for i in range(1, min(len(a), len(b))) if a[i] != b[i])
        order = self.inside['/'.join(a[:depth])]
        if a[depth] not in order or b[depth] not in order:
            return None  # a folder's rest without "*" in its order
        return order[a[depth]], order[b[depth]]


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
    where = 'on its own level' if layers.same_level(unit, target_unit) else 'above it'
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


def window_breaches(layers, path, header, target):
    for folder, patterns in layers.windows.items():
        if path.startswith(folder + '/') and any(fnmatch.fnmatchcase(target, p) for p in patterns):
            yield (f'{folder} includes "{header}", a window of {target.split("/", 1)[0]}/: reach it through what '
                   f'that feature registers')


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
            # Inside the engine its layers keep their order.
            if quoted and target.startswith('core/dbf/'):
                for message in order_breaches(layers, path, unit, header, target):
                    yield number, message
            continue
        if own and unit is not None:
            for message in order_breaches(layers, path, unit, header, target):
                yield number, message
            for message in wiring_breaches(layers, path, header, target):
                yield number, message
            for message in window_breaches(layers, path, header, target):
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


def unordered_folders(root, layers, folder):
    """A folder whose sources lie in subfolders, and each such subfolder its order names, declares
    the order inside it."""
    subs = list(subfolders_with_sources(root, folder))
    if subs and folder not in layers.inside:
        yield f'{folder}/: its subfolders ({", ".join(subs)}) have no order in the [inside] of layers.txt'
        return
    for sub in subs:
        if sub in layers.inside.get(folder, {}):
            yield from unordered_folders(root, layers, f'{folder}/{sub}')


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
        found.extend(unordered_folders(root, layers, top))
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
