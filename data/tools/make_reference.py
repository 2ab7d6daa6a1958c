#!/usr/bin/env python3
"""Writes the reference tables of data/reference/ as CSV files.

Deterministic: the same script gives byte-identical files on every run. Python 3 standard library
only. Run from anywhere:  python3 data/tools/make_reference.py
The rules behind every table are described in data/README.md; check_reference.py verifies them.
"""

import csv
import hashlib
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "reference"))

# ---------------------------------------------------------------------------------------------
# Field layouts (table catalogue order). Kinds: C text, N integer, F number with decimals,
# L logical, D date. The decimals are those the DBF files declare; values are written with them.


def C(name):
    return (name, "C", 0)


def N(name):
    return (name, "N", 0)


def F(name, dec):
    return (name, "F", dec)


def L(name):
    return (name, "L", 0)


def D(name):
    return (name, "D", 0)


ASPECTS = [  # PAspects order: the aspect index used everywhere (AspectResultFields)
    "READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA", "SCIENQRY",
    "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT",
    "MFL", "MUSIC", "PE", "PSHE", "RE", "INTERACT", "INDEPEND", "ATTENTION"]
AVERAGE_ASPECTS = [  # field order of Averages.dbf
    "READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA", "SCIENQRY",
    "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT",
    "MFL", "MUSIC", "PE", "RE", "PSHE", "INTERACT", "INDEPEND", "ATTENTION"]
VALIDATION_SWITCHES = [
    "INV_PUPLID", "INV_SCHNUM", "INV_ASSSCH", "INV_SNM", "INV_FNM", "INV_UPN", "DUP_UPN", "INV_FUPN",
    "INV_MISNC", "INV_YRGRP", "INV_SEX", "INV_DOB", "INV_PLASC", "INV_LANG", "INV_SEN", "INV_ETHNIC",
    "INV_ASSDAT", "INV_LNDIFF", "INV_OTHND", "INV_SCORE", "INC_SCORE", "INV_T1", "INC_T1", "INV_T2",
    "INC_T2", "INV_HSCORE", "INC_HSCORE", "INV_HT1", "INC_HT1", "INV_HT2", "INC_HT2", "INV_PIVDAT",
    "INV_PIVSCR", "INV_BSQDAT", "INV_BSQSCR", "INV_BOLDAT", "INV_BOLSCR"]

LAYOUTS = {
    "LanguageCodes": [C("FULL_CODE"), C("MAIN_CODE"), C("DESCRIPTOR")],
    "EthnicityCodes": [C("EXT_CODE"), C("EXT_CATEG"), C("MAIN_CODE"), C("MAIN_CATEG")],
    "NQFLEVELS": [C("NQF_LEVEL")],
    "STDQUALTYPES": [C("TYPE")],
    "NC_YEARS": [C("NC_YEAR"), N("YEAR"), C("KEY_STAGE")],
    "PData": [N("PKEY"), C("PLEVEL"), F("PSCORE", 2), C("AM6GRADE"), L("FULL"), L("NC_ONLY"), L("PSD"),
              L("EARLY_DEV"), L("FULL_LEVEL"), L("KS"), L("KS_F"), C("KS1_STD"), C("KS1_EXTRA"), C("KS2"),
              C("KS3"), F("KS_SCORE", 2), F("KSF_SCORE", 2), L("PG_P"), C("PG_P_RES"), C("PG_KS1_RES"),
              C("PG_KS2_RES"), C("PG_KS3_RES")],
    "PAspects": [C("ASPECT"), C("FULL_NAME"), C("RES_FNM"), C("RESEXP_FNM"), C("TGT_FNM"), C("TGTEXP_FNM"),
                 C("CAVG_FNM"), C("TYPE"), F("ASPECTHC", 0), F("EXEMPLARHC", 0), C("BARCOLOR"), L("CTF_KS12"),
                 L("CTF_KS3"), L("CTF_IMP"), L("AM7_IMP"), L("XLS_IMP"), L("BSQUARED"), L("PIVATS4"),
                 L("BAREONLINE"), L("PIVATS5")],
    "PSubjects": [C("SUBJECT"), C("SUBJABBREV"), C("SUBJ_NAME"), L("SUBJ_GROUP"), N("LOW_INDEX"),
                  N("HIGH_INDEX"), C("TYPE"), F("SUBJECTHC", 0), F("EXEMPLARHC", 0)],
    "PAxis": [C("PLEVEL"), L("NC"), L("PS")],
    "PIVATSXREF": [F("PIVATS", 2), N("PKEY"), C("PLEVEL"), F("PSCORE", 2), L("NC"), L("PSD")],
    "PIVATS5SUBJECTXREF": [C("PIV5_SUBJ"), C("TARLO_ASP")],
    "PIVATS5OUTCOMEXREF": [C("PIVATS5"), N("PKEY")],
    "Schools": [C("SCHOOL_NUM"), C("NAME"), C("TYPE"), L("MIS_SIMS"), L("MIS_CTF"), L("MIS_NONE"),
                L("NEW_USER"), N("NUM_HIST")],
    "Auths": [C("LEA_NUM"), C("LEA"), C("VORN_ID")],
    "AComp": [N("ASP_INDEX"), C("ASPECT"), L("SEN"), L("SEN_KS3"), L("KS1"), L("KS2"), L("KS3"), C("CTF_SUB"),
              C("SEN_COMP"), C("KS_COMP"), C("SEN_ASPID"), C("KS1_ASPID"), C("KS2_ASPID"), C("KS3_ASPID")],
    "BackupTypes": [C("TYPE"), C("FILENAME"), C("DETAIL"), C("LABEL"), C("BACKUPTYPE"), L("SCHOOL"), L("LA"),
                    L("VORN"), L("SYSTEM")],
    "ImportValidationMatrix": [C("ROUTINE")] + [L(s) for s in VALIDATION_SWITCHES],
    "CTFXRef": [N("XREFID"), C("CTFVALUE"), F("PSCORE", 2)],
    "BSQUAREDXREF": [N("BSQUARED"), F("PSCORE", 2)],
    "Methods": [N("METHOD_ID"), C("AUDIT_TYPE"), C("METHOD"), L("TARLONEEDS"), L("RESULTS"), L("TARGETS1"),
                L("TARGETS2"), L("T1_VERFD"), L("T2_VERFD"), L("BASELINE"), L("LOG_IMPORT"), C("NOTES")],
    "PgXRef": [C("RESULT"), N("LEVEL_ID"), N("IDX1_KS1"), N("IDX1_KS2"), N("IDX1_KS3"), N("IDX2_P"),
               N("IDX2_NC"), C("RESULTGCSE"), N("TM_COL_P"), N("TM_COL_NC"), F("TARLOSCORE", 2)],
    "PGQUARTILES": [C("START_KS"), C("END_KS"), C("SUBJECT"), C("START_RES"), C("PG_LQ_RES"),
                    C("PG_MED_RES"), C("PG_UQ_RES")],
    "ExternalData": [C("SOURCE")] + [L(a) for a in ASPECTS],
    "Averages": [C("MAIN_NEED"), N("YEAR")] + [F(a, 2) for a in AVERAGE_ASPECTS],
    "Percentiles": [C("MAIN_NEED"), C("SUBJECT"), F("PCT_5", 2), F("PCT_25", 2), F("PCT_50", 2),
                    F("PCT_75", 2), F("PCT_95", 2), N("YEAR"), F("COUNT", 0), F("MEAN", 4), F("STD_DEV", 4),
                    F("PCT_5D", 2), F("PCT_25D", 2), F("PCT_50D", 2), F("PCT_75D", 2), F("PCT_95D", 2)],
    "PercentilesFITTED": [C("MAIN_NEED"), C("SUBJECT"), F("PCT_5", 2), F("PCT_25", 2), F("PCT_50", 2),
                          F("PCT_75", 2), F("PCT_95", 2), N("YEAR"), F("MEAN", 4), F("STD_DEV", 4)],
}
LAYOUTS["PDataOld"] = LAYOUTS["PData"]  # the earlier scheme ships in the same layout
# The import wizards' template mapping sets (Data/IMP): the field set "Default" names every target
# field and says which are scored; the value set "Default" maps nothing.
LAYOUTS["FieldImportTransform"] = [F("TXFRMID", 0), C("NAME"), C("DESCRIPT"), D("CREATED"), C("TYPE")]
LAYOUTS["ValueImportTransform"] = LAYOUTS["FieldImportTransform"]
LAYOUTS["IMPORTTRANSFORMFIELDS"] = [F("TXFRMID", 0), C("TARLO_VAL"), C("IMPORT_VAL"), L("IS_SCORED")]
# The installer's own tables: one SystemSettings template row per customer, the schools of each
# customer and the member LAs of each Vorn group.
LAYOUTS["AllSystemSettings"] = [
    L("HQ_VERSION"), L("VORN"), L("VORN_USER"), C("TEST_YEAR"), D("TEST_DATE"), D("DEADLINE"), C("LEA"),
    C("LEA_NUM"), L("ONEUSERLEA"), C("HELP_LINE"), C("HELP_TECH"), C("HELP_OPER"), N("SCHEME_NUM"),
    L("TARGETS1"), L("TARGETS2"), L("AUTOTARGET"), L("EXPTARGETS"), C("LA_EXP_DIR"), L("AUTOUPDATE"),
    C("S2S_DEST"), C("RETURNS_TO")]
LAYOUTS["AllSchools"] = [C("LEA_NUM"), C("SCHOOL_NUM"), C("NAME"), C("TYPE")]
LAYOUTS["AllAuths"] = [C("VORN_ID"), C("LEA_NUM"), C("LEA")]


def fmt(value, kind, dec):
    if value is None or value == "":
        return ""
    if kind == "L":
        return "T" if value else "F"
    if kind == "N":
        return str(int(value))
    if kind == "F":
        text = "%.*f" % (dec, float(value))
        return "0" if text in ("-0", "-0." + "0" * dec) and dec == 0 else text
    return str(value)


def write_table(name, rows):
    layout = LAYOUTS[name]
    names = [f[0] for f in layout]
    path = os.path.join(OUT, name + ".csv")
    with open(path, "w", encoding="utf-8", newline="") as fh:
        w = csv.writer(fh, lineterminator="\r\n", quoting=csv.QUOTE_MINIMAL)
        w.writerow(names)
        for row in rows:
            extra = set(row) - set(names)
            if extra:
                raise SystemExit("%s: unknown fields %s" % (name, sorted(extra)))
            w.writerow([fmt(row.get(n), k, d) for (n, k, d) in layout])
    return len(rows)


def seeded(*parts):
    digest = hashlib.sha256("|".join(str(p) for p in parts).encode()).digest()
    return random.Random(int.from_bytes(digest[:8], "big"))


# ---------------------------------------------------------------------------------------------
# The scoring scheme.
#
# Scores: P1i..P3ii in half steps 1..3.5, P4..P8 at 4..8; W (working towards level 1) at 9;
# NC sub-levels 1c=10, 1b=11, 1a=12 ... 7a=30 (level L starts at 3L+7); level 8 at 31; EP at 32.
# The PSD scale continues the P scale with P9..P15 at 9..15 (personal and social development).
# Whole NC levels 1..7 are rows of their own (FULL_LEVEL, KS) scored at the level's start.

P_LEVELS = [("P1i", 1.0), ("P1ii", 1.5), ("P2i", 2.0), ("P2ii", 2.5), ("P3i", 3.0), ("P3ii", 3.5),
            ("P4", 4.0), ("P5", 5.0), ("P6", 6.0), ("P7", 7.0), ("P8", 8.0)]
PSD_ONLY = [("P%d" % n, float(n)) for n in range(9, 16)]


def level_start(level):
    return 3 * level + 7


def build_pdata():
    rows = []

    def add(**kw):
        kw["PKEY"] = len(rows) + 1  # PKEY is the row position, counted from 1
        rows.append(kw)

    for name, score in P_LEVELS:
        add(PLEVEL=name, PSCORE=score, AM6GRADE=name, FULL=True, NC_ONLY=False, PSD=True,
            EARLY_DEV=score < 4, FULL_LEVEL=True, KS=True, KS_F=True, KS1_STD=name, KS1_EXTRA=name,
            KS2=name, KS3=name, KS_SCORE=score, KSF_SCORE=score, PG_P=True, PG_P_RES=name,
            PG_KS1_RES=name, PG_KS2_RES=name, PG_KS3_RES=name)
    for name, score in PSD_ONLY:
        add(PLEVEL=name, PSCORE=score, AM6GRADE=name, FULL=False, NC_ONLY=False, PSD=True,
            EARLY_DEV=False, FULL_LEVEL=True, KS=False, KS_F=False, KS1_STD=name, KS1_EXTRA=name,
            KS2=name, KS3=name, KS_SCORE=score, KSF_SCORE=score, PG_P=False)
    # W counts as P8 for progression guidance (the Progression Materials grids start NC at level 1).
    add(PLEVEL="W", PSCORE=9.0, AM6GRADE="W", FULL=True, NC_ONLY=True, PSD=False, EARLY_DEV=False,
        FULL_LEVEL=True, KS=True, KS_F=True, KS1_STD="W", KS1_EXTRA="W", KS2="W", KS3="W", KS_SCORE=9.0,
        KSF_SCORE=9.0, PG_P=True, PG_P_RES="P8", PG_KS1_RES="P8", PG_KS2_RES="P8", PG_KS3_RES="P8")

    def pg(level, sub):
        fine = "%d%s" % (level, sub.upper())
        p_res = fine if level <= 2 else str(level)
        ks1 = fine if level == 2 else ("1" if level == 1 else str(min(level, 4)))
        ks2 = str(min(level, 5))
        return dict(PG_P=False, PG_P_RES=p_res, PG_KS1_RES=ks1, PG_KS2_RES=ks2, PG_KS3_RES=str(level))

    for level in range(1, 8):
        start = level_start(level)
        whole = str(level)
        add(PLEVEL=whole, PSCORE=start, AM6GRADE=whole, FULL=False, NC_ONLY=False, PSD=False,
            EARLY_DEV=False, FULL_LEVEL=True, KS=True, KS_F=(level != 2), KS1_STD=whole,
            KS1_EXTRA=("2C" if level == 2 else whole), KS2=whole, KS3=whole, KS_SCORE=start,
            KSF_SCORE=start, **pg(level, "c"))
        for i, sub in enumerate("cba"):
            score = start + i
            fine = "%d%s" % (level, sub.upper())
            add(PLEVEL="%d%s" % (level, sub), PSCORE=score, AM6GRADE=fine, FULL=True, NC_ONLY=True,
                PSD=False, EARLY_DEV=False, FULL_LEVEL=False, KS=False, KS_F=(level == 2),
                KS1_STD=whole, KS1_EXTRA=(fine if level == 2 else whole), KS2=whole, KS3=whole,
                KS_SCORE=start, KSF_SCORE=(score if level == 2 else start), **pg(level, sub))
    add(PLEVEL="8", PSCORE=31.0, AM6GRADE="8", FULL=True, NC_ONLY=True, PSD=False, EARLY_DEV=False,
        FULL_LEVEL=True, KS=True, KS_F=False, KS1_STD="8", KS1_EXTRA="8", KS2="8", KS3="8", KS_SCORE=31.0,
        KSF_SCORE=31.0, PG_P=False, PG_P_RES="8", PG_KS1_RES="4", PG_KS2_RES="5", PG_KS3_RES="8")
    # Scores above 31 carry no progression-guidance results.
    add(PLEVEL="EP", PSCORE=32.0, AM6GRADE="EP", FULL=True, NC_ONLY=True, PSD=False, EARLY_DEV=False,
        FULL_LEVEL=True, KS=True, KS_F=False, KS1_STD="EP", KS1_EXTRA="EP", KS2="EP", KS3="EP",
        KS_SCORE=32.0, KSF_SCORE=32.0, PG_P=False)
    return rows


def build_pdata_old():
    """The previous scheme: undivided P1-P3, NC sub-levels up to 4a, whole levels from 5."""
    levels = [("P1", 1.25), ("P2", 2.25), ("P3", 3.25), ("P4", 4), ("P5", 5), ("P6", 6), ("P7", 7), ("P8", 8)]
    for level in range(1, 5):
        for i, sub in enumerate("cba"):
            levels.append(("%d%s" % (level, sub), level_start(level) + i))
    levels += [("5", 23), ("6", 26), ("7", 29), ("8", 31), ("EP", 32)]
    rows = []
    for name, score in levels:
        p = name.startswith("P")
        rows.append(dict(PKEY=len(rows) + 1, PLEVEL=name, PSCORE=score, AM6GRADE=name.upper(), FULL=True,
                         NC_ONLY=not p, PSD=p, FULL_LEVEL=(p or not name[-1] in "cba")))
    return rows


# ---------------------------------------------------------------------------------------------
# Progression guidance cross-reference.
#
# End columns of the transition matrix: for P-level starts P1i..P8, 1C, 1B, 1A, 2C, 2B, 2A, 3..8, A,
# A* (25; KS2 ends show 20, KS3 and other KS4 subjects 23); for NC starts P1i..P8, 1..8, A, A* (21;
# KS2 16, KS3 19). In KS4 English and mathematics columns 18-25 (P) and 14-21 (NC) carry the GCSE
# grades G..A*, equated with levels 3..10 (level ids 14..21).

GCSE = ["G", "F", "E", "D", "C", "B", "A", "A*"]


def build_pgxref():
    rows = []

    def add(result, level_id, ks1=0, ks2=0, ks3=0, p=0, nc=0, gcse=None, score=0):
        rows.append(dict(RESULT=result, LEVEL_ID=level_id, IDX1_KS1=ks1, IDX1_KS2=ks2, IDX1_KS3=ks3,
                         IDX2_P=p, IDX2_NC=nc, RESULTGCSE=(gcse if gcse is not None else result),
                         TM_COL_P=p if result not in GCSE[:6] else 0,
                         TM_COL_NC=nc if result not in GCSE[:6] else 0, TARLOSCORE=score))

    for i, (name, score) in enumerate(P_LEVELS, start=1):
        add(name, i, i, i, i, i, i, score=score)
    for i, sub in enumerate("CBA"):
        add("1" + sub, 12, p=12 + i, score=10 + i)
    add("1", 12, 12, 12, 12, nc=12, score=10)
    for i, sub in enumerate("CBA"):
        add("2" + sub, 13, ks1=13 + i, p=15 + i, score=13 + i)
    add("2", 13, 0, 13, 13, nc=13, score=13)
    for level in range(3, 9):
        add(str(level), level + 11, ks1=(16 if level == 3 else 17 if level == 4 else 0),
            ks2=(level + 11 if level <= 5 else 0), ks3=level + 11, p=level + 15, nc=level + 11,
            gcse=GCSE[level - 3], score=level_start(level))
    add("A", 20, p=24, nc=20, score=34)
    add("A*", 21, p=25, nc=21, score=37)
    # Grades that share a column with an NC level; U (ungraded) has no column.
    add("U", 13, score=13)
    for i, grade in enumerate(GCSE[:6]):
        add(grade, 14 + i, p=18 + i, nc=14 + i, score=level_start(3 + i))
    return rows


KS_START_NC = {"KS1": ["1", "2C", "2B", "2A", "3", "4"], "KS2": ["1", "2", "3", "4", "5"],
               "KS3": ["1", "2", "3", "4", "5", "6", "7", "8"]}
# Representative score of each NC start result (the middle of the level or the sub-level itself).
START_SCORE = {"1": 11, "2C": 13, "2B": 14, "2A": 15, "2": 14, "3": 17, "4": 20, "5": 23, "6": 26,
               "7": 29, "8": 31}
TRANSITIONS = [("KS1", "KS2", 4), ("KS2", "KS3", 3), ("KS3", "KS4", 2), ("KS2", "KS4", 5)]
PG_SUBJECTS = {"LL": 0.0, "MA": -0.05, "SCI": -0.05, "READING": 0.02, "WRITING": -0.08,
               "SPEAKING": 0.06, "LISTENING": 0.06, "NUMBER": 0.0, "USING": -0.06, "SHAPE": 0.02}


def pg_end_result(score, p_start, end_ks, subject):
    """The result an end score is recorded as in the matrix column list of its start family."""
    gcse = end_ks == "KS4" and subject in ("LL", "MA")
    top = 5 if end_ks == "KS2" else 8
    if score < 9:
        best = P_LEVELS[0][0]
        for name, s in P_LEVELS:
            if s <= score + 1e-9:
                best = name
        return best
    if score < 10:
        return "P8"
    level = min(int((score - 7) // 3), top)
    if level <= 2 and p_start:
        return "%d%s" % (level, "CBA"[int(score - level_start(level))])
    if level >= 3 and gcse:
        return GCSE[level - 3]
    return str(level)


def build_pgquartiles():
    rows = []
    for start_ks, end_ks, span in TRANSITIONS:
        for subject, tweak in PG_SUBJECTS.items():
            starts = [(name, s, True) for name, s in P_LEVELS]
            if subject != "SCI":  # science quartiles are published for P-level starts only
                starts += [(r, START_SCORE[r], False) for r in KS_START_NC[start_ks]]
            for name, s, p_start in starts:
                if p_start:
                    gain = (0.30 + 0.09 * s) * (1 + tweak)
                else:
                    gain = 1.30 * (1 + tweak)
                ends = [pg_end_result(s + span * gain * f, p_start, end_ks, subject)
                        for f in (0.45, 1.0, 1.6)]
                rows.append(dict(START_KS=start_ks, END_KS=end_ks, SUBJECT=subject, START_RES=name,
                                 PG_LQ_RES=ends[0], PG_MED_RES=ends[1], PG_UQ_RES=ends[2]))
    return rows


def build_paxis():
    rows = [dict(PLEVEL=n, NC=True, PS=True) for n, _ in P_LEVELS]
    rows += [dict(PLEVEL=n, NC=False, PS=True) for n, _ in PSD_ONLY]
    rows.append(dict(PLEVEL="W", NC=True, PS=False))
    for level in range(1, 5):
        for sub in "cba":
            if (level, sub) != (4, "a"):  # the outcome bars group 21 with level 5 (22-24)
                rows.append(dict(PLEVEL="%d%s" % (level, sub), NC=True, PS=False))
    rows += [dict(PLEVEL=n, NC=True, PS=False) for n in ("5", "6", "7", "8", "EP")]
    return rows


# ---------------------------------------------------------------------------------------------
# Aspects and subjects.

ASPECT_ROWS = [
    # field, abbreviation, full name, export stem, target stem, target export, cohort average, type, colour
    ("READING", "Reading", "Reading", "READ", "READ", "READ", "READ", "FULL", "clNavy"),
    ("WRITING", "Writing", "Writing", "WRITE", "WRITE", "WRIT", "WRITE", "FULL", "clBlue"),
    ("SPEAKING", "Speaking", "Speaking", "SPEAK", "SPEAK", "SPEA", "SPEAK", "FULL", "clSkyBlue"),
    ("LISTENING", "Listening", "Listening", "LISTEN", "LISTEN", "LIST", "LISTN", "FULL", "clAqua"),
    ("NUMBER", "Number", "Number", "NUMBER", "NUMBER", "NUMB", "NUMBR", "FULL", "clMaroon"),
    ("USING", "Using/applying", "Using and applying", "USING", "USING", "USIN", "USING", "FULL", "clRed"),
    ("SHAPE", "Shape & space", "Shape, space and measure", "SHAPE", "SHAPE", "SHAP", "SHAPE", "FULL",
     "clFuchsia"),
    ("DATA", "Handling data", "Handling data", "DATA", "DATA", "DATA", "DATA", "NC_ONLY", "clPurple"),
    ("SCIENQRY", "Sci enquiry", "Scientific enquiry", "SCIENQ", "SCIENQ", "SCIE", "SCIEN", "FULL", "clGreen"),
    ("LIFEPROC", "Life processes", "Life processes and living things", "LIFE", "LIFE", "LIFE", "LIFE",
     "FULL", "clLime"),
    ("MATERIALS", "Materials", "Materials and their properties", "MATLS", "MATLS", "MATL", "MATLS", "FULL",
     "clOlive"),
    ("PHYSPROC", "Phys processes", "Physical processes", "PHYS", "PHYS", "PHYS", "PHYS", "FULL",
     "clMoneyGreen"),
    ("ART", "Art & design", "Art and design", "ART", "ART", "ART", "ART", "FULL", "clTeal"),
    ("CITIZEN", "Citizenship", "Citizenship", "CITZN", "CITZN", "CITZ", "CITZN", "FULL", "clGray"),
    ("DESIGN", "D&T", "Design and technology", "DESIGN", "DESIGN", "DESG", "DESGN", "FULL", "clSilver"),
    ("GEOGRAPHY", "Geography", "Geography", "GEOG", "GEOG", "GEOG", "GEOG", "FULL", "clYellow"),
    ("HISTORY", "History", "History", "HIST", "HIST", "HIST", "HIST", "FULL", "clCream"),
    ("ICT", "Computing", "Computing", "ICT", "ICT", "ICT", "ICT", "FULL", "clMedGray"),
    ("MFL", "MFL", "Modern foreign language", "MFL", "MFL", "MFL", "MFL", "FULL", "clOlive"),
    ("MUSIC", "Music", "Music", "MUSIC", "MUSIC", "MUSC", "MUSIC", "FULL", "clPurple"),
    ("PE", "PE", "Physical education", "PE", "PE", "PE", "PE", "FULL", "clGreen"),
    ("PSHE", "PSHE", "PSHE", "PSHE", "PSHE", "PSHE", "PSHE", "FULL", "clTeal"),
    ("RE", "RE", "Religious education", "RE", "RE", "RE", "RE", "FULL", "clNavy"),
    ("INTERACT", "Interacting", "Interacting and working with others", "INTER", "INTER", "INTR", "INTER",
     "PSD", "clRed"),
    ("INDEPEND", "Independence", "Independent and organisational skills", "INDEP", "INDEP", "INDP",
     "INDEP", "PSD", "clMaroon"),
    ("ATTENTION", "Attention", "Attention", "ATTEN", "ATTEN", "ATTN", "ATTEN", "PSD", "clFuchsia"),
]
CTF_IMPORTED = set(ASPECTS[:22])  # the CTF import fills READING..PE and PSHE
BSQUARED = set(ASPECTS[:18] + ["MUSIC", "PE", "PSHE", "RE"])
BAREONLINE = (set(ASPECTS[:23]) - {"CITIZEN"})
PIVATS4 = set(ASPECTS[:7] + ["SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC", "ICT", "INTERACT",
                             "INDEPEND", "ATTENTION"])
PIVATS5 = set(ASPECTS[:7])


def build_paspects():
    rows = []
    for i, (field, abbrev, full, exp, tgt, tgtexp, cavg, kind, colour) in enumerate(ASPECT_ROWS):
        rows.append(dict(ASPECT=abbrev, FULL_NAME=full, RES_FNM=field, RESEXP_FNM=exp, TGT_FNM=tgt,
                         TGTEXP_FNM=tgtexp, CAVG_FNM=cavg, TYPE=kind, ASPECTHC=6010 + 10 * i,
                         EXEMPLARHC=7210 + 10 * i, BARCOLOR=colour, CTF_KS12=i <= 20, CTF_KS3=i <= 20,
                         CTF_IMP=field in CTF_IMPORTED, AM7_IMP=True, XLS_IMP=True, BSQUARED=field in BSQUARED,
                         PIVATS4=field in PIVATS4, BAREONLINE=field in BAREONLINE, PIVATS5=field in PIVATS5))
    return rows


SUBJECT_GROUPS = {
    # code: (display name, abbreviation, low, high, type, help context)
    "LL": ("Language and Literacy", "Lang & Lit", 0, 3, "FULL", 6400),
    "MA": ("Mathematics", "Maths", 4, 7, "FULL", 6410),
    "SCI": ("Science", "Science", 8, 11, "FULL", 6420),
    "COR": ("Core subjects", "Core", 0, 11, "FULL", 6430),
    "FND": ("Foundation subjects", "Foundation", 12, 20, "FULL", 6440),
    "PS": ("Personal and Social Development", "Pers & Soc", 23, 25, "PSD", 6450),
    "ALL": ("Overall average", "Overall", 0, 25, "FULL", 6460),
    "FOUND1": ("Art, Citizen, Design, Geog and Hist", "Found 1", 12, 16, "FULL", 6470),
    "FOUND2": ("Computing, MFL, Music and PE", "Found 2", 17, 20, "FULL", 6480),
    "OTHER": ("PSHE and RE", "PSHE & RE", 21, 22, "FULL", 6490),
}
# 18 rows that the analyses walk (7 groups and 11 aspects), then the three extra groups.
SUBJECT_ORDER = ["LL", "MA", "SCI", "COR", "FND", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT",
                 "MFL", "MUSIC", "PE", "PSHE", "RE", "PS", "ALL", "FOUND1", "FOUND2", "OTHER"]


def build_psubjects():
    rows = []
    by_field = {r[0]: (i, r) for i, r in enumerate(ASPECT_ROWS)}
    for code in SUBJECT_ORDER:
        if code in SUBJECT_GROUPS:
            name, abbrev, low, high, kind, hc = SUBJECT_GROUPS[code]
            rows.append(dict(SUBJECT=name, SUBJABBREV=abbrev, SUBJ_NAME=code, SUBJ_GROUP=True, LOW_INDEX=low,
                             HIGH_INDEX=high, TYPE=kind, SUBJECTHC=hc, EXEMPLARHC=hc + 1200))
        else:
            i, r = by_field[code]
            abbrev = r[1] if len(r[1]) <= 12 else r[1][:12]
            rows.append(dict(SUBJECT=r[2], SUBJABBREV=abbrev, SUBJ_NAME=code, SUBJ_GROUP=False, LOW_INDEX=i,
                             HIGH_INDEX=i, TYPE=r[7], SUBJECTHC=6010 + 10 * i, EXEMPLARHC=7210 + 10 * i))
    return rows


# ---------------------------------------------------------------------------------------------
# End of Key Stage components (row position = ASP_INDEX = position in the CTF_KS12 aspect list).

ACOMP = [
    # aspect, SEN, SEN_KS3, KS1, KS2, KS3, CTF subject, P scale component, TA component, id stem
    ("Reading", 1, 1, 1, 1, 1, "ENG", "REA", "REA", "REA"),
    ("Writing", 1, 1, 1, 1, 1, "ENG", "WRI", "WRI", "WRI"),
    ("Speaking", 1, 1, 0, 0, 0, "ENG", "SPE", "SPE", "SPE"),
    ("Listening", 1, 1, 0, 0, 0, "ENG", "LIS", "LIS", "LIS"),
    ("Number", 1, 1, 0, 1, 1, "MAT", "NUM", "NUM", "NUM"),
    ("Using", 1, 1, 0, 1, 1, "MAT", "USE", "USE", "USE"),
    ("Shape", 1, 1, 0, 1, 1, "MAT", "SSM", "SSM", "SSM"),
    ("Data", 0, 0, 0, 1, 1, "MAT", "", "AT4", "DAT"),
    ("SciEnquiry", 0, 0, 1, 1, 1, "SCI", "", "ENQ", "ENQ"),
    ("LifeProc", 0, 0, 1, 1, 1, "SCI", "", "LIF", "LIF"),
    ("Materials", 0, 0, 1, 1, 1, "SCI", "", "MPR", "MPR"),
    ("PhysProc", 0, 0, 1, 1, 1, "SCI", "", "PHY", "PHY"),
    ("Art", 0, 1, 0, 0, 1, "ART", "SUB", "SUB", "ART"),
    ("Citizenship", 0, 1, 0, 0, 1, "CIT", "SUB", "SUB", "CIT"),
    ("Design", 0, 1, 0, 0, 1, "DAT", "SUB", "SUB", "DT"),
    ("Geography", 0, 1, 0, 0, 1, "GEO", "SUB", "SUB", "GEO"),
    ("History", 0, 1, 0, 0, 1, "HIS", "SUB", "SUB", "HIS"),
    ("ICT", 0, 1, 0, 0, 1, "ICT", "SUB", "SUB", "ICT"),
    ("MFL", 0, 1, 0, 0, 1, "MFL", "SUB", "SUB", "MFL"),
    ("Music", 0, 1, 0, 0, 1, "MUS", "SUB", "SUB", "MUS"),
    ("PE", 0, 1, 0, 0, 1, "PED", "SUB", "SUB", "PE"),
    ("EnglishSEN", 1, 1, 0, 0, 0, "ENG", "ENG", "", "ENG"),
    ("MathsSEN", 1, 1, 0, 0, 0, "MAT", "MAT", "", "MAT"),
    ("ScienceSEN", 1, 1, 0, 0, 0, "SCI", "SCI", "", "SCI"),
    ("SpeakListen", 0, 0, 1, 1, 1, "ENG", "", "AT1", "ESL"),
    ("MathsKS1", 0, 0, 1, 0, 0, "MAT", "", "MAT", "MAT"),
]


def build_acomp():
    rows = []
    for i, (aspect, sen, senks3, ks1, ks2, ks3, sub, sencomp, kscomp, stem) in enumerate(ACOMP):
        rows.append(dict(ASP_INDEX=i, ASPECT=aspect, SEN=bool(sen), SEN_KS3=bool(senks3), KS1=bool(ks1),
                         KS2=bool(ks2), KS3=bool(ks3), CTF_SUB=sub, SEN_COMP=sencomp, KS_COMP=kscomp,
                         SEN_ASPID=("^TarloPS_" + stem) if (sen or senks3) else "",
                         KS1_ASPID=("^TarloK1_" + stem) if ks1 else "",
                         KS2_ASPID=("^TarloK2_" + stem) if ks2 else "",
                         KS3_ASPID=("^TarloK3_" + stem) if ks3 else ""))
    return rows


# ---------------------------------------------------------------------------------------------
# External cross-references.

def build_ctfxref():
    rows = [dict(XREFID=1, CTFVALUE=name, PSCORE=score) for name, score in P_LEVELS]
    nc = [("W", 9.0)]
    for level in range(1, 8):
        nc.append((str(level), level_start(level)))
        nc += [("%d%s" % (level, sub), level_start(level) + i) for i, sub in enumerate("CBA")]
    nc += [("8", 31.0), ("EP", 32.0)]
    rows += [dict(XREFID=2, CTFVALUE=v, PSCORE=s) for v, s in nc]
    rows.sort(key=lambda r: (r["XREFID"], r["CTFVALUE"]))  # IDVAL order
    return rows


BSQ_SCORES = [s for _, s in P_LEVELS] + [level_start(1) + i for i in range(12)]  # values 1..23


def build_bsquaredxref():
    return [dict(BSQUARED=i + 1, PSCORE=s) for i, s in enumerate(BSQ_SCORES)]


def build_pivatsxref(pdata):
    key = {r["PLEVEL"]: r["PKEY"] for r in pdata}
    rows = [dict(PIVATS=s, PKEY=key[n], PLEVEL=n, PSCORE=s, NC=True, PSD=True) for n, s in P_LEVELS]
    for level in range(1, 5):
        for i, sub in enumerate("cba"):
            n = "%d%s" % (level, sub)
            s = level_start(level) + i
            rows.append(dict(PIVATS=s, PKEY=key[n], PLEVEL=n, PSCORE=s, NC=True, PSD=False))
    return rows


def build_pivats5(pdata):
    key = {r["PLEVEL"]: r["PKEY"] for r in pdata}
    subjects = [("Reading", "READING"), ("Writing", "WRITING"), ("Speaking", "SPEAKING"),
                ("Listening", "LISTENING"), ("Number", "NUMBER"), ("Using and Applying", "USING"),
                ("Shape, Space and Measures", "SHAPE")]
    long = {"READING": "English - Reading", "WRITING": "English - Writing", "SPEAKING": "English - Speaking",
            "LISTENING": "English - Listening", "NUMBER": "Mathematics - Number",
            "USING": "Mathematics - Using and Applying", "SHAPE": "Mathematics - Shape, Space and Measures"}
    subj = [dict(PIV5_SUBJ=a, TARLO_ASP=b) for a, b in subjects]
    subj += [dict(PIV5_SUBJ=long[b], TARLO_ASP=b) for _, b in subjects]
    outcomes = [n for n, _ in P_LEVELS] + ["W"] + ["%d%s" % (l, s) for l in range(1, 5) for s in "cba"]
    return subj, [dict(PIVATS5=n, PKEY=key[n]) for n in outcomes]


# ---------------------------------------------------------------------------------------------
# Small vocabularies.

def build_nc_years():
    rows = []
    for yg in range(-2, 15):
        nc = {-2: "N1", -1: "N2", 0: "R"}.get(yg, "Y%02d" % yg)
        ks = ("KS0" if yg <= 0 else "KS1" if yg <= 2 else "KS2" if yg <= 6 else "KS3" if yg <= 9
              else "KS4" if yg <= 11 else "KS5")
        rows.append(dict(NC_YEAR=nc, YEAR=yg, KEY_STAGE=ks))
    return rows


LANGUAGES = [  # main code, descriptor, [(extended code, descriptor)]
    ("ACL", "Acholi", []), ("AFK", "Afrikaans", []),
    ("AKA", "Akan/Twi-Fante", [("AKAF", "Akan (Fante)"), ("AKAT", "Akan (Twi/Asante)")]),
    ("ALB", "Albanian/Shqip", []), ("AMR", "Amharic", []),
    ("ARA", "Arabic", [("ARAA", "Arabic (Any Other)"), ("ARAG", "Arabic (Algeria)"), ("ARAI", "Arabic (Iraq)"),
                       ("ARAM", "Arabic (Morocco)"), ("ARAS", "Arabic (Sudan)"), ("ARAY", "Arabic (Yemen)")]),
    ("ARM", "Armenian", []), ("AZE", "Azeri", []), ("BAL", "Balochi", []), ("BEL", "Belarusian", []),
    ("BEM", "Bemba", []),
    ("BNG", "Bengali", [("BNGA", "Bengali (Sylheti)"), ("BNGC", "Bengali (Chatgaya)"),
                        ("BNGN", "Bengali (Noakhali)"), ("BNGX", "Bengali (Any Other)")]),
    ("BSL", "British Sign Language", []), ("BUL", "Bulgarian", []), ("BUR", "Burmese/Myanmar", []),
    ("CAT", "Catalan", []), ("CEB", "Cebuano", []),
    ("CHI", "Chinese", [("CHIC", "Chinese (Cantonese)"), ("CHIH", "Chinese (Hokkien/Fujianese)"),
                        ("CHIK", "Chinese (Hakka)"), ("CHIM", "Chinese (Mandarin/Putonghua)"),
                        ("CHIX", "Chinese (Any Other)")]),
    ("CRN", "Cornish", []), ("CZE", "Czech", []), ("DAN", "Danish", []), ("DUT", "Dutch/Flemish", []),
    ("EDO", "Edo/Bini", []), ("ENB", "Believed to be English", []), ("ENG", "English", []),
    ("EST", "Estonian", []), ("EWE", "Ewe", []), ("FIN", "Finnish", []), ("FRN", "French", []),
    ("FUL", "Fula/Fulfulde-Pulaar", []), ("GAA", "Ga", []), ("GAE", "Gaelic", []), ("GEO", "Georgian", []),
    ("GER", "German", []),
    ("GRE", "Greek", [("GREC", "Greek (Cyprus)"), ("GREX", "Greek (Any Other)")]),
    ("GUJ", "Gujarati", []), ("HAU", "Hausa", []), ("HEB", "Hebrew", []), ("HIN", "Hindi", []),
    ("HUN", "Hungarian", []), ("IGB", "Igbo", []), ("ITA", "Italian", []), ("JPN", "Japanese", []),
    ("KAS", "Kashmiri", []), ("KHM", "Khmer", []), ("KIN", "Kinyarwanda", []), ("KOR", "Korean", []),
    ("KRI", "Krio", []),
    ("KUR", "Kurdish", [("KURM", "Kurdish (Kurmanji)"), ("KURS", "Kurdish (Sorani)")]),
    ("LAT", "Latvian", []), ("LIN", "Lingala", []), ("LIT", "Lithuanian", []), ("LUG", "Luganda", []),
    ("MAL", "Malayalam", []),
    ("MAY", "Malay/Indonesian", [("MAYI", "Indonesian/Bahasa Indonesia"), ("MAYM", "Malay")]),
    ("MKD", "Macedonian", []), ("MLT", "Maltese", []), ("MAR", "Marathi", []), ("NDB", "Ndebele", []),
    ("NEP", "Nepali", []), ("NOR", "Norwegian", []), ("NOT", "Information not obtained", []),
    ("OTB", "Believed to be other than English", []), ("OTH", "Other than English", []),
    ("OTL", "Other language", []), ("PAT", "Pashto/Pakhto", []),
    ("PNJ", "Panjabi", [("PNJG", "Panjabi (Gurmukhi)"), ("PNJM", "Panjabi (Mirpuri)"),
                        ("PNJP", "Panjabi (Pothwari)"), ("PNJX", "Panjabi (Any Other)")]),
    ("POL", "Polish", []),
    ("POR", "Portuguese", [("PORA", "Portuguese (Angola)"), ("PORB", "Portuguese (Brazil)"),
                           ("PORX", "Portuguese (Any Other)")]),
    ("PRS", "Persian/Farsi", [("PRSA", "Dari Persian"), ("PRSF", "Farsi/Persian")]),
    ("REF", "Refused", []), ("RMN", "Romanian", []), ("ROM", "Romany/English Romanes", []),
    ("RUS", "Russian", []), ("SCB", "Serbian/Croatian/Bosnian",
                             [("SCBB", "Bosnian"), ("SCBC", "Croatian"), ("SCBS", "Serbian")]),
    ("SHO", "Shona", []), ("SIN", "Sinhala", []), ("SLO", "Slovak", []), ("SLV", "Slovenian", []),
    ("SND", "Sindhi", []), ("SOM", "Somali", []), ("SPA", "Spanish", []), ("SWA", "Swahili/Kiswahili", []),
    ("SWE", "Swedish", []), ("TAG", "Tagalog/Filipino", []), ("TAM", "Tamil", []), ("TEL", "Telugu", []),
    ("THA", "Thai", []), ("TIG", "Tigrinya", []), ("TUR", "Turkish", []), ("UKR", "Ukrainian", []),
    ("URD", "Urdu", []), ("VIE", "Vietnamese", []), ("WEL", "Welsh/Cymraeg", []), ("WOL", "Wolof", []),
    ("XHO", "Xhosa", []), ("YID", "Yiddish", []), ("YOR", "Yoruba", []), ("ZUL", "Zulu", []),
]


def build_languages():
    rows = []
    for main, desc, extended in sorted(LANGUAGES):
        rows.append(dict(FULL_CODE=main, MAIN_CODE=main, DESCRIPTOR=desc))
        rows += [dict(FULL_CODE=code, MAIN_CODE=main, DESCRIPTOR=d) for code, d in extended]
    return rows


ETHNICITIES = [  # main code, main category, [(extended code, extended category)]
    ("WBRI", "White - British", [("WCOR", "White - Cornish"), ("WENG", "White - English"),
                                 ("WSCO", "White - Scottish"), ("WWEL", "White - Welsh"),
                                 ("WOWB", "Other White British")]),
    ("WIRI", "White - Irish", []),
    ("WIRT", "Traveller of Irish heritage", []),
    ("WOTH", "Any other White background", [("WALB", "Albanian"), ("WBOS", "Bosnian-Herzegovinian"),
                                            ("WCRO", "Croatian"), ("WGRE", "Greek/Greek Cypriot"),
                                            ("WITA", "Italian"), ("WKOS", "Kosovan"), ("WPOR", "Portuguese"),
                                            ("WSER", "Serbian"), ("WTUR", "Turkish/Turkish Cypriot"),
                                            ("WEEU", "White Eastern European"),
                                            ("WWEU", "White Western European"), ("WOTW", "White other")]),
    ("WROM", "Gypsy / Roma", [("WROG", "Gypsy"), ("WROR", "Roma"), ("WROO", "Other Gypsy/Roma")]),
    ("MWBC", "White and Black Caribbean", []),
    ("MWBA", "White and Black African", []),
    ("MWAS", "White and Asian", []),
    ("MOTH", "Any other mixed background", [("MAOE", "Asian and any other ethnic group"),
                                            ("MABL", "Asian and Black"), ("MACH", "Asian and Chinese"),
                                            ("MBOE", "Black and any other ethnic group"),
                                            ("MBCH", "Black and Chinese"),
                                            ("MCOE", "Chinese and any other ethnic group"),
                                            ("MWOE", "White and any other ethnic group"),
                                            ("MWCH", "White and Chinese"),
                                            ("MOTM", "Other mixed background")]),
    ("AIND", "Indian", []),
    ("APKN", "Pakistani", [("AKPA", "Kashmiri Pakistani"), ("AMPK", "Mirpuri Pakistani"),
                           ("AOPK", "Other Pakistani")]),
    ("ABAN", "Bangladeshi", []),
    ("AOTH", "Any other Asian background", [("AAFR", "African Asian"), ("AKAO", "Kashmiri other"),
                                            ("ANEP", "Nepali"), ("ASNL", "Sri Lankan Sinhalese"),
                                            ("ASLT", "Sri Lankan Tamil"), ("ASRO", "Sri Lankan other"),
                                            ("AOTA", "Other Asian")]),
    ("BCRB", "Black Caribbean", []),
    ("BAFR", "Black - African", [("BANN", "Black - Angolan"), ("BCON", "Black - Congolese"),
                                 ("BGHA", "Black - Ghanaian"), ("BNGN", "Black - Nigerian"),
                                 ("BSLN", "Black - Sierra Leonean"), ("BSOM", "Black - Somali"),
                                 ("BSUD", "Black - Sudanese"), ("BAOF", "Other Black African")]),
    ("BOTH", "Any other Black background", [("BEUR", "Black European"), ("BNAM", "Black North American"),
                                            ("BOTB", "Other Black")]),
    ("CHNE", "Chinese", [("CHKC", "Hong Kong Chinese"), ("CMAL", "Malaysian Chinese"),
                         ("CSNG", "Singaporean Chinese"), ("CTWN", "Taiwanese"), ("COCH", "Other Chinese")]),
    ("OOTH", "Any other ethnic group", [("OAFG", "Afghan"), ("OARA", "Arab other"), ("OEGY", "Egyptian"),
                                        ("OFIL", "Filipino"), ("OIRN", "Iranian"), ("OIRQ", "Iraqi"),
                                        ("OJPN", "Japanese"), ("OKOR", "Korean"), ("OKRD", "Kurdish"),
                                        ("OLAM", "Latin/South/Central American"), ("OLEB", "Lebanese"),
                                        ("OLIB", "Libyan"), ("OMAL", "Malay"), ("OMRC", "Moroccan"),
                                        ("OPOL", "Polynesian"), ("OTHA", "Thai"), ("OVIE", "Vietnamese"),
                                        ("OYEM", "Yemeni"), ("OOEG", "Other ethnic group")]),
    ("REFU", "Refused", []),
    ("NOBT", "Information not yet obtained", []),
]


def build_ethnicities():
    rows = []
    for main, categ, extended in ETHNICITIES:
        rows.append(dict(EXT_CODE=main, EXT_CATEG=categ, MAIN_CODE=main, MAIN_CATEG=categ))
        rows += [dict(EXT_CODE=c, EXT_CATEG=d, MAIN_CODE=main, MAIN_CATEG=categ) for c, d in extended]
    return rows


NQF = ["Entry 1", "Entry 2", "Entry 3", "Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Level 6",
       "Level 7", "Level 8"]
QUAL_TYPES = ["Entry Level Certificate", "GCSE", "GCSE (short course)", "Functional Skills", "Key Skills",
              "BTEC", "NVQ", "OCR National", "City & Guilds", "ASDAN", "AQA Unit Award Scheme", "Arts Award",
              "Duke of Edinburgh's Award", "Foundation Learning", "Other"]

AUTHS = [("999", "Tarlo Demonstration Authority", "900"), ("998", "Westmere Borough Council", "900"),
         ("997", "Northcombe County Council", "900")]
SCHOOLS = [  # number, name, type, MIS (S SIMS, C other CTF MIS, N none)
    ("9991234", "Brookfield Special School", "Special school", "S"),
    ("9991001", "Hollins Lane Primary School", "Mainstream school", "C"),
    ("9994002", "Ashdown Academy", "Mainstream school", "S"),
    ("9997003", "Riverside Pupil Referral Unit", "Pupil referral unit", "N"),
    ("9997004", "Oakmere School", "Special school", "N"),
    ("9998001", "Tarlo Virtual School", "Virtual special", "N"),
    ("9987001", "Fernleigh School", "Special school", "S"),
    ("9982002", "St Aldhelm's CE Primary School", "Mainstream school", "C"),
    ("9977001", "Kestrel House School", "Special school", "C"),
    ("9974001", "Moorside High School", "Mainstream school", "S"),
]


# Customers of the installer besides the LAs: the Vorn group and the independent schools.
VORN_GROUP = ("900", "Vorn Analysis Group")
INDEPENDENT = ("ISA", "Tarlo Independent Schools Association")
INDEPENDENT_SCHOOLS = [
    ("8881001", "Greyfriars House School", "Independent school"),
    ("8881002", "Linden Lea Non-Maintained Special School", "Non-maintained"),
]


# The analysis provider's one address for anonymised returns, the same for every customer.
DATA_RETURNS_ADDRESS = "tarlo.returns@example.org"


def build_all_system_settings():
    rows = []
    customers = [(a, b, False) for a, b, _ in AUTHS] + [(VORN_GROUP[0], VORN_GROUP[1], True),
                                                       (INDEPENDENT[0], INDEPENDENT[1], False)]
    for code, name, vorn in customers:
        rows.append(dict(HQ_VERSION=vorn, VORN=vorn, VORN_USER=not vorn and code.isdigit(), LEA=name, LEA_NUM=code,
                         ONEUSERLEA=False, HELP_LINE="01632 960000", HELP_TECH="01632 960001",
                         HELP_OPER="01632 960002", SCHEME_NUM=1, TARGETS1=True, TARGETS2=True,
                         AUTOTARGET=True, EXPTARGETS=True, AUTOUPDATE=False, RETURNS_TO=DATA_RETURNS_ADDRESS))
    return rows


def build_all_schools():
    rows = [dict(LEA_NUM=n[:3], SCHOOL_NUM=n, NAME=name, TYPE=t) for n, name, t, _ in SCHOOLS]
    rows += [dict(LEA_NUM=INDEPENDENT[0], SCHOOL_NUM=n, NAME=name, TYPE=t) for n, name, t in INDEPENDENT_SCHOOLS]
    return rows


def build_schools():
    return [dict(SCHOOL_NUM=n, NAME=name, TYPE=t, MIS_SIMS=m == "S", MIS_CTF=m == "C", MIS_NONE=m == "N",
                 NEW_USER=False, NUM_HIST=5) for n, name, t, m in SCHOOLS]


BACKUP_TYPES = [
    # type, name part, detail, label, kind, school, LA, Vorn, system
    ("BCK_MANUAL", "ManualFull", "Manual backup of all TARLO data, excluding evidence",
     "Manual backups (excluding evidence)", "BCK_FULL", 1, 1, 1, 0),
    ("BCK_EVIDENCE", "ManualEvidence", "Manual backup of all TARLO data, including evidence",
     "Manual backups (including evidence)", "BCK_EVIDENCE", 1, 0, 0, 0),
    ("BCK_MANUAL_ROLLFWD", "RollForward", "Restore point made before rolling pupil data forward",
     "Before roll forward", "BCK_PUPILDATA", 1, 0, 0, 1),
    ("BCK_SIMS_PUPIL", "SimsPupilImport", "Restore point made before a pupil import from SIMS .net",
     "Before pupil import from SIMS .net", "BCK_PUPILDATA", 1, 0, 0, 1),
    ("BCK_XML_PUPIL", "CtfPupilImport", "Restore point made before a pupil import from a CTF",
     "Before pupil import from Common Transfer File", "BCK_PUPILDATA", 1, 0, 0, 1),
    ("BCK_CSV_PUPIL", "CsvPupilImport", "Restore point made before a pupil import from a CSV file",
     "Before pupil import from CSV file", "BCK_PUPILDATA", 1, 1, 1, 1),
    ("BCK_PIVATS", "PivatsImport", "Restore point made before a PIVATS results import",
     "Before PIVATS results import", "BCK_PUPILDATA", 1, 1, 1, 1),
    ("BCK_BSQ", "BSquaredImport", "Restore point made before a B Squared results import",
     "Before B Squared results import", "BCK_PUPILDATA", 1, 1, 1, 1),
    ("BCK_CTF", "CtfResultsImport", "Restore point made before a CTF results import",
     "Before Common Transfer File results import", "BCK_PUPILDATA", 1, 1, 1, 1),
    ("BCK_BOL", "BareOnlineImport", "Restore point made before a BAREonline results import",
     "Before BAREonline results import", "BCK_PUPILDATA", 1, 1, 1, 1),
    ("BCK_XLS", "ExcelImport", "Restore point made before an Excel or CSV results import",
     "Before Excel or CSV results import", "BCK_PUPILDATA", 1, 1, 1, 1),
    ("BCK_AM7", "Am7Import", "Restore point made before an Assessment Manager 7 import",
     "Before Assessment Manager 7 import", "BCK_PUPILDATA", 1, 0, 0, 1),
    ("BCK_SCORECONV", "ScoreConversion", "Restore point made before the scoring-scheme conversion",
     "Before scoring-scheme conversion", "BCK_PUPILDATA", 1, 0, 0, 1),
    ("BCK_SCHL_RETURN", "SchoolReturnImport", "Restore point made before importing a school data return",
     "Before school data return import", "BCK_PUPILDATA", 0, 1, 1, 1),
    ("BCK_LA_RETURN", "LaReturnImport", "Restore point made before importing an LA data return",
     "Before LA data return import", "BCK_PUPILDATA", 0, 1, 1, 1),
    ("BCK_EXPECTEDLEVELS", "ExpectedLevels", "Restore point made before generating expected levels",
     "Before expected level generation", "BCK_PUPILDATA", 1, 0, 0, 1),
    ("BCK_PUPDEL", "PupilDeletion", "Restore point made before deleting pupils",
     "Before pupil deletion", "BCK_PUPILDATA", 1, 1, 1, 1),
    ("BCK_TRANSFER", "PupilTransferImport", "Restore point made before importing a pupil transfer file",
     "Before pupil transfer import", "BCK_PUPILDATA", 1, 0, 0, 1),
    ("BCK_FULL_SPLIT", "FullReturnSplit", "Restore point made before a rebuild from a full return",
     "Before rebuild from a full return", "BCK_PUPILDATA", 1, 1, 1, 1),
    ("BCK_PRERESTORE", "PreRestoreFull", "Restore point made before restoring from a backup",
     "Before restore from backup", "BCK_FULL", 1, 1, 1, 1),
    ("BCK_PRERESTORE_EVID", "PreRestoreEvidence", "Restore point made before restoring a backup with evidence",
     "Before restore from backup (with evidence)", "BCK_EVIDENCE", 1, 0, 0, 1),
]


def build_backup_types():
    return [dict(TYPE=t, FILENAME=f, DETAIL=d, LABEL=l, BACKUPTYPE=k, SCHOOL=bool(s), LA=bool(la),
                 VORN=bool(v), SYSTEM=bool(sy)) for t, f, d, l, k, s, la, v, sy in BACKUP_TYPES]


METHODS = [
    # name, description, needs, results, T1, T2, T1 verified, T2 verified, baseline, log import, note
    ("AUD_Undefined", "", 0, 0, 0, 0, 0, 0, 0, 0, "No operation in force; nothing is audited"),
    ("AUD_ManualEdit", "Manual edit", 1, 1, 1, 1, 1, 1, 1, 0, "Pupil data edited by hand"),
    ("AUD_AutoTargets", "Automatic target generation", 0, 0, 1, 1, 0, 0, 0, 0,
     "Expected levels written as unverified targets"),
    ("AUD_TargetsVerified", "Target verified", 0, 0, 0, 0, 1, 1, 0, 0,
     "Written for a verified automatic target"),
    ("AUD_Baseline", "Baseline from current result", 0, 1, 0, 0, 0, 0, 0, 0,
     "Current result carried back into last year"),
    ("AUD_RollForward", "Roll forward", 1, 1, 1, 1, 1, 1, 0, 0, "Data carried into the new academic year"),
    ("AUD_ScoreConversion", "Scoring scheme conversion", 0, 0, 0, 0, 0, 0, 0, 0,
     "The conversion writes its own history rows"),
    ("AUD_SystemChange", "System change", 1, 1, 1, 1, 1, 1, 0, 0, "Changed by TARLO itself"),
    ("AUD_ImportSIMSAM7", "Import from SIMS .net Assessment Manager 7 file", 0, 1, 1, 1, 1, 1, 0, 1,
     "Results or targets from an AM7 XML file"),
    ("AUD_ImportExcel", "Import from Excel or CSV file", 0, 1, 1, 1, 1, 1, 0, 1,
     "Results or targets from a workbook or CSV file"),
    ("AUD_ImportPIVATS4", "Import from PIVATS 4 export file", 0, 1, 0, 0, 0, 0, 0, 1, "Results from PIVATS 4"),
    ("AUD_ImportPIVATS5", "Import from PIVATS 5 export file", 0, 1, 0, 0, 0, 0, 0, 1, "Results from PIVATS 5"),
    ("AUD_ImportBSQ", "Import from B Squared export file", 0, 1, 0, 0, 0, 0, 0, 1, "Results from B Squared"),
    ("AUD_ImportCTF", "Import from Common Transfer File", 0, 1, 0, 0, 0, 0, 0, 1,
     "Teacher assessments from a CTF"),
    ("AUD_ImportBAREonline", "Import from BAREonline export file", 0, 1, 0, 0, 0, 0, 0, 1,
     "Results from BAREonline"),
    ("AUD_ImportSchool", "Import from school data return", 1, 1, 1, 1, 1, 1, 0, 0,
     "A school's return merged at the LA"),
    ("AUD_ImportLA", "Import from LA data return", 1, 1, 1, 1, 1, 1, 0, 0, "An LA's return merged at the Vorn"),
    ("AUD_ImportTransfer", "Import from pupil transfer file", 1, 1, 1, 1, 1, 1, 0, 0,
     "A pupil transferred from another school"),
    ("AUD_PupilsSIMS", "Pupil data import - SIMS .net export file", 1, 0, 0, 0, 0, 0, 0, 0,
     "Pupil records from SIMS .net"),
    ("AUD_PupilsCTF", "Pupil data import - Common Transfer File", 1, 0, 0, 0, 0, 0, 0, 0,
     "Pupil records from a CTF"),
    ("AUD_PupilsCSV", "Pupil data import - CSV file", 1, 0, 0, 0, 0, 0, 0, 0, "Pupil records from a CSV file"),
]


def build_methods():
    return [dict(METHOD_ID=i, AUDIT_TYPE=n, METHOD=d, TARLONEEDS=bool(a), RESULTS=bool(b), TARGETS1=bool(c),
                 TARGETS2=bool(e), T1_VERFD=bool(f), T2_VERFD=bool(g), BASELINE=bool(h), LOG_IMPORT=bool(j),
                 NOTES=note) for i, (n, d, a, b, c, e, f, g, h, j, note) in enumerate(METHODS)]


_PERSON = ["INV_SNM", "INV_FNM", "INV_UPN", "INV_SEX", "INV_DOB"]
_NEEDS = ["INV_PLASC", "INV_LANG", "INV_SEN", "INV_ETHNIC", "INV_LNDIFF", "INV_OTHND"]
_CURRENT = ["INV_SCORE", "INV_T1", "INV_T2"]
_HISTORY = ["INV_HSCORE", "INV_HT1", "INV_HT2"]
VALIDATION_MODES = [
    ("Report", ["INV_SNM", "INV_FNM", "INV_YRGRP", "INV_LNDIFF", "INV_OTHND", "INV_SCORE", "INC_SCORE",
                "INV_T1", "INC_T1", "INV_T2", "INC_T2"]),
    ("PreInterimData", ["INV_SNM", "INV_FNM", "INV_UPN", "DUP_UPN", "INV_FUPN", "INV_SEX", "INV_DOB"]),
    ("InterimData", _PERSON + ["DUP_UPN", "INV_MISNC", "INV_YRGRP", "INV_PLASC", "INV_LANG", "INV_SEN",
                               "INV_ETHNIC", "INV_LNDIFF"]),
    ("ImportCSVLaModule", ["INV_SCHNUM"] + _PERSON + ["DUP_UPN", "INV_MISNC", "INV_YRGRP", "INV_PLASC",
                                                      "INV_SEN", "INV_LNDIFF", "INV_OTHND"]),
    ("ExportLea", ["INV_SCHNUM"] + _PERSON + ["INV_YRGRP"] + _NEEDS + _CURRENT
     + ["INC_SCORE", "INC_T1", "INC_T2"] + _HISTORY),
    ("ExportAnon", ["INV_SCHNUM"] + _PERSON + ["INV_YRGRP"] + _NEEDS + _CURRENT + ["INC_SCORE"] + _HISTORY),
    ("ExportHq", ["INV_SCHNUM"] + _PERSON + ["INV_YRGRP"] + _NEEDS + _CURRENT + _HISTORY),
    ("ExportAM7", _PERSON + ["INV_SCORE", "INV_HSCORE"]),
    ("ExportEoksAM7", _PERSON + ["INV_YRGRP", "INV_SCORE", "INC_SCORE"]),
    ("ExportEoksCtf", _PERSON + ["INV_YRGRP", "INV_SCORE", "INC_SCORE"]),
    ("ExportFull", ["INV_SNM", "INV_FNM", "INV_YRGRP"] + _CURRENT + ["INC_SCORE", "INV_HSCORE"]),
    ("ExportFullVorn", ["INV_SNM", "INV_YRGRP", "INV_SCORE", "INC_SCORE", "INV_HSCORE"]),
    ("TransferPupilExport", _PERSON + ["INV_YRGRP", "INV_LNDIFF", "INV_OTHND"] + _CURRENT + _HISTORY),
    ("ImportPivats", ["INV_SNM", "INV_FNM", "DUP_UPN", "INV_PIVDAT", "INV_PIVSCR"]),
    ("ImportBSquared", ["INV_SNM", "INV_FNM", "DUP_UPN", "INV_BSQDAT", "INV_BSQSCR"]),
    ("ImportBareOnline", ["INV_SNM", "INV_FNM", "DUP_UPN", "INV_BOLDAT", "INV_BOLSCR"]),
    ("ImportCTF", ["INV_SNM", "INV_FNM", "INV_UPN", "DUP_UPN"]),
    ("LeaImport", ["INV_SCHNUM"] + _PERSON + ["INV_YRGRP"] + _NEEDS + _CURRENT + _HISTORY),
    ("ImportVorn", ["INV_SCHNUM", "INV_SNM", "INV_YRGRP", "INV_SEX", "INV_LNDIFF", "INV_OTHND"] + _CURRENT
     + _HISTORY),
]


# The wizards' target fields in the mapping editors' order; the first five identify the pupil.
IMPORT_TARGET_FIELDS = [
    "UPN", "SURNAME", "FORENAME", "DOB", "SEX", "ENGLISH", "READING", "WRITING", "SPK_LIST", "SPEAKING",
    "LISTENING", "MATHS", "NUMBER", "USING", "SHAPE", "DATA", "SCIENCE", "SCIENQRY", "LIFEPROC", "MATERIALS",
    "PHYSPROC", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT", "MFL", "MFL1", "MFL2", "MFL3", "MFL4",
    "MUSIC", "PE", "PERS_SOC", "INTERACT", "INDEPEND", "ATTENTION", "PSHE", "RE", "RE1", "RE2"]
IMPORT_IDENTITY_FIELDS = IMPORT_TARGET_FIELDS[:5]
# Ids 1 and 2; the counter NEXT_IMP of a new tree starts after them.
DEFAULT_FIELD_SET_ID, DEFAULT_VALUE_SET_ID = 1, 2


def build_import_transforms():
    fields = [dict(TXFRMID=DEFAULT_FIELD_SET_ID, NAME="Default",
                   DESCRIPT="Every TARLO subject, none linked to a column", TYPE="")]
    values = [dict(TXFRMID=DEFAULT_VALUE_SET_ID, NAME="Default", DESCRIPT="No values mapped", TYPE="")]
    rows = [dict(TXFRMID=DEFAULT_FIELD_SET_ID, TARLO_VAL=f, IMPORT_VAL="", IS_SCORED=f not in IMPORT_IDENTITY_FIELDS)
            for f in IMPORT_TARGET_FIELDS]
    return fields, values, rows


def build_validation_matrix():
    rows = []
    for mode, on in VALIDATION_MODES:
        unknown = set(on) - set(VALIDATION_SWITCHES)
        if unknown:
            raise SystemExit("unknown switches %s" % unknown)
        row = {"ROUTINE": mode}
        row.update({s: s in on for s in VALIDATION_SWITCHES})
        rows.append(row)
    return rows


def build_external_data():
    # Each tool starts linked to every aspect it can supply; PIVATS 5 starts unlinked because an
    # aspect may not be linked to both PIVATS generations.
    sources = [("PIVATS4", PIVATS4), ("PIVATS5", set()), ("BSQUARED", BSQUARED), ("BAREONLINE", BAREONLINE)]
    rows = []
    for source, linked in sources:
        row = {"SOURCE": source}
        row.update({a: a in linked for a in ASPECTS})
        rows.append(row)
    return rows


# ---------------------------------------------------------------------------------------------
# Synthetic national comparative data.

Z = {5: -1.6448536, 25: -0.6744898, 50: 0.0, 75: 0.6744898, 95: 1.6448536}
NEEDS = {  # basis-need key: score at year group 1, gain per year, spread, pupils per year group
    "ANY": (6.0, 1.00, 3.2, 9000), "PMLD": (1.6, 0.18, 0.35, 500), "SLD": (2.6, 0.42, 0.8, 1500),
    "MLD": (6.5, 0.95, 1.6, 2600), "ASD": (6.8, 1.05, 2.6, 2200), "HI": (8.5, 1.25, 2.3, 250),
    "MSI": (2.8, 0.45, 1.1, 50), "PD": (7.2, 1.10, 2.6, 350), "SEMH": (9.5, 1.30, 2.1, 1300),
    "SLCN": (7.4, 1.15, 2.0, 1000), "SPLD": (10.0, 1.35, 1.9, 700), "VI": (8.6, 1.25, 2.4, 180),
}
OFFSET = {"READING": 0.0, "WRITING": -0.5, "SPEAKING": 0.4, "LISTENING": 0.5, "NUMBER": 0.0, "USING": -0.3,
          "SHAPE": 0.1, "DATA": -0.4, "SCIENQRY": -0.2, "LIFEPROC": -0.1, "MATERIALS": -0.2,
          "PHYSPROC": -0.3, "ART": 0.5, "CITIZEN": 0.1, "DESIGN": 0.2, "GEOGRAPHY": -0.1, "HISTORY": -0.1,
          "ICT": 0.3, "MFL": -0.7, "MUSIC": 0.3, "PE": 0.6, "PSHE": 0.4, "RE": 0.0, "INTERACT": 0.4,
          "INDEPEND": 0.2, "ATTENTION": 0.0}
COVERAGE = {"MFL": 0.45, "CITIZEN": 0.6, "DATA": 0.8, "RE": 0.85, "PSHE": 0.85}
YEARS = range(1, 12)
GROUP_MEMBERS = {code: ASPECTS[v[2]:v[3] + 1] for code, v in SUBJECT_GROUPS.items()
                 if code in ("LL", "MA", "SCI", "COR", "FND", "PS", "ALL")}
PSD_SET = {"INTERACT", "INDEPEND", "ATTENTION"}


def aspect_model(need, aspect, year):
    """Mean and spread of the national distribution, or None where there is no percentile row."""
    base, gain, spread, _ = NEEDS[need]
    t = year - 1
    mu = base + gain * t * (1 - 0.025 * t) + OFFSET[aspect] * (0.4 + 0.06 * spread * t)
    sigma = spread * (0.75 + 0.03 * t)
    top = 15.0 if aspect in PSD_SET else 31.0
    if aspect in PSD_SET:
        sigma = min(sigma, 1.8)
    mu = max(mu, 1.15)
    sigma = max(0.12, min(sigma, (mu - 1.0) / 1.6448536))  # 5th percentile at P1i or above
    mu = min(mu, top - 0.05 - 1.6448536 * sigma)            # 95th percentile inside the scale
    sigma = max(0.12, min(sigma, (mu - 1.0) / 1.6448536))
    if aspect == "DATA" and mu - 1.6448536 * sigma < 9.0:  # handling data is assessed on NC levels only
        return None
    return mu, sigma


def subject_model(need, subject, year):
    if subject in GROUP_MEMBERS:
        parts = [aspect_model(need, a, year) for a in GROUP_MEMBERS[subject]]
        parts = [p for p in parts if p]
        mu = sum(p[0] for p in parts) / len(parts)
        sigma = 0.95 * sum(p[1] for p in parts) / len(parts)
        top = 15.0 if subject == "PS" else 31.0
        sigma = max(0.12, min(sigma, (mu - 1.0) / 1.6448536, (top - 0.05 - mu) / 1.6448536))
        return mu, sigma
    return aspect_model(need, subject, year)


def build_comparative():
    percentiles, fitted, averages = [], [], []
    subjects = ASPECTS + ["LL", "MA", "SCI", "COR", "FND", "PS", "ALL"]
    for need in NEEDS:
        for subject in subjects:
            for year in YEARS:
                model = subject_model(need, subject, year)
                if model is None:
                    continue
                mu = round(model[0], 2)
                sigma = round(model[1], 4)
                pct = {p: round(mu + Z[p] * sigma, 2) for p in Z}
                fitted.append(dict(MAIN_NEED=need, SUBJECT=subject, YEAR=year, MEAN=mu, STD_DEV=sigma,
                                   **{"PCT_%d" % p: v for p, v in pct.items()}))
                rng = seeded("pct", need, subject, year)
                pupils = NEEDS[need][3] * COVERAGE.get(subject, 1.0) * (0.8 + 0.04 * year)
                count = max(12, int(round(pupils * (0.9 + 0.2 * rng.random()))))
                noise = sigma * 1.6 / math.sqrt(count)
                top = 15.0 if subject in PSD_SET or subject == "PS" else 31.0
                raw = sorted(min(top, max(1.0, pct[p] + rng.gauss(0, noise * (1.5 if p in (5, 95) else 1))))
                             for p in Z)
                row = dict(MAIN_NEED=need, SUBJECT=subject, YEAR=year, COUNT=count,
                           MEAN=round(mu + rng.gauss(0, noise), 4),
                           STD_DEV=round(sigma * (1 + rng.gauss(0, 1.2 / math.sqrt(count))), 4),
                           **{"PCT_%d" % p: v for p, v in pct.items()})
                row.update({"PCT_%dD" % p: round(v, 2) for p, v in zip(sorted(Z), raw)})
                percentiles.append(row)
        for year in YEARS:
            row = dict(MAIN_NEED=need, YEAR=year)
            for aspect in AVERAGE_ASPECTS:
                model = aspect_model(need, aspect, year)
                row[aspect] = round(model[0], 2) if model else 0.0
            averages.append(row)
    return percentiles, fitted, averages


# ---------------------------------------------------------------------------------------------

def main():
    os.makedirs(OUT, exist_ok=True)
    pdata = build_pdata()
    piv5_subjects, piv5_outcomes = build_pivats5(pdata)
    percentiles, fitted, averages = build_comparative()
    field_sets, value_sets, field_set_rows = build_import_transforms()
    tables = {
        "LanguageCodes": build_languages(),
        "EthnicityCodes": build_ethnicities(),
        "NQFLEVELS": [dict(NQF_LEVEL=n) for n in NQF],
        "STDQUALTYPES": [dict(TYPE=t) for t in QUAL_TYPES],
        "NC_YEARS": build_nc_years(),
        "PData": pdata,
        "PDataOld": build_pdata_old(),
        "PAspects": build_paspects(),
        "PSubjects": build_psubjects(),
        "PAxis": build_paxis(),
        "PIVATSXREF": build_pivatsxref(pdata),
        "PIVATS5SUBJECTXREF": piv5_subjects,
        "PIVATS5OUTCOMEXREF": piv5_outcomes,
        "Schools": build_schools(),
        "Auths": [dict(LEA_NUM=a, LEA=b, VORN_ID=c) for a, b, c in AUTHS],
        "AllSystemSettings": build_all_system_settings(),
        "AllSchools": build_all_schools(),
        "AllAuths": [dict(VORN_ID=c, LEA_NUM=a, LEA=b) for a, b, c in AUTHS],
        "AComp": build_acomp(),
        "BackupTypes": build_backup_types(),
        "ImportValidationMatrix": build_validation_matrix(),
        "CTFXRef": build_ctfxref(),
        "BSQUAREDXREF": build_bsquaredxref(),
        "Methods": build_methods(),
        "PgXRef": build_pgxref(),
        "PGQUARTILES": build_pgquartiles(),
        "ExternalData": build_external_data(),
        "Averages": averages,
        "Percentiles": percentiles,
        "PercentilesFITTED": fitted,
        "FieldImportTransform": field_sets,
        "ValueImportTransform": value_sets,
        "IMPORTTRANSFORMFIELDS": field_set_rows,
    }
    for name, rows in tables.items():
        print("%-24s %5d rows" % (name + ".csv", write_table(name, rows)))


if __name__ == "__main__":
    main()
