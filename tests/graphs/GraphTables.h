/*
 * Creates a temporary folder of DBF tables and opens them for one test. The constructor writes the
 * lookup tables and reads them into memory through short-lived cursors, then keeps cursors open on
 * the two percentile tables and on one empty table per year. Tests fill the year tables with
 * addPupil, move them all to one pupil with showPupil, and borrow a single cursor through
 * yearTable. Slot 0 is the effective year, and each higher slot is one year earlier.
 */
#pragma once
// Tables behind the chart routines' tests: the shipped level, aspect, subject and percentile
// tables, and year tables of a few pupils written by the engine in the catalogue's layout.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/modules/PupilKey.h"
#include "core/GlobalVariables.h"
#include "core/conversions/LookupLoad.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::graphs::test {

using core::test::CsvRow;

struct GraphTables {
    // Percentile rows other than the shipped ones.
    struct Rows {
        const std::vector<CsvRow> *percentiles = nullptr;
        const std::vector<CsvRow> *fitted = nullptr;
    };

    // Keep this first: members are destroyed in reverse order, so the cursors declared below go
    // before the folder that holds their files.
    dbf::test::TempDir dir;
    core::LevelTable levels;
    core::SubjectTable subjects;
    core::NcYearTable ncYears;
    core::YearGlobals years;
    core::TargetFlags targets;
    dbf::Cursor percentiles, fitted;
    // Each cursor is held by pointer so that its address stays the same while the vector grows;
    // yearTable hands these addresses out.
    std::vector<std::unique_ptr<dbf::Cursor>> yearTables;  // slot 0..n

    // Percentile rows are the shipped ones unless `percentileRows` says otherwise.
    explicit GraphTables(int effectiveYear = 2016, int historyYears = 3,
                         const std::vector<CsvRow> *percentileRows = nullptr,
                         const std::vector<CsvRow> *fittedRows = nullptr) {
        using core::test::readReferenceCsv;
        using core::test::writeTable;
        writeTable(dir.file("PData.dbf"), "PData.dbf", readReferenceCsv("PData.csv"));
        writeTable(dir.file("PAspects.dbf"), "PAspects.dbf", readReferenceCsv("PAspects.csv"));
        writeTable(dir.file("PSubjects.dbf"), "PSubjects.dbf", readReferenceCsv("PSubjects.csv"));
        writeTable(dir.file("NC_YEARS.dbf"), "NC_YEARS.dbf", readReferenceCsv("NC_YEARS.csv"));
        // The two percentile sources are chosen separately, so a test may replace just one. Only a
        // null pointer selects the shipped rows: an empty vector gives an empty table. The vectors
        // are read only during construction.
        writeTable(dir.file("Percentiles.dbf"), "Percentiles.dbf",
                   percentileRows ? *percentileRows : readReferenceCsv("Percentiles.csv"));
        writeTable(dir.file("PercentilesFITTED.DBF"), "PercentilesFITTED.DBF",
                   fittedRows ? *fittedRows : readReferenceCsv("PercentilesFITTED.csv"));
        dbf::Cursor pdata, aspects, subjectRows, nc;
        pdata.open(dir.file("PData.dbf"));
        aspects.open(dir.file("PAspects.dbf"));
        subjectRows.open(dir.file("PSubjects.dbf"));
        nc.open(dir.file("NC_YEARS.dbf"));
        levels = core::loadLevelTable(pdata);
        subjects = core::loadSubjects(aspects, subjectRows);
        ncYears = core::loadNcYears(nc);
        percentiles.open(dir.file("Percentiles.dbf"));
        fitted.open(dir.file("PercentilesFITTED.DBF"));
        fitted.setOrder("NEEDSUBJYR");

        years.EffectiveYear = years.SystemYear = effectiveYear;
        years.HistoryYearCount = historyYears;
        years.YearsSince2000 = effectiveYear - 2000;
        // The oldest slot is the effective year less kSlotCount - 1, whatever number of history
        // years the test asks for.
        years.LowestYear = effectiveYear - (core::kSlotCount - 1);
        targets.CurrentTargetsOn = targets.YearAheadTargetsOn = true;
        // Runs up to and including historyYears, so 2016 with 3 history years makes 2016.dbf to
        // 2013.dbf in slots 0 to 3.
        for (int n = 0; n <= historyYears; ++n) {
            const std::string path = dir.file(std::to_string(effectiveYear - n) + ".dbf");
            // Each year's file takes the "2016.dbf" layout, whichever year it is named for, and
            // starts without rows.
            writeTable(path, "2016.dbf", {});
            yearTables.push_back(std::make_unique<dbf::Cursor>());
            yearTables.back()->open(path);
            // showPupil seeks by pupil key and needs this order to be set.
            yearTables.back()->setOrder("PUPIL_ID");
        }
    }

    // Appends a pupil's record to the year table of slot n.
    void addPupil(int slot, const CsvRow &row) {
        // An unknown slot throws here, before anything is appended.
        dbf::Cursor &c = *yearTables.at(static_cast<std::size_t>(slot));
        c.append();
        for (const auto &[name, value] : row) {
            const dbf::FieldDef &f = c.fields().at(static_cast<std::size_t>(c.fieldIndex(name)));
            // The text is converted by the field's own type: a logical field is true only for
            // exactly "T", and any type other than character or logical goes through std::stod,
            // which throws on empty or non-numeric text.
            if (f.type == dbf::FieldType::Character)
                c.setField(name, dbf::Value::text(value));
            else if (f.type == dbf::FieldType::Logical)
                c.setField(name, dbf::Value::logical(value == "T"));
            else
                c.setField(name, dbf::Value::number(std::stod(value)));
        }
        c.post();
    }

    // Every year table on the pupil's record (as the per-pupil window links them).
    void showPupil(int pupilId) {
        // The result of seek is not looked at, so a pupil who is missing from one of the years
        // raises no error here.
        for (auto &t : yearTables) t->seek(core::pupilKey(pupilId));
    }

    // Gives null for a slot past the last year table. The slot must not be negative. The fixture
    // keeps ownership of the cursor.
    dbf::Cursor *yearTable(int slot) {
        return slot < static_cast<int>(yearTables.size()) ? yearTables[static_cast<std::size_t>(slot)].get() : nullptr;
    }
};

}  // namespace tarlo::graphs::test
