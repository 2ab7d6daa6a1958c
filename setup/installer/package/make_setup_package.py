#!/usr/bin/env python3
"""Writes the setup package Tarlo2020Setup.run: a POSIX shell script followed by a tar.gz payload.

The script unpacks the payload into a new temporary folder, stops when a library of the installer
is missing, runs TarloInstaller there with the package's own path in TARLO_SETUP_PACKAGE, and
removes the folder again. The payload holds TarloInstaller, the installer's three tables,
TARLOApp.zip (the programs and their files), TARLOData.zip (the data tree of a new installation),
the licence agreement and the two information documents.

  make_setup_package.py --bin BUILD/bin --installer BUILD/setup/TarloInstaller
      --mkdemo BUILD/tools/tarlo-mkdemo/tarlo-mkdemo --documents DIR --licence FILE --work DIR --out FILE

Python 3 standard library only.
"""

import argparse
import io
import os
import shutil
import stat
import subprocess
import sys
import tarfile
import zipfile

PROGRAMS = ["Tarlo", "Diagnostics", "Uninstall"]
# Besides the programs: the version, splash picture, help file, guidance documents and the XML
# readers' mapping files.
APP_PATTERNS = ("VERSION", ".jpg", ".qch", ".pdf", ".xtr", ".inc")
DOCUMENTS = ["TARLO pre-installation information.pdf", "TARLO post-installation information.pdf"]
LICENCE = "TARLO licence agreement.html"
MARKER = "__TARLO_PAYLOAD__"

HEADER = """#!/bin/sh
# Tarlo setup package: unpacks the installer into a temporary folder, checks that the libraries it
# needs are installed, runs it there and removes the folder again.
package="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
work="$(mktemp -d)" || { echo "Tarlo setup: cannot make a temporary folder." >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
start=$(awk '/^%(marker)s$/ { print NR + 1; exit }' "$0")
if ! tail -n +"$start" "$0" | tar -xzf - -C "$work"; then
    echo "Tarlo setup: the setup package is damaged; please download it again." >&2
    exit 1
fi
missing=$(ldd "$work/TarloInstaller" 2>&1 | grep "not found")
if [ -n "$missing" ]; then
    echo "Tarlo setup: the installer needs libraries that are not installed on this computer:" >&2
    echo "$missing" >&2
    exit 1
fi
(cd "$work" && TARLO_SETUP_PACKAGE="$package" ./TarloInstaller)
exit $?
%(marker)s
""" % {"marker": MARKER}


def copy_program(source, target):
    """The program without its debugging information, which only a developer's build needs."""
    shutil.copyfile(source, target)
    os.chmod(target, 0o755)
    if shutil.which("strip"):
        subprocess.run(["strip", "--strip-debug", target], check=True)


def zip_tree(zip_path, root, top):
    """Every folder and file below root/top as entries top/..., in name order, with Unix modes."""
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            rel = os.path.relpath(folder, root).replace(os.sep, "/")
            info = zipfile.ZipInfo(rel + "/", date_time=(2026, 1, 1, 0, 0, 0))
            info.create_system = 3
            info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
            z.writestr(info, b"")
            for name in sorted(files):
                path = os.path.join(folder, name)
                mode = os.stat(path).st_mode & 0o777
                info = zipfile.ZipInfo(rel + "/" + name, date_time=(2026, 1, 1, 0, 0, 0))
                info.create_system = 3
                info.external_attr = (stat.S_IFREG | mode) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as fh:
                    z.writestr(info, fh.read())


def main():
    ap = argparse.ArgumentParser()
    for name in ("bin", "installer", "mkdemo", "documents", "licence", "work", "out"):
        ap.add_argument("--" + name, required=True)
    a = ap.parse_args()

    if os.path.exists(a.work):
        shutil.rmtree(a.work)
    app_root = os.path.join(a.work, "app")
    data_root = os.path.join(a.work, "data")
    payload = os.path.join(a.work, "payload")
    tables = os.path.join(a.work, "tables")
    app = os.path.join(app_root, "TARLOApp")
    for d in (app, data_root, payload):
        os.makedirs(d)

    subprocess.run([a.mkdemo, "--shipped", "--out", os.path.join(data_root, "TARLOData"), "--installer-tables",
                    tables], check=True, stdout=subprocess.DEVNULL)

    for name in PROGRAMS:
        copy_program(os.path.join(a.bin, name), os.path.join(app, name))
    for name in sorted(os.listdir(a.bin)):
        if name in PROGRAMS or not (name == "VERSION" or name.endswith(APP_PATTERNS[1:])):
            continue
        shutil.copyfile(os.path.join(a.bin, name), os.path.join(app, name))
        os.chmod(os.path.join(app, name), 0o644)
    shutil.copyfile(os.path.join(tables, "Til.dbf"), os.path.join(app, "Til.dbf"))
    os.chmod(os.path.join(app, "Til.dbf"), 0o644)

    zip_tree(os.path.join(payload, "TARLOApp.zip"), app_root, "TARLOApp")
    zip_tree(os.path.join(payload, "TARLOData.zip"), data_root, "TARLOData")
    for name in ("AllSystemSettings.dbf", "AllSchools.dbf", "AllAuths.dbf"):
        shutil.copyfile(os.path.join(tables, name), os.path.join(payload, name))
    copy_program(a.installer, os.path.join(payload, "TarloInstaller"))
    shutil.copyfile(a.licence, os.path.join(payload, LICENCE))
    for name in DOCUMENTS:
        shutil.copyfile(os.path.join(a.documents, name), os.path.join(payload, name))

    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w:gz") as tar:
        for name in sorted(os.listdir(payload)):
            tar.add(os.path.join(payload, name), arcname=name)
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    temporary = a.out + ".part"
    with open(temporary, "wb") as fh:
        fh.write(HEADER.encode())
        fh.write(buffer.getvalue())
    os.chmod(temporary, 0o755)
    os.replace(temporary, a.out)
    shutil.rmtree(a.work)
    print("Wrote %s (%d bytes)" % (a.out, os.path.getsize(a.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
