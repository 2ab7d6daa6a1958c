#!/usr/bin/env python3
"""The layering check, run with the real layers.txt over small trees: each tree below either keeps
the rules (exit 0) or holds exactly the breaches listed for it (exit 1, one line each)."""

import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'check_layering.py')

# Files every tree holds besides its own: one file in each of a few folders, all of them clean.
BASE = {
    'core/dbf/store/Record.h': '#include <cstdint>\n#include <openssl/evp.h>\n#include "core/dbf/os/File.h"\n',
    'core/dbf/os/File.h': '#include <sys/types.h>\n',
    'core/modules/Module.h': '#include "core/dbf/store/Record.h"\n#include "core/base/Text.h"\n',
    'core/base/Text.h': '#include <string>\n',
    'core/components/Combo.cpp': '#include <QComboBox>\n#include "core/modules/Module.h"\n',
    'platform/qt/Ask.cpp': '#include <QMessageBox>\n#include "core/modules/Module.h"\n',
    'core/table/ReportTable.h': '#include "core/base/Text.h"\n',
    'reports/common/TableReport.cpp': '#include "core/table/ReportTable.h"\n',
    'pupils/PupilFrame.h': '#include "reports/common/TableReport.cpp"\n#include "validation/Check.h"\n',
    'pupils/PupilActions.h': '#include "core/modules/Module.h"\n',
    'validation/Check.h': '#include "core/table/ReportTable.h"\n#include "platform/qt/Ask.cpp"\n',
    'progress/QtProgressPanel.h': '#include "pupils/PupilFrame.h"\n#include <QWidget>\n',
    'shell/startup/Startup.h': '#include "core/modules/Module.h"\n',
    'shell/app/ProgramActions.cpp': ('#include "shell/startup/Startup.h"\n#include "pupils/PupilActions.h"\n'
                                     '#include "core/base/Text.h"\n#include "platform/qt/Ask.cpp"\n'),
    'shell/main.cpp': '#include "shell/app/ProgramActions.cpp"\n#include "progress/QtProgressPanel.h"\n',
    'tests/pupils/PupilTest.cpp': '#include "shell/startup/Startup.h"\n#include "pupils/PupilFrame.h"\n',
    'build/CMakeCache.txt': '',
    'build/core/Generated.h': '#include "shell/main.cpp"\n',
}

# (what the tree shows, its own files, the breaches expected: "path:line: start of the message")
CASES = [
    ('the base tree keeps the rules', {}, []),
    ('a feature includes the shell',
     {'pupils/Data2.cpp': '#include "pupils/PupilFrame.h"\n#include "shell/startup/Startup.h"\n'},
     ['pupils/Data2.cpp:2: includes "shell/startup/Startup.h": only the shell']),
    ('core includes the shell, and a header beside it by its own name',
     {'core/lookups/LookupLists.cpp': '#include "LookupLists.h"\n#include "shell/startup/Startup.h"\n',
      'core/lookups/LookupLists.h': ''},
     ['core/lookups/LookupLists.cpp:2: includes "shell/startup/Startup.h": only the shell']),
    ('a program\'s main file may include the shell',
     {'diagnostics/DiagnosticsMain.cpp': '#include "shell/startup/Startup.h"\n'}, []),
    ('a lower feature includes a higher one',
     {'reports/common/Heading.cpp': '#include "pupils/PupilFrame.h"\n',
      'pupils/Data2.cpp': '#include "progress/QtProgressPanel.h"\n'},
     ['pupils/Data2.cpp:1: pupils includes "progress/QtProgressPanel.h" of progress, which stands above it',
      'reports/common/Heading.cpp:1: reports/common includes "pupils/PupilFrame.h" of pupils, which stands above it']),
    ('features on one level do not include each other',
     {'graphs/model/Chart.h': '#include "validation/Check.h"\n'},
     ['graphs/model/Chart.h:1: graphs/model includes "validation/Check.h" of validation, which stands on its own level']),
    ('inside a folder its subfolders keep their order',
     {'reports/document/Cells.h': '#include "reports/common/TableReport.cpp"\n',
      'core/base/Dates.h': '#include "core/modules/Module.h"\n',
      'core/tables/Util.h': '#include "core/components/Combo.cpp"\n'},
     ['core/base/Dates.h:1: core/base includes "core/modules/Module.h" of core/modules, which stands above it',
      'core/tables/Util.h:1: core/tables includes "core/components/Combo.cpp" of core/components, which stands above it',
      'reports/document/Cells.h:1: reports/document includes "reports/common/TableReport.cpp" of reports/common']),
    ('the context\'s parts lie below it, its own files each where its order puts them',
     {'core/AppContext.h': '#include "core/modules/Module.h"\n#include "core/LookupLists.h"\n',
      'core/LookupLists.h': '#include "core/GlobalVariables.h"\n#include "core/StartupGlobals.h"\n',
      'core/StartupGlobals.h': '#include "core/GlobalVariables.h"\n',
      'core/GlobalVariables.h': '#include "core/base/Text.h"\n#include "core/StartupGlobals.h"\n',
      'core/DataPaths.cpp': '#include "core/AppContext.h"\n',
      'core/modules/Module.cpp': '#include "core/modules/Module.h"\n#include "core/AppContext.h"\n',
      'core/lookups/Builder.cpp': '#include "core/AppContext.h"\n#include "core/settings/Settings.h"\n',
      'core/settings/Settings.h': '#include "core/lookups/Builder.h"\n'},
     ['core/GlobalVariables.h:2: core/GlobalVariables.h includes "core/StartupGlobals.h" of core, which stands above it',
      'core/modules/Module.cpp:2: core/modules includes "core/AppContext.h" of core/AppContext.*, which stands above it',
      'core/settings/Settings.h:1: core/settings includes "core/lookups/Builder.h" of core/lookups, which stands above it']),
    ('the wiring reaches a feature only through its registration header',
     {'shell/app/Wiring.cpp': '#include "pupils/PupilFrame.h"\n#include "pupils/PupilActions.h"\n'
                              '#include "shell/login/Login.h"\n',
      'shell/login/Login.h': '#include "pupils/PupilFrame.h"\n'},
     ['shell/app/Wiring.cpp:1: the wiring includes "pupils/PupilFrame.h" of pupils/, which is not the header']),
    ('a feature reaches another\'s windows through what that feature registers',
     {'pupils/PupilActions.cpp': '#include "settings/SettingsActions.h"\n#include "settings/TfmGetSchoolNum.h"\n',
      'pupils/graphpages/Pages.cpp': '#include "graphs/page/TfmGraphReportL.h"\n#include "graphs/page/PupilPages.h"\n',
      'pupils/evidence/Report.cpp': '#include "reports/defs/TfmPupilEvidenceReport.h"\n',
      'progress/Panel.cpp': '#include "settings/TfmGetSchoolNum.h"\n'},
     ['pupils/PupilActions.cpp:2: pupils includes "settings/TfmGetSchoolNum.h", a window of settings/',
      'pupils/evidence/Report.cpp:1: pupils includes "reports/defs/TfmPupilEvidenceReport.h", a window of reports/',
      'pupils/graphpages/Pages.cpp:1: pupils includes "graphs/page/TfmGraphReportL.h", a window of graphs/']),
    ('the program includes nothing of the tests',
     {'users/Users.cpp': '#include "tests/support/Stub.h"\n'},
     ['users/Users.cpp:1: includes "tests/support/Stub.h", which lies outside the program']),
    ('Qt stays out of core but its components; the engine includes only itself and the system',
     {'core/lookups/LookupLists.cpp': '#include <QStringList>\n#include <QtCore/QString>\n',
      'core/dbf/store/Table.cpp': ('#include "core/modules/Module.h"\n#include <QtCore/QString>\n'
                                   '#include <gtest/gtest.h>\n#include <sys/stat.h>\n#include <openssl/aes.h>\n'
                                   '#include "../os/File.h"\n')},
     ['core/dbf/store/Table.cpp:1: the engine includes "core/modules/Module.h", which lies outside core/dbf',
      'core/dbf/store/Table.cpp:2: the engine includes <QtCore/QString>, which is neither',
      'core/dbf/store/Table.cpp:3: the engine includes <gtest/gtest.h>, which is neither',
      'core/lookups/LookupLists.cpp:1: core includes the Qt header QStringList outside core/components',
      'core/lookups/LookupLists.cpp:2: core includes the Qt header QtCore/QString outside core/components']),
    ('a header of the tree in angle brackets keeps the order too',
     {'reports/document/Cells.h': '#include <vector>\n#include <pupils/PupilFrame.h>\n#include <QtCore/QString>\n'},
     ['reports/document/Cells.h:2: reports/document includes "pupils/PupilFrame.h" of pupils, which stands above it']),
    ('files named in a folder\'s order stand apart from its rest',
     {'pupils/evidence/Evidence.h': '#include "pupils/PupilFrame.h"\n#include "pupils/browser/Browse.h"\n',
      'pupils/browser/Browse.h': '#include "pupils/evidence/Evidence.h"\n#include "pupils/PupilFrame.h"\n',
      'pupils/PupilActions.cpp': '#include "pupils/browser/Browse.h"\n#include "pupils/PupilActions.h"\n',
      'pupils/PupilList.cpp': '#include "pupils/browser/Browse.h"\n'},
     ['pupils/PupilList.cpp:1: pupils includes "pupils/browser/Browse.h" of pupils/browser, which stands above it',
      'pupils/evidence/Evidence.h:2: pupils/evidence includes "pupils/browser/Browse.h" of pupils/browser']),
    ('a folder with subfolders declares their order, and so does a subfolder its order names',
     {'validation/rules/Rule.h': '#include "core/base/Text.h"\n',
      'core/modules/fields/Field.h': '#include "core/base/Text.h"\n',
      'core/extra/inner/Part.h': '#include "core/base/Text.h"\n'},
     ['core/modules/: its subfolders (fields) have no order',
      'validation/: its subfolders (rules) have no order']),
    ('the engine\'s layers keep their own order, beside its own files',
     {'core/dbf/store/Table.cpp': '#include "core/dbf/cursor/Cursor.h"\n#include "../expr/Expr.h"\n'
                                  '#include "core/dbf/Value.h"\n#include "../os/File.h"\n',
      'core/dbf/Value.h': '#include "core/dbf/os/File.h"\n',
      'core/dbf/expr/Expr.h': '#include "core/dbf/Value.h"\n',
      'core/dbf/cursor/Cursor.h': '#include "core/dbf/store/Record.h"\n#include "core/dbf/expr/Expr.h"\n'},
     ['core/dbf/Value.h:1: core/dbf includes "core/dbf/os/File.h" of core/dbf/os, which stands above it',
      'core/dbf/store/Table.cpp:1: core/dbf/store includes "core/dbf/cursor/Cursor.h" of core/dbf/cursor, which stands above it',
      'core/dbf/store/Table.cpp:2: core/dbf/store includes "../expr/Expr.h" of core/dbf/expr, which stands on its own level']),
    ('a folder that stands nowhere in the order',
     {'plugins/common/Plugin.h': '#include "core/modules/Module.h"\n'},
     ['plugins/: stands nowhere in the order of layers.txt']),
]


def write_tree(root, files):
    for path, text in {**BASE, **files}.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)


def run(root, *options):
    r = subprocess.run([sys.executable, CHECK, root, *options], capture_output=True, text=True)
    lines = [line for line in r.stdout.splitlines() if not line.startswith('known: ') and ' files checked' not in line]
    return r.returncode, lines, r.stderr


def check_case(name, files, expected):
    with tempfile.TemporaryDirectory() as tmp:
        write_tree(tmp, files)
        code, found, err = run(tmp)
    failures = []
    if code != (1 if expected else 0):
        failures.append(f'{name}: exit {code}, expected {1 if expected else 0} {err}')
    if len(found) != len(expected) or not all(f.startswith(e) for f, e in zip(found, expected)):
        failures.append(f'{name}: breaches found:\n  ' + '\n  '.join(found) + '\nexpected:\n  '
                        + '\n  '.join(expected))
    return failures


def check_expected_list():
    """Known breaches are tolerated; one listed that no longer occurs fails the check."""
    failures = []
    files = {'pupils/Data2.cpp': '\n#include "progress/QtProgressPanel.h"\n'}
    breach = 'pupils/Data2.cpp: pupils includes "progress/QtProgressPanel.h" of progress, which stands above it'
    with tempfile.TemporaryDirectory() as tmp:
        write_tree(tmp, files)
        listed = os.path.join(tmp, 'expected.txt')
        with open(listed, 'w') as f:
            f.write(f'# known\n{breach}\n')
        code, found, err = run(tmp, '--expected', listed)
        if code != 0 or found:
            failures.append(f'a listed breach should be tolerated, got exit {code}: {found} {err}')
        os.remove(os.path.join(tmp, 'pupils/Data2.cpp'))
        code, found, err = run(tmp, '--expected', listed)
        if code != 1 or not found or 'no longer found' not in found[0]:
            failures.append(f'a listed breach that is gone should fail the check, got exit {code}: {found} {err}')
    return failures


def check_readme_order():
    """The README's code map states the order of layers.txt."""
    sys.path.insert(0, HERE)
    from check_layering import Layers
    with open(os.path.join(HERE, 'layers.txt')) as f:
        layers = Layers(f.read())
    levels = {}
    for folder, level in layers.level.items():
        levels.setdefault(level, set()).add(folder)
    declared = [levels[level] for level in sorted(levels)]
    with open(os.path.join(HERE, '..', '..', 'README.md')) as f:
        readme = f.read()
    m = re.search(r'^ {4}(core <[^\n]*(?:\n {5,}<[^\n]*)*)', readme, re.M)
    if not m:
        return ['the README\'s code map does not state the order ("    core < platform < ...")']
    stated = [{n.strip() for n in level.split(',')} for level in ' '.join(m.group(1).split()).split('<')]
    if stated != declared:
        return [f'the README states the order {stated}, layers.txt declares {declared}']
    return []


def main():
    failures = check_readme_order()
    for name, files, expected in CASES:
        failures += check_case(name, files, expected)
    failures += check_expected_list()
    for failure in failures:
        print(failure)
    print(f'{len(CASES) + 2} cases, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
