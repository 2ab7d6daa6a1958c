/*
 * Reads the lookup tables into the plain structures that the conversions work on. Each loader
 * walks its cursor with forEachRow and copies the fields of a record into one row; level rows then
 * go through the LevelTable constructor, while the other tables are returned as read.
 */
#include "core/conversions/LookupLoad.h"

#include <functional>

#include "core/base/CursorReading.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

namespace {

const auto &forEachRecord = forEachRow;
const auto &text = trimmedText;
const auto &integer = integerField;
const auto &logical = logicalField;

}  // namespace

std::vector<LevelRow> readLevelRows(dbf::Cursor &pdata) {
    std::vector<LevelRow> rows;
    forEachRecord(pdata, [&] {
        // The braces fill LevelRow by position, with NC_ONLY before PSD as in the struct.
        // Reordering its three flags would still compile but would put points on the wrong scales.
        rows.push_back({integer(pdata, "PKEY"), text(pdata, "PLEVEL"), pdata.field("PSCORE").asNumber(),
                        logical(pdata, "FULL"), logical(pdata, "NC_ONLY"), logical(pdata, "PSD")});
    });
    return rows;
}

LevelTable loadLevelTable(dbf::Cursor &pdata) { return LevelTable(readLevelRows(pdata)); }

NcYearTable loadNcYears(dbf::Cursor &ncYears) {
    NcYearTable rows;
    forEachRecord(ncYears, [&] {
        rows.push_back({text(ncYears, "NC_YEAR"), integer(ncYears, "YEAR"), text(ncYears, "KEY_STAGE")});
    });
    return rows;
}

SubjectTable loadSubjects(dbf::Cursor &aspects, dbf::Cursor &subjects) {
    SubjectTable out;
    forEachRecord(aspects, [&] {
        // No aspect row is skipped, so positions in `aspects` follow the table's record order.
        out.aspects.push_back({text(aspects, "ASPECT"), text(aspects, "FULL_NAME"), text(aspects, "RES_FNM"),
                               text(aspects, "TGT_FNM"), levelTypeFromText(text(aspects, "TYPE"))});
    });
    forEachRecord(subjects, [&] {
        // This return leaves the lambda for the current record only; the walk goes on with the
        // next.
        if (!logical(subjects, "SUBJ_GROUP")) return;
        out.groups.push_back({text(subjects, "SUBJECT"), text(subjects, "SUBJABBREV"), text(subjects, "SUBJ_NAME"),
                              integer(subjects, "LOW_INDEX"), integer(subjects, "HIGH_INDEX"),
                              levelTypeFromText(text(subjects, "TYPE"))});
    });
    return out;
}

}  // namespace tarlo::core
