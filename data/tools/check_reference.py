#!/usr/bin/env python3
"""Checks data/reference/*.csv against the table catalogue and against the rules the program
relies on (scale order, cross-reference coverage, worked examples of the conversions).

Python 3 standard library only. Exit status 0 when every check passes.
Run from anywhere:  python3 data/tools/check_reference.py
"""

import csv
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REF = os.path.normpath(os.path.join(HERE, "..", "reference"))
CATALOGUE = os.path.normpath(os.path.join(HERE, "..", "..", "core", "catalogue", "TableCatalogue.cpp"))

FILES = {  # CSV name -> DBF file name in the catalogue
    "LanguageCodes": "LanguageCodes.dbf", "EthnicityCodes": "EthnicityCodes.dbf", "NQFLEVELS": "NQFLEVELS.DBF",
    "STDQUALTYPES": "STDQUALTYPES.DBF", "NC_YEARS": "NC_YEARS.dbf", "PData": "PData.dbf",
    "PDataOld": "PDataOld.dbf", "PAspects": "PAspects.dbf", "PSubjects": "PSubjects.dbf", "PAxis": "PAxis.dbf",
    "PIVATSXREF": "PIVATSXREF.DBF", "PIVATS5SUBJECTXREF": "PIVATS5SUBJECTXREF.DBF",
    "PIVATS5OUTCOMEXREF": "PIVATS5OUTCOMEXREF.DBF", "Schools": "Schools.dbf", "Auths": "Auths.dbf",
    "AComp": "AComp.dbf", "BackupTypes": "BackupTypes.dbf", "ImportValidationMatrix": "ImportValidationMatrix.dbf",
    "CTFXRef": "CTFXRef.dbf", "BSQUAREDXREF": "BSQUAREDXREF.DBF", "Methods": "Methods.dbf", "PgXRef": "PgXRef.dbf",
    "PGQUARTILES": "PGQUARTILES.DBF", "ExternalData": "ExternalData.dbf", "Averages": "Averages.dbf",
    "Percentiles": "Percentiles.dbf", "PercentilesFITTED": "PercentilesFITTED.DBF",
    "AllSystemSettings": "AllSystemSettings.dbf", "AllSchools": "AllSchools.dbf", "AllAuths": "AllAuths.dbf",
    "FieldImportTransform": "FieldImportTransform.dbf", "ValueImportTransform": "ValueImportTransform.dbf",
    "IMPORTTRANSFORMFIELDS": "IMPORTTRANSFORMFIELDS.DBF",
}

failures = []


def check(cond, message):
    if not cond:
        failures.append(message)
    return cond


# ---- The catalogue's field declarations --------------------------------------------------------

SHAPES = {"pupilId": ("F", 8, 0), "identifier": ("F", 10, 0), "score": ("F", 8, 2),
          "statistic": ("F", 10, 4), "stamp": ("F", 18, 8), "methodId": ("N", 3, 0), "levelCode": ("N", 6, 0)}


def parse_field(call):
    m = re.match(r'(\w+)\("([A-Z0-9_]*)"(?:,\s*(\d+))?(?:,\s*(\d+))?\)', call.strip())
    if not m:
        return None
    fn, name, a, b = m.groups()
    if fn == "text":
        return (name, "C", int(a), 0)
    if fn == "name":  # a name: its characters, four bytes each
        return (name, "C", 4 * int(a), 0)
    if fn == "logical":
        return (name, "L", 1, 0)
    if fn == "date":
        return (name, "D", 8, 0)
    if fn == "integer":
        return (name, "N", int(a) if a else 6, 0)
    if fn == "real":
        return (name, "F", int(a), int(b))
    if fn in SHAPES:
        k, w, d = SHAPES[fn]
        return (name, k, w, d)
    return None


def split_top(text):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur)
    return [p.strip() for p in parts]


def load_catalogue():
    src = open(CATALOGUE, encoding="utf-8").read()
    arrays = {}
    for m in re.finditer(r"constexpr std::array<std::string_view, \d+> (\w+) = \{(.*?)\};", src, re.S):
        arrays[m.group(1)] = re.findall(r'"([A-Z0-9_]+)"', m.group(2))
    consts = {}
    for m in re.finditer(r"constexpr auto (\w+)\s*=\s*(.*?);\n", src, re.S):
        consts[m.group(1)] = m.group(2)

    def expand(expr):
        expr = expr.strip()
        if expr.startswith("list("):
            return [parse_field(c) for c in split_top(expr[5:-1])]
        if expr.startswith("cat("):
            out = []
            for part in split_top(expr[4:-1]):
                out += expand(part)
            return out
        if expr.startswith("each("):
            names_ref, shape = split_top(expr[5:-1])
            proto = parse_field(shape.replace('("")', '("X")'))
            return [(n,) + proto[1:] for n in arrays[names_ref]]
        if expr in consts:
            return expand(consts[expr])
        raise ValueError(expr)

    tables = {}
    for m in re.finditer(r'\{"?(\w*)"?, "([^"]+)", \w+, CommitLevel::\w+,\s*(k\w+)', src):
        fname, const = m.group(2), m.group(3)
        tables.setdefault(fname, expand(consts[const]))
    return tables


# ---- Reading the files -------------------------------------------------------------------------

def read(name):
    with open(os.path.join(REF, name + ".csv"), encoding="utf-8", newline="") as fh:
        rows = list(csv.reader(fh))
    return rows[0], [dict(zip(rows[0], r)) for r in rows[1:]]


def check_layouts(catalogue):
    data = {}
    for name, dbf in FILES.items():
        header, rows = read(name)
        data[name] = rows
        fields = catalogue.get(dbf)
        if not check(fields is not None, "%s: not in the catalogue" % dbf):
            continue
        check(header == [f[0] for f in fields], "%s: header differs from the catalogue" % name)
        for i, row in enumerate(rows, start=2):
            for fname, kind, width, dec in fields:
                v = row.get(fname, "")
                where = "%s.csv line %d %s" % (name, i, fname)
                if v == "":
                    continue
                if kind == "C":
                    check(len(v.encode("utf-8")) <= width, "%s: %r wider than %d bytes" % (where, v, width))
                elif kind == "L":
                    check(v in ("T", "F"), "%s: logical %r" % (where, v))
                elif kind in ("N", "F"):
                    ok = re.fullmatch(r"-?\d+(\.\d+)?", v) is not None
                    check(ok, "%s: not a plain number %r" % (where, v))
                    if ok:
                        frac = v.split(".")[1] if "." in v else ""
                        check(len(frac) <= dec, "%s: %r has more than %d decimals" % (where, v, dec))
                        check(len(v) <= width, "%s: %r wider than %d" % (where, v, width))
    return data


# ---- The program's conversions, restated for the checks -------------------------------------

def rha(x):
    return int(math.trunc(x) + math.trunc((x - math.trunc(x)) * 2))


def fmt2(x):
    return "%.2f" % x


def scale(pdata, flag):
    return [(float(r["PSCORE"]), r["PLEVEL"], int(r["PKEY"])) for r in pdata if r[flag] == "T"]


def nearest(points, x):
    """(level name, score) of ScoreToLevelText / NearestTableScore."""
    if x == 0:
        return "", 0.0
    for s, n, _ in points:
        if fmt2(s) == fmt2(x):
            return n, x
    for i, (s, n, _) in enumerate(points):
        if s >= x:
            if i == 0:
                return n, s
            ls, ln, _ = points[i - 1]
            low, up = rha(x * 100000) - rha(ls * 100000), rha(s * 100000) - rha(x * 100000)
            return (ln, ls) if low < up else (n, s)
    return points[-1][1], points[-1][0]


def code_for(points, x):
    for s, _, k in points:
        if fmt2(s) == fmt2(x):
            return k
    return 0


def normal_cdf(z):
    t = 1 / (1 + 0.2316419 * z)
    b = (0.31938153, -0.356563782, 1.781477937, -1.821255978, 1.330274429)
    poly = sum(c * t ** (i + 1) for i, c in enumerate(b))
    return 1 - math.exp(-z * z / 2) / math.sqrt(2 * math.pi) * poly


def percentile_of(score, mean, sd):
    if score < 0.1:
        return 0
    z = abs(score - mean) / sd
    return 100 * normal_cdf(z) if score > mean else 100 * (1 - normal_cdf(z))


# ---- Checks --------------------------------------------------------------------------------------

def check_levels(d):
    pdata = d["PData"]
    check([int(r["PKEY"]) for r in pdata] == list(range(1, len(pdata) + 1)), "PData: PKEY is not the row position")
    names = [r["PLEVEL"] for r in pdata]
    check(len(names) == len(set(names)), "PData: duplicate level names")
    full, psd, nco = scale(pdata, "FULL"), scale(pdata, "PSD"), scale(pdata, "NC_ONLY")
    for label, pts in (("FULL", full), ("PSD", psd), ("NC_ONLY", nco)):
        scores = [s for s, _, _ in pts]
        check(scores == sorted(scores) and len(set(scores)) == len(scores), "PData: %s not ascending" % label)
    check(all(r["FULL"] == "T" for r in pdata if r["NC_ONLY"] == "T"), "PData: NC_ONLY code not on FULL")
    # Nearest-point rule: ties go up, exact points at two decimals.
    for pts in (full, psd):
        check(nearest(pts, 2.25)[0] == "P2ii", "2.25 does not go to the upper point")
        check(nearest(pts, 2.24999)[0] == "P2i", "2.24999 does not go to the lower point")
        check(nearest(pts, 2.249996)[0] == "P2ii", "2.249996 does not go to the upper point")
        check(nearest(pts, 2.504) == ("P2ii", 2.504), "2.504 is not the exact point 2.50")
        check(nearest(pts, 0.3)[0] == "P1i", "a score below the scale is not its first point")
        check(nearest(pts, 0) == ("", 0), "score 0")
    check(code_for(full, 2.25) == 0, "2.25 must not be a point (the tie example needs it)")
    check(fmt2(12.5) == "12.50", "format")
    # ExpectedScore caps: FULL/NC_ONLY 31, PSD 16.
    check(max(s for s, _, _ in psd) < 16 and max(s for s, _, _ in full) >= 31, "PData: scale tops vs caps")
    check(code_for(psd, 14) > 0 and code_for(full, 14) > 0, "14 must be a point of both scales (Excel example)")
    # Progression arrays: rows scoring 32 or more carry none; every code up to 31 has results.
    for r in pdata:
        if float(r["PSCORE"]) >= 32:
            check(not any(r[f] for f in ("PG_P_RES", "PG_KS1_RES", "PG_KS2_RES", "PG_KS3_RES")),
                  "PData %s: progression results above 31" % r["PLEVEL"])
        elif r["FULL"] == "T":
            check(all(r[f] for f in ("PG_P_RES", "PG_KS1_RES", "PG_KS2_RES", "PG_KS3_RES")),
                  "PData %s: missing progression results" % r["PLEVEL"])
        if r["FULL"] == "T":
            s = float(r["PSCORE"])
            check((s >= 9) == (r["PG_P"] == "F" or r["PLEVEL"] == "W"), "PData %s: PG_P vs NC" % r["PLEVEL"])
    # DATA repair before the AM7 export: every code below the first NC-only code is not NC-only.
    first_nc = min(k for _, _, k in nco)
    check(all(r["NC_ONLY"] == "F" for r in pdata if int(r["PKEY"]) < first_nc), "PData: NC-only code order")
    # End of Key Stage score lists.
    ks = [(float(r["PSCORE"]), r) for r in pdata if r["KS"] == "T"]
    ksf = [(float(r["PSCORE"]), r) for r in pdata if r["KS_F"] == "T"]
    for label, lst in (("KS", ks), ("KS_F", ksf)):
        sc = [s for s, _ in lst]
        check(sc == sorted(sc) and len(set(sc)) == len(sc), "PData: %s rows not ascending" % label)
    by_score = {s: r for s, r in ks}
    check(by_score.get(19.0, {}).get("KS1_STD") == "4" and by_score.get(25.0, {}).get("KS2") == "6",
          "PData: KS caps 19 ('4') and 25 ('6') are not the starts of levels 4 and 6")
    for r in pdata:
        if r["FULL"] == "T" and float(r["PSCORE"]) >= 10:
            lvl = r["KS2"]
            check((float(r["KS_SCORE"]) > 19) == (lvl not in "1234"), "KS1 cap for %s" % r["PLEVEL"])
            check((float(r["KS_SCORE"]) > 25) == (lvl not in "123456"), "KS2 cap for %s" % r["PLEVEL"])
            check(fmt2(float(r["KS_SCORE"])) in {fmt2(s) for s, _ in ks}, "KS_SCORE of %s not listed" % lvl)
    # LevelTextForAverage: floor to the last listed score below, exact match wins.
    ks2 = [(s, r["KS2"]) for s, r in ks if s <= 25]

    def text_for(lst, x):
        exact = [t for s, t in lst if fmt2(s) == fmt2(x)]
        if exact:
            return exact[0]
        below = [t for s, t in lst if s < x]
        return below[-1] if below else ""

    check(text_for(ks2, 3.0) == "P3i" and text_for(ks2, 2.25) == "P2i" and text_for(ks2, 17.5) == "3",
          "LevelTextForAverage examples")
    return full, psd, nco


def check_pdata_old(d, full, psd):
    old = d["PDataOld"]
    check([int(r["PKEY"]) for r in old] == list(range(1, len(old) + 1)), "PDataOld: PKEY")
    new_names = {n for _, n, _ in full}
    check([(r["PLEVEL"], r["PSCORE"]) for r in old] != [(r["PLEVEL"], r["PSCORE"]) for r in d["PData"]],
          "PDataOld equals PData")
    for r in old:
        s = float(r["PSCORE"])
        for pts in (full, psd):
            name, ns = nearest(pts, s)
            check(code_for(pts, ns) > 0, "PDataOld %s converts to no code" % r["PLEVEL"])
        check(nearest(full, s)[0] in new_names, "PDataOld %s" % r["PLEVEL"])
    check(nearest(full, 1.25)[0] == "P1ii", "old P1 (1.25) does not convert upwards on a tie")


def check_pgxref(d):
    pdata, pg = d["PData"], d["PgXRef"]

    def lst(field, cond=lambda r, v: v > 0):
        return [(r["RESULT"], int(r[field])) for r in pg if cond(r, int(r[field]))]

    level = {r["RESULT"]: int(r["LEVEL_ID"]) for r in pg}
    starts = {ks: lst("IDX1_" + ks) for ks in ("KS1", "KS2", "KS3")}
    for ks, nc_count in (("KS1", 6), ("KS2", 5), ("KS3", 8)):
        check([v for _, v in starts[ks]] == list(range(1, 12 + nc_count)),
              "PgXRef: %s start list is not 1..%d in table order" % (ks, 11 + nc_count))
    endp = dict(lst("IDX2_P", lambda r, v: v >= 1 or r["RESULT"] == "U"))
    endnc = dict(lst("IDX2_NC", lambda r, v: v >= 1 or r["RESULT"] == "U"))
    colp = [r for r in pg if int(r["TM_COL_P"]) > 0]
    colnc = [r for r in pg if int(r["TM_COL_NC"]) > 0]
    check(len(colp) >= 25 and len(colnc) >= 21, "PgXRef: too few matrix columns")
    for cols, field, end, first_gcse in ((colp, "IDX2_P", endp, 18), (colnc, "IDX2_NC", endnc, 14)):
        check([int(r[field]) for r in cols] == list(range(1, len(cols) + 1)), "PgXRef: column order")
        for i, r in enumerate(cols, start=1):
            if i >= first_gcse:
                check(r["RESULTGCSE"] == ["G", "F", "E", "D", "C", "B", "A", "A*"][i - first_gcse],
                      "PgXRef: GCSE caption of column %d" % i)
                check(level[r["RESULT"]] == level[r["RESULTGCSE"]], "PgXRef: level id of GCSE column %d" % i)
            else:
                check(r["RESULTGCSE"] == r["RESULT"], "PgXRef: caption of column %d" % i)
    check([r["RESULT"] for r in colp][19] == "5" and [r["RESULT"] for r in colnc][15] == "5",
          "PgXRef: KS2 grids must end with level 5")
    check("U" in endp and endp["U"] == 0, "PgXRef: U")
    check(all((level[r] < 12) == r.startswith("P") for r in level if r not in "UGFEDCBA" and r != "A*"),
          "PgXRef: level ids of P levels must be below 12")
    # Every result the level arrays can produce has its index entries.
    for r in pdata:
        if not r["PG_P_RES"]:
            continue
        where = "PgXRef for PData %s" % r["PLEVEL"]
        check(r["PG_P_RES"] in endp and r["PG_P_RES"] in level, where + " (P-start end)")
        if r["PG_P"] == "T":
            for ks in ("KS1", "KS2", "KS3"):
                check(r["PG_P_RES"] in dict(starts[ks]), where + " (P start)")
        else:
            check(r["PG_KS1_RES"] in dict(starts["KS1"]), where + " (KS1 start)")
            check(r["PG_KS2_RES"] in dict(starts["KS2"]) and r["PG_KS2_RES"] in endnc, where + " (KS2)")
            check(r["PG_KS3_RES"] in dict(starts["KS3"]) and r["PG_KS3_RES"] in endnc, where + " (KS3)")
    check("5" in endp, "PgXRef: '5' (KS2 end of a P-level start above 23)")
    # Quartiles.
    grid = {"KS2": (20, 16), "KS3": (23, 19), "KS4": (25, 21)}
    for q in d["PGQUARTILES"]:
        p_start = q["START_RES"].startswith("P")
        check(q["START_RES"] in dict(starts[q["START_KS"]]), "PGQUARTILES start %s" % q["START_RES"])
        end = endp if p_start else endnc
        idx = [end.get(q[f], -1) for f in ("PG_LQ_RES", "PG_MED_RES", "PG_UQ_RES")]
        limit = grid[q["END_KS"]][0 if p_start else 1]
        check(all(1 <= i <= limit for i in idx) and idx == sorted(idx),
              "PGQUARTILES %s %s %s %s" % (q["START_KS"], q["END_KS"], q["SUBJECT"], q["START_RES"]))
    keys = [(q["START_KS"], q["END_KS"], q["SUBJECT"], q["START_RES"]) for q in d["PGQUARTILES"]]
    check(len(keys) == len(set(keys)), "PGQUARTILES: duplicate keys")
    ll = [k for k in keys if k[:3] == ("KS1", "KS2", "LL")]
    check(len(ll) == 17, "PGQUARTILES: LL KS1-KS2 should cover all 17 starts")


def check_lists(d, full, psd, nco):
    ncy = d["NC_YEARS"]
    check([int(r["YEAR"]) for r in ncy] == list(range(-2, 15)), "NC_YEARS: year groups -2..14")
    last = {}
    for r in ncy:
        last[r["KEY_STAGE"]] = int(r["YEAR"])
    check((last["KS1"], last["KS2"], last["KS3"], last["KS4"]) == (2, 6, 9, 11), "NC_YEARS: last year groups")
    check({r["YEAR"]: r["NC_YEAR"] for r in ncy}["7"] == "Y07", "NC_YEARS: Y07")
    # Aspects and subjects.
    asp = d["PAspects"]
    fields = [r["RES_FNM"] for r in asp]
    check(fields[21:] == ["PSHE", "RE", "INTERACT", "INDEPEND", "ATTENTION"], "PAspects: order of 21-25")
    for col in ("RES_FNM", "RESEXP_FNM", "TGT_FNM", "TGTEXP_FNM", "CAVG_FNM", "ASPECT", "FULL_NAME"):
        check(len({r[col] for r in asp}) == 26, "PAspects: %s not unique" % col)
    tree = ["Reading", "Writing", "Speaking", "Listening", "Number", "Using and applying",
            "Shape, space and measure", "Handling data", "Scientific enquiry", "Life processes and living things",
            "Materials and their properties", "Physical processes", "Art and design", "Citizenship",
            "Design and technology", "Geography", "History", "Computing", "Modern foreign language", "Music",
            "Physical education", "PSHE", "Religious education", "Interacting and working with others",
            "Independent and organisational skills", "Attention"]
    check([r["FULL_NAME"] for r in asp] == tree, "PAspects: FULL_NAME differs from the subject tree leaves")
    sub = d["PSubjects"]
    groups = [r["SUBJ_NAME"] for r in sub if r["SUBJ_GROUP"] == "T"]
    check(groups[:7] == ["LL", "MA", "SCI", "COR", "FND", "PS", "ALL"], "PSubjects: first seven groups")
    check(all(r["SUBJ_GROUP"] == "T" or r["SUBJ_NAME"] in fields for r in sub[:18]), "PSubjects: rows 0-17")
    check([r["SUBJ_NAME"] for r in sub[:2]] == ["LL", "MA"], "PSubjects: LL and MA first")
    by = {r["SUBJ_NAME"]: r for r in sub}
    for code, lo, hi in (("LL", 0, 3), ("MA", 4, 7), ("SCI", 8, 11), ("COR", 0, 11), ("FND", 12, 20),
                         ("PS", 23, 25), ("ALL", 0, 25), ("FOUND1", 12, 16), ("FOUND2", 17, 20), ("OTHER", 21, 22)):
        check(code in by and (int(by[code]["LOW_INDEX"]), int(by[code]["HIGH_INDEX"])) == (lo, hi),
              "PSubjects: range of %s" % code)
    for r in sub:
        if r["SUBJ_GROUP"] == "F":
            check(r["SUBJECT"] == asp[fields.index(r["SUBJ_NAME"])]["FULL_NAME"], "PSubjects: %s" % r["SUBJ_NAME"])
    # End of Key Stage components.
    ac = d["AComp"]
    check([int(r["ASP_INDEX"]) for r in ac] == list(range(len(ac))), "AComp: ASP_INDEX")
    e = [r["ASPECT"] for r in ac].index("EnglishSEN")
    ks12 = [r["RES_FNM"] for r in asp if r["CTF_KS12"] == "T"]
    ks3 = [r["RES_FNM"] for r in asp if r["CTF_KS3"] == "T"]
    check(e == len(ks12) == 21 and ks12 == ks3, "AComp: EnglishSEN after the 21 KS aspects")
    check(len(ac) == e + 5 and ac[25]["KS1"] == "T", "AComp: maths TA (KS1, NF) at component 25")
    # PAxis against the outcome-level index of the results summary chart.
    ncaxis = [r["PLEVEL"] for r in d["PAxis"] if r["NC"] == "T"]
    psaxis = [r["PLEVEL"] for r in d["PAxis"] if r["PS"] == "T"]

    def idx(v):
        if v < 4:
            return int(2 * v) - 2
        if v < 22:
            return int(v + 4) - 2
        if v < 32:
            return int((v - 19) / 3) + 22
        return int(v) - 5

    for v, i in ((1, 0), (3.5, 5), (4, 6), (22, 23), (25, 24), (32, 27)):
        check(idx(v) == i, "PAxis formula")
    check((ncaxis[0], ncaxis[5], ncaxis[6], ncaxis[23], ncaxis[24], ncaxis[27]) ==
          ("P1i", "P3ii", "P4", "5", "6", "EP"), "PAxis: NC list against the examples")
    for pts, axis in ((full, ncaxis), (psd, psaxis)):
        for s, n, _ in pts:
            check(0 <= idx(s) < len(axis), "PAxis: %s outside the outcome list" % n)
    check(ncaxis[idx(9)] == "W" and ncaxis[idx(10)] == "1c" and psaxis[idx(15)] == "P15", "PAxis: levels")
    # Codes and vocabularies.
    def runs(rows, key):
        seen, out, prev = set(), True, None
        for r in rows:
            if r[key] != prev:
                out &= r[key] not in seen
                seen.add(r[key])
                prev = r[key]
        return out

    check(runs(d["LanguageCodes"], "MAIN_CODE"), "LanguageCodes: a main code in two runs")
    check(runs(d["EthnicityCodes"], "MAIN_CODE"), "EthnicityCodes: a main code in two runs")
    ext = {r["EXT_CODE"] for r in d["EthnicityCodes"]}
    check({"AAFR", "BCRB", "CHNE", "MWBC", "OIRQ", "WBRI"} <= ext, "EthnicityCodes: census examples")
    check(all(r["FULL_CODE"] == r["MAIN_CODE"] for i, r in enumerate(d["LanguageCodes"])
              if i == 0 or d["LanguageCodes"][i - 1]["MAIN_CODE"] != r["MAIN_CODE"]), "LanguageCodes: run heads")
    auths = {r["LEA_NUM"] for r in d["Auths"]}
    check(all(r["SCHOOL_NUM"][:3] in auths for r in d["Schools"]), "Schools: unknown LA")
    check("9991234" in {r["SCHOOL_NUM"] for r in d["Schools"]}, "Schools: 9991234")


def check_audit_and_backups(d):
    names = ["AUD_Undefined", "AUD_ManualEdit", "AUD_AutoTargets", "AUD_TargetsVerified", "AUD_Baseline",
             "AUD_RollForward", "AUD_ScoreConversion", "AUD_SystemChange", "AUD_ImportSIMSAM7", "AUD_ImportExcel",
             "AUD_ImportPIVATS4", "AUD_ImportPIVATS5", "AUD_ImportBSQ", "AUD_ImportCTF", "AUD_ImportBAREonline",
             "AUD_ImportSchool", "AUD_ImportLA", "AUD_ImportTransfer", "AUD_PupilsSIMS", "AUD_PupilsCTF",
             "AUD_PupilsCSV"]
    m = d["Methods"]
    check([int(r["METHOD_ID"]) for r in m] == list(range(len(m))), "Methods: METHOD_ID is not the position")
    types = [r["AUDIT_TYPE"] for r in m]
    check(types[0] == "AUD_Undefined" and set(names) <= set(types), "Methods: AUD_ names")
    flags = ("TARLONEEDS", "RESULTS", "TARGETS1", "TARGETS2", "T1_VERFD", "T2_VERFD", "BASELINE", "LOG_IMPORT")
    check(all(m[0][f] == "F" for f in flags) and m[0]["METHOD"] == "", "Methods: AUD_Undefined has flags")
    for r in m:
        if r["AUDIT_TYPE"].startswith("AUD_Import"):
            check(r["METHOD"].startswith("Import from ") and len("Import from ") == 12, "Methods: " + r["METHOD"])
        if r["AUDIT_TYPE"].startswith("AUD_Pupils"):
            check(r["METHOD"].startswith("Pupil data import - ") and len("Pupil data import - ") == 20,
                  "Methods: " + r["METHOD"])
    by = {r["AUDIT_TYPE"]: r for r in m}
    check(by["AUD_Baseline"]["RESULTS"] == "T", "Methods: the baseline post must audit results")
    check(by["AUD_ScoreConversion"]["RESULTS"] == "F", "Methods: score conversion writes its own rows")
    bt = d["BackupTypes"]
    codes = {r["TYPE"] for r in bt}
    need = {"BCK_MANUAL", "BCK_EVIDENCE", "BCK_MANUAL_ROLLFWD", "BCK_SIMS_PUPIL", "BCK_XML_PUPIL", "BCK_CSV_PUPIL",
            "BCK_PIVATS", "BCK_BSQ", "BCK_CTF", "BCK_BOL", "BCK_XLS", "BCK_AM7", "BCK_SCORECONV",
            "BCK_SCHL_RETURN", "BCK_LA_RETURN", "BCK_EXPECTEDLEVELS", "BCK_PUPDEL", "BCK_TRANSFER",
            "BCK_FULL_SPLIT"}
    check(need <= codes, "BackupTypes: missing %s" % sorted(need - codes))
    parts = [r["FILENAME"] for r in bt]
    for p in parts:
        others = [q for q in parts if q != p] + ["TARLO_Backup_", "GUEST_DATA", "Backups", "Data"]
        check(not any(p in q or q in p for q in others), "BackupTypes: name part %s overlaps" % p)
    check(all(r["BACKUPTYPE"] in ("BCK_FULL", "BCK_EVIDENCE", "BCK_PUPILDATA") for r in bt), "BackupTypes: kind")
    check(all(r["LA"] == "T" for r in bt if r["VORN"] == "T"), "BackupTypes: Vorn rows need LA for the dialog")
    modes = ["Report", "PreInterimData", "InterimData", "ExportLea", "ExportAM7", "ExportEoksAM7", "ExportEoksCtf",
             "ExportFull", "ExportFullVorn", "ExportAnon", "ExportHq", "TransferPupilExport", "ImportPivats",
             "ImportBSquared", "ImportBareOnline", "ImportCTF", "LeaImport", "ImportCSVLaModule", "ImportVorn"]
    routines = [r["ROUTINE"] for r in d["ImportValidationMatrix"]]
    check(sorted(routines) == sorted(modes), "ImportValidationMatrix: one row per mode")


def check_imports(d, full, psd):
    pdata = d["PData"]
    keys = {int(r["PKEY"]): r for r in pdata}
    # PIVATS: two-decimal names, ascending NC map, keys on the right scale.
    piv = d["PIVATSXREF"]
    ncmap = [(float(r["PIVATS"]), r["PIVATS"]) for r in piv if r["NC"] == "T"]
    check([s for s, _ in ncmap] == sorted(s for s, _ in ncmap), "PIVATSXREF: NC rows not ascending")
    check(all(t == fmt2(s) for s, t in ncmap), "PIVATSXREF: PIVATS not written with two decimals")
    for r in piv:
        k = keys[int(r["PKEY"])]
        check(k["PLEVEL"] == r["PLEVEL"] and k["PSCORE"] == r["PSCORE"], "PIVATSXREF: %s" % r["PLEVEL"])
        check((r["NC"] == "F" or k["FULL"] == "T") and (r["PSD"] == "F" or k["PSD"] == "T"), "PIVATSXREF scale")
    names = [s for s, _ in ncmap]
    x = 2.75  # ICT1 2.5, ICT3 3: the nearest PIVATS point, a tie going up
    up = min(s for s in names if s >= x)
    low = max(s for s in names if s < x)
    check(up == 3.0 and low == 2.5 and not (x - low < up - x), "PIVATS ICT example")
    for r in d["PIVATS5OUTCOMEXREF"]:
        check(keys[int(r["PKEY"])]["FULL"] == "T", "PIVATS5OUTCOMEXREF: %s not a FULL code" % r["PIVATS5"])
    aspects = {r["RES_FNM"]: r for r in d["PAspects"]}
    for r in d["PIVATS5SUBJECTXREF"]:
        check(aspects.get(r["TARLO_ASP"], {}).get("PIVATS5") == "T", "PIVATS5SUBJECTXREF: %s" % r["TARLO_ASP"])
    # B Squared: whole values 1..23, interpolated onto NC points.
    bsq = {int(r["BSQUARED"]): float(r["PSCORE"]) for r in d["BSQUAREDXREF"]}
    check(sorted(bsq) == list(range(1, 24)), "BSQUAREDXREF: values 1..23 (an entry after 22)")

    def bsq_score(v):
        if v < 0.1:
            return 0
        v = max(v, 2)
        w, f = int(v), v - int(v)
        s = bsq[w] + (bsq[w + 1] - bsq[w]) * f
        return nearest(full, s)[1]

    check(all(code_for(full, bsq_score(v)) > 0 for v in [1, 1.3, 5.5, 11.5, 13.5, 22, 22.9]), "B Squared codes")
    check(bsq_score(1.3) == bsq_score(2) and bsq_score(0.05) == 0, "B Squared low values")
    # CTF: set 1 P scales, set 2 NC levels; values give FULL points.
    ctf = [(int(r["XREFID"]), r["CTFVALUE"], float(r["PSCORE"])) for r in d["CTFXRef"]]
    check(len({(a, b) for a, b, _ in ctf}) == len(ctf), "CTFXRef: duplicate keys")
    check(all(code_for(full, s) > 0 for _, _, s in ctf), "CTFXRef: a score that is not a FULL point")
    setv = {(a, b): s for a, b, s in ctf}
    check(setv[(2, "W")] >= 9 > setv[(1, "P8")], "CTFXRef: MAT AT4 example (8 leaves DATA, 9 sets it)")
    check(nearest(full, (10 + 12 + 15) / 3)[0] == "1a", "CTF MFL average example")
    check(nearest(full, 10.5)[1] == 11, "Excel RE1/RE2 example")
    # External data: the four rows; no aspect linked to both PIVATS generations.
    ext = {r["SOURCE"]: r for r in d["ExternalData"]}
    check(sorted(ext) == ["BAREONLINE", "BSQUARED", "PIVATS4", "PIVATS5"], "ExternalData: sources")
    for a in list(aspects)[:7]:
        check(not (ext["PIVATS4"][a] == "T" and ext["PIVATS5"][a] == "T"), "ExternalData: %s in both PIVATS" % a)
    for src, flag in (("PIVATS4", "PIVATS4"), ("PIVATS5", "PIVATS5"), ("BSQUARED", "BSQUARED"),
                      ("BAREONLINE", "BAREONLINE")):
        check(all(aspects[a][flag] == "T" for a in aspects if ext[src][a] == "T"), "ExternalData: %s" % src)


def check_comparative(d):
    fitted, raw, avg = d["PercentilesFITTED"], d["Percentiles"], d["Averages"]
    tops = {"INTERACT": 15, "INDEPEND": 15, "ATTENTION": 15, "PS": 15}
    for rows, suffixes in ((fitted, ("",)), (raw, ("", "D"))):
        keys = [(r["MAIN_NEED"], r["SUBJECT"], r["YEAR"]) for r in rows]
        check(len(keys) == len(set(keys)), "Percentiles: duplicate keys")
        for r in rows:
            for sfx in suffixes:
                v = [float(r["PCT_%d%s" % (p, sfx)]) for p in (5, 25, 50, 75, 95)]
                check(v == sorted(v), "percentiles out of order %s" % ((r["MAIN_NEED"], r["SUBJECT"], r["YEAR"]),))
                check(1 <= v[0] and v[-1] <= tops.get(r["SUBJECT"], 31), "percentiles outside the scale")
    worst = 0.0
    for r in fitted:
        m, s = float(r["MEAN"]), float(r["STD_DEV"])
        check(fmt2(m) == r["PCT_50"] and s > 0, "fitted MEAN and PCT_50 differ")
        for p in (5, 25, 75, 95):
            worst = max(worst, abs(percentile_of(float(r["PCT_%d" % p]), m, s) - p))
    check(worst < 1.0, "fitted percentile lines deviate from the normal model by %.2f" % worst)
    check(abs(normal_cdf(0) - 0.5) < 1e-7, "NormalCdf(0)")
    check(len(raw) == len(fitted) and len(raw) <= 6000, "Percentiles: size")
    check(len({(r["MAIN_NEED"], r["YEAR"]) for r in avg}) == len(avg), "Averages: duplicate keys")
    return worst


def check_installer(d):
    customers = {r["LEA_NUM"]: r for r in d["AllSystemSettings"]}
    check(len(customers) == len(d["AllSystemSettings"]), "AllSystemSettings: a customer code twice")
    for code, r in customers.items():
        check(len(code) == 3, "AllSystemSettings: customer code %r is not 3 characters" % code)
        check(r["SCHEME_NUM"] in ("1", "2", "3", "4", "5"), "AllSystemSettings %s: scoring scheme not 1-5" % code)
        check(re.fullmatch(r"[^@\s-][^@\s]*@[^@\s]+\.[^@\s]+", r["RETURNS_TO"]) is not None,
              "AllSystemSettings %s: data-returns address %r is not an e-mail address" % (code, r["RETURNS_TO"]))
    for r in d["AllSchools"]:
        check(r["LEA_NUM"] in customers, "AllSchools %s: customer %s unknown" % (r["SCHOOL_NUM"], r["LEA_NUM"]))
        check(re.fullmatch(r"\d{7}", r["SCHOOL_NUM"]) is not None, "AllSchools: %r is not 7 digits" % r["SCHOOL_NUM"])
    for r in d["AllAuths"]:
        group = customers.get(r["VORN_ID"])
        check(group is not None and group["VORN"] == "T", "AllAuths: %s is not a Vorn group" % r["VORN_ID"])
        check(r["LEA_NUM"] in customers, "AllAuths: member LA %s has no settings" % r["LEA_NUM"])
        check(any(s["LEA_NUM"] == r["LEA_NUM"] for s in d["AllSchools"]), "AllAuths: LA %s has no schools" % r["LEA_NUM"])
    for code, r in customers.items():
        if r["VORN"] == "T":
            check(any(a["VORN_ID"] == code for a in d["AllAuths"]), "AllAuths: Vorn group %s has no LAs" % code)
        else:
            check(any(s["LEA_NUM"] == code for s in d["AllSchools"]), "AllSchools: customer %s has no schools" % code)


def main():
    catalogue = load_catalogue()
    d = check_layouts(catalogue)
    full, psd, nco = check_levels(d)
    check_pdata_old(d, full, psd)
    check_pgxref(d)
    check_lists(d, full, psd, nco)
    check_audit_and_backups(d)
    check_imports(d, full, psd)
    worst = check_comparative(d)
    check_installer(d)
    for f in failures:
        print("FAIL:", f)
    print("%d tables, %d failures (fitted percentile lines within %.3f of the normal model)"
          % (len(d), len(failures), worst))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
