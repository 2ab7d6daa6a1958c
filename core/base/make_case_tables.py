#!/usr/bin/env python3
"""Writes the case tables of core/base/UnicodeCase.cpp from the Unicode Character Database.

    make_case_tables.py UCD_FOLDER OUT.inc

UCD_FOLDER holds UnicodeData.txt, SpecialCasing.txt and CaseFolding.txt as Debian's
unicode-data package installs them (/usr/share/unicode). Two tables come out, each in code point
order:

  kUpperCase: every character whose upper case is not itself: its full upper case (up to three
      characters; SpecialCasing.txt's mappings that hold in every language and context, else
      UnicodeData.txt's) and the one character that stands for it where the text may not grow
      (the simple upper case, or ẞ for ß; the character itself when it has none).
  kCaseFold: every character that case folding changes: its full folding (CaseFolding.txt's C
      and F lines), except that İ folds to a plain i, so that a Turkish capital matches the
      letter of a text written without it.
"""

import sys
from pathlib import Path


def code_points(field):
    return [int(x, 16) for x in field.split()]


def read_lines(path):
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if line:
            yield number, [f.strip() for f in line.split(";")]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_case_tables.py UCD_FOLDER OUT.inc")
    ucd, out = Path(sys.argv[1]), Path(sys.argv[2])

    simple_upper = {}
    for number, f in read_lines(ucd / "UnicodeData.txt"):
        if len(f) < 15:
            sys.exit(f"UnicodeData.txt:{number}: not a character line")
        if f[12]:
            simple_upper[int(f[0], 16)] = int(f[12], 16)

    full_upper = {cp: [up] for cp, up in simple_upper.items()}
    for number, f in read_lines(ucd / "SpecialCasing.txt"):
        if len(f) < 4:
            sys.exit(f"SpecialCasing.txt:{number}: not a mapping")
        condition = f[4] if len(f) > 4 else ""
        if condition:
            continue  # language- or context-dependent (Turkish i, Lithuanian dots, final sigma)
        cp, upper = int(f[0], 16), code_points(f[3])
        if upper != [cp]:
            full_upper[cp] = upper

    fold = {}
    for number, f in read_lines(ucd / "CaseFolding.txt"):
        if len(f) < 3:
            sys.exit(f"CaseFolding.txt:{number}: not a folding")
        if f[1] in ("C", "F"):
            fold[int(f[0], 16)] = code_points(f[2])
    fold[0x0130] = [0x0069]

    for name, table in (("upper", full_upper), ("fold", fold)):
        longest = max(len(v) for v in table.values())
        if longest > 3:
            sys.exit(f"a {name} mapping of {longest} characters does not fit the table")

    def chars(values):
        padded = values + [0] * (3 - len(values))
        return "{" + ", ".join(f"0x{v:X}" for v in padded) + "}"

    lines = ["// Made by core/base/make_case_tables.py from the Unicode Character Database; do not edit.",
             "#ifdef TARLO_UPPER_CASE_ROWS"]
    for cp in sorted(full_upper):
        upper = full_upper[cp]
        kept = upper[0] if len(upper) == 1 else simple_upper.get(cp, 0x1E9E if cp == 0xDF else cp)
        lines.append(f"{{0x{cp:X}, {chars(upper)}, 0x{kept:X}}},")
    lines += ["#endif", "#ifdef TARLO_CASE_FOLD_ROWS"]
    for cp in sorted(fold):
        lines.append(f"{{0x{cp:X}, {chars(fold[cp])}}},")
    lines.append("#endif")

    text = "\n".join(lines) + "\n"
    if not out.exists() or out.read_text(encoding="utf-8") != text:
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
