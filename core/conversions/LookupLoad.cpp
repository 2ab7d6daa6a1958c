#include "core/conversions/LookupLoad.h"

#include <functional>

#include "core/conversions/Text.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

namespace {

void forEachRecord(dbf::Cursor &table, const std::function<void()> &visit)
{
    table.setOrder("");
    table.first();
    while (!table.eof()) {
        visit();
        table.next();
    }
}

std::string text(const dbf::Cursor &c, std::string_view field) { return trimmed(c.field(field).asText()); }
int integer(const dbf::Cursor &c, std::string_view field) { return static_cast<int>(c.field(field).asNumber()); }
bool logical(const dbf::Cursor &c, std::string_view field) { return c.field(field).asLogical(); }

}  // namespace

std::vector<LevelRow> readLevelRows(dbf::Cursor &pdata)
{
    std::vector<LevelRow> rows;
    forEachRecord(pdata, [&] {
        rows.push_back({integer(pdata, "PKEY"), text(pdata, "PLEVEL"), pdata.field("PSCORE").asNumber(),
                        logical(pdata, "FULL"), logical(pdata, "NC_ONLY"), logical(pdata, "PSD")});
    });
    return rows;
}

LevelTable loadLevelTable(dbf::Cursor &pdata) { return LevelTable(readLevelRows(pdata)); }

NcYearTable loadNcYears(dbf::Cursor &ncYears)
{
    NcYearTable rows;
    forEachRecord(ncYears, [&] {
        rows.push_back({text(ncYears, "NC_YEAR"), integer(ncYears, "YEAR"), text(ncYears, "KEY_STAGE")});
    });
    return rows;
}

SubjectTable loadSubjects(dbf::Cursor &aspects, dbf::Cursor &subjects)
{
    SubjectTable out;
    forEachRecord(aspects, [&] {
        out.aspects.push_back({text(aspects, "ASPECT"), text(aspects, "FULL_NAME"), text(aspects, "RES_FNM"),
                               text(aspects, "TGT_FNM"), levelTypeFromText(text(aspects, "TYPE"))});
    });
    forEachRecord(subjects, [&] {
        if (!logical(subjects, "SUBJ_GROUP"))
            return;
        out.groups.push_back({text(subjects, "SUBJECT"), text(subjects, "SUBJABBREV"), text(subjects, "SUBJ_NAME"),
                              integer(subjects, "LOW_INDEX"), integer(subjects, "HIGH_INDEX"),
                              levelTypeFromText(text(subjects, "TYPE"))});
    });
    return out;
}

}  // namespace tarlo::core
