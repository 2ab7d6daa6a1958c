#!/usr/bin/env python3
"""Writes the aspect-definition files of the AM7 results exports, data/am7/*.inc, from the reference
tables of data/reference/ (PAspects, PData, AComp).

The exports copy these files byte for byte between a results file's header and its results, so
they hold one run of XML without line breaks and without a final newline. Layout (ours; the AM7
import reads ExternalId, Name and GradesetExternalId of each aspect and the grade sets named):

  <AspectNode><Aspect><ExternalId>id</ExternalId><Name>name</Name>
    <GradesetExternalId>set</GradesetExternalId></Aspect>...</AspectNode>
  <GradesetNode><Gradeset><ExternalId>set</ExternalId><Name>name</Name><GradesetHistory>
    <StartDate>01/09/2000</StartDate><EndDate/><Grade><Value>v</Value></Grade>...
  </GradesetHistory></Gradeset>...</GradesetNode>

Deterministic; Python 3 standard library only. Run from anywhere: python3 data/tools/make_am7_aspects.py
"""

import csv
import os
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
REF = os.path.normpath(os.path.join(HERE, "..", "reference"))
OUT = os.path.normpath(os.path.join(HERE, "..", "am7"))


def rows(name):
    with open(os.path.join(REF, name + ".csv"), newline="", encoding="utf-8") as fh:
        return list(csv.DictReader(fh))


def unique(values):
    out = []
    for v in values:
        if v and v not in out:
            out.append(v)
    return out


def aspect(ext_id, name, gradeset):
    return ("<Aspect><ExternalId>%s</ExternalId><Name>%s</Name><GradesetExternalId>%s</GradesetExternalId>"
            "</Aspect>" % (escape(ext_id), escape(name), escape(gradeset)))


def gradeset(ext_id, name, values):
    grades = "".join("<Grade><Value>%s</Value></Grade>" % escape(v) for v in values)
    return ("<Gradeset><ExternalId>%s</ExternalId><Name>%s</Name><GradesetHistory><StartDate>01/09/2000"
            "</StartDate><EndDate/>%s</GradesetHistory></Gradeset>" % (escape(ext_id), escape(name), grades))


def write(name, aspects, gradesets):
    text = "<AspectNode>" + "".join(aspects) + "</AspectNode><GradesetNode>" + "".join(gradesets) + "</GradesetNode>"
    with open(os.path.join(OUT, name), "w", encoding="ascii", newline="") as fh:
        fh.write(text)


def am7_id(field):
    return "^Tarlo" + field[:1].upper() + field[1:].lower()


def main():
    os.makedirs(OUT, exist_ok=True)
    pdata = rows("PData")
    sets = {"FULL": ("^TarloFullLevels", "TARLO P scales and National Curriculum levels", "FULL"),
            "PSD": ("^TarloPsdLevels", "TARLO P scales (personal and social development)", "PSD"),
            "NC_ONLY": ("^TarloNcLevels", "TARLO National Curriculum levels", "NC_ONLY")}
    aspects = [aspect(am7_id(r["RES_FNM"]), "TARLO " + r["FULL_NAME"], sets.get(r["TYPE"], sets["FULL"])[0])
               for r in rows("PAspects")]
    gradesets = [gradeset(ext_id, name, unique(p["PLEVEL"] for p in pdata if p[flag] == "T"))
                 for ext_id, name, flag in sets.values()]
    write("TarloAspects.inc", aspects, gradesets)

    p_values = unique(p[k] for p in pdata if float(p["PSCORE"]) < 9 and p["KS"] == "T"
                      for k in ("KS1_STD", "KS2", "KS3"))
    ta_values = unique(p[k] for p in pdata if float(p["PSCORE"]) >= 9
                       for k in ("KS1_STD", "KS1_EXTRA", "KS2", "KS3"))
    ta_values = unique(ta_values + ["4", "6"])  # the key stages' caps
    ks = []
    for r in rows("AComp"):
        if r["SEN_ASPID"]:
            ks.append(aspect(r["SEN_ASPID"], "TARLO P scales " + r["ASPECT"], "^TarloPScales"))
        for stage in ("KS1", "KS2", "KS3"):
            if r[stage + "_ASPID"]:
                ks.append(aspect(r[stage + "_ASPID"], "TARLO %s teacher assessment %s" % (stage, r["ASPECT"]),
                                 "^TarloTeacherAssessments"))
    write("KSAspects.inc", ks, [gradeset("^TarloPScales", "TARLO End of Key Stage P scales", p_values),
                                gradeset("^TarloTeacherAssessments", "TARLO End of Key Stage teacher assessments",
                                         ta_values)])


if __name__ == "__main__":
    main()
