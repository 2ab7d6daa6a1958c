/*
 * Runs whole assessment imports and reads their results back from the tables by file name. The
 * constructor writes the import files, takes the lock, sets the audit method and picks the pupils.
 * A test then adjusts the chosen years, the scripted answers or the record hook and calls run(),
 * which builds fresh services for that import. Those services hand validation, matching and bulk
 * writing to the program's own functions, say yes to matches and overwrites, and note previews and
 * overwrites in the fixture. Afterwards the readers look up stored values, history, log rows and
 * messages, and changed() compares two liveTables() snapshots.
 */
#pragma once
// Whole assessment imports on the School demo tree (effective year 2011, the academic year
// 2010/2011), the answers chosen by the messages' texts: the import files of the demo generator,
// pupils with records in 2011 and 2010, a level table from the shipped reference data, and the
// bytes of the live tables for "nothing written" checks.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "TarloTestPaths.h"
#include "core/audit/AuditTrail.h"
#include "core/conversions/LevelTable.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/AssessmentImport.h"
#include "reports/defs/TfmImportPreviewReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"
#include "validation/ImportPreviewCells.h"
#include "validation/ValidationContext.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::assessment::test {

using Row = std::map<std::string, std::string>;

// The level table of the shipped PData.dbf, read from its readable source.
inline core::LevelTable shippedLevels() {
    std::ifstream in(std::string(TARLO_SOURCE_DIR) + "/data/reference/PData.csv");
    std::string line;
    // The first line holds the column names and is dropped.
    std::getline(in, line);
    std::vector<core::LevelRow> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> c;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::stringstream s(line);
        // Cells are split at each comma, with no handling of quotes, and an empty last cell is not
        // produced. Rows with fewer than seven cells are skipped below, so c[6] can be read.
        for (std::string cell; std::getline(s, cell, ',');) c.push_back(cell);
        if (c.size() < 7) continue;
        // The fourth cell, c[3], is not used. A flag is true only for exactly "T", and text that
        // is not a number in c[0] or c[2] throws.
        rows.push_back({std::stoi(c[0]), c[1], std::stod(c[2]), c[4] == "T", c[5] == "T", c[6] == "T"});
    }
    return core::LevelTable(rows);
}

// Accepts the proposed pupil matches as they stand, so matching runs through without a dialog.
struct ConfirmingMatches : validation::MatchServices {
    void previewMatchReport(std::string_view) override {}
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }
};

class AssessmentRunTest : public ::testing::Test {
protected:
    explicit AssessmentRunTest(const char *auditMethod) {
        mkdemo::writeImportFiles(t.tree.options, files);
        // Must be set before the first message, which may already come from the lock below.
        t.ui.answerByText = true;
        // The action's frame holds the lock of the import areas while an import runs.
        EXPECT_TRUE(core::LockForExclusiveUse(core::exclusiveUseParts(t.ctx), t.ui,
                                              core::daAudit | core::daPupilData | core::daImport,
                                              "Importing assessment data"));
        // The method's id is kept as text as well, because history rows are compared with it as
        // strings.
        t.ctx.audit.CurrentAuditMethod = core::auditMethodId(t.ctx.audit, auditMethod);
        method = std::to_string(t.ctx.audit.CurrentAuditMethod);
        // Index 0 is the academic year 2011 and index 1 the year before. A test narrows the import
        // by clearing one of them before run().
        chosen.YearsSelectedForImport[0] = chosen.YearsSelectedForImport[1] = true;
        chosen.AnyYearSelectedForImport = true;
        std::set<std::string> current, before;
        for (const Row &r : t.rows("Data/PPD/2011.dbf")) current.insert(r.at("PUPIL_ID"));
        for (const Row &r : t.rows("Data/PPD/2010.dbf")) before.insert(r.at("PUPIL_ID"));
        // Only pupils with a UPN and a row in both year tables are kept, so stored() finds a row
        // for them in either year and the import files can name them by UPN.
        for (const Row &p : t.rows("Data/PPD/Pupils.dbf"))
            if (current.count(p.at("PUPIL_ID")) && before.count(p.at("PUPIL_ID")) && !p.at("UPN").empty())
                pupils.push_back(p);
    }

    // The lambdas hold `this`, so the returned services must not outlive the fixture.
    AssessmentServices services() {
        AssessmentServices s;
        s.validate = [this](core::TableComponent &staging, std::string_view mode, const core::ImportRun &run) {
            validation::TableDataSet data(staging);
            return t.validate(data, mode, &run);
        };
        s.match = [this](core::TableComponent &staging, std::string_view system, std::string_view file,
                         validation::RecordMarks &marks) {
            return validation::MatchPupilsToScores(t.ctx.dmPupilData, t.ui, confirming, staging, system, file, marks);
        };
        s.preview = [this](std::string_view report, std::string_view) { previews.push_back(std::string(report)); };
        // Years imported before are imported again.
        s.confirmOverwrite = [this](core::ImportRun &, const core::TLogImportRecord &,
                                    const core::TLogImportRecord &) { return ++overwrites, true; };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, {});
        // The hook is copied here. A test has to set beforeRecord before it calls run(), as a
        // later change does not reach the services already built.
        s.bulk.beforeRecord = beforeRecord;
        // The live tables as the restore point holds them.
        s.bulk.createRestorePoint = [this, make = s.bulk.createRestorePoint](std::string_view kind, std::string &archive) {
            const bool made = make(kind, archive);
            // Taken after the step has run, so it holds whatever the import wrote up to that
            // point. A later rollback is compared with this and not with the state before the
            // import.
            atRestorePoint = liveTables();
            return made;
        };
        s.editCapture = [this] { return &t.startup->auditTrail()->editCapture(); };
        return s;
    }

    AssessmentResult run(AssessmentImporter &importer, const std::string &path) {
        // The importer is given no path; the file to import is supplied through the scripted user
        // interface.
        t.ui.file = path;
        return ImportAssessmentData(assessmentParts(t.ctx), t.ui, importer, chosen, services());
    }

    // Returns the field of the pupil's first row in that year. "?" means there is no such row,
    // which keeps it apart from a field that is stored empty.
    std::string stored(const std::string &year, const Row &pupil, const std::string &field) {
        for (const Row &r : t.rows("Data/PPD/" + year + ".dbf"))
            if (r.at("PUPIL_ID") == pupil.at("PUPIL_ID")) return r.at(field);
        return "?";
    }
    std::vector<Row> historyOf(const std::string &year) { return t.rows("Data/AUD/History_" + year + ".dbf"); }
    std::vector<Row> logRows() {
        std::vector<Row> out;
        for (const Row &r : t.rows("Data/AUD/ImportLog.dbf"))
            if (r.at("DATATYPE") == "RES") out.push_back(r);
        return out;
    }
    // Every message shown, for the failure reports.
    std::string said() {
        std::string all;
        for (const ui::Message &m : t.ui.messages()) all += "\n- " + m.text;
        return all;
    }
    // Looks only at messages from index `from` on, so a test with several imports can tell their
    // messages apart. An empty `part` matches any text and so asks only whether something was
    // shown.
    bool shownSince(std::size_t from, const std::string &part) {
        for (std::size_t i = from; i < t.ui.messages().size(); ++i)
            if (t.ui.messages()[i].text.find(part) != std::string::npos) return true;
        return false;
    }
    bool shown(const std::string &part) { return shownSince(0, part); }
    // The preview of the staging table as the import left it (name order): the text of its PDF,
    // and a picture of its first page, both in test-output/assessment-import as `name`.
    std::string previewText(const std::string &form, core::TableComponent &staging, const std::string &name) {
        // Held until the function returns, since both renderings below read the staging table.
        core::OpenedTable open(staging);
        staging.setOrder("NAME");
        reports::ImportPreviewReportRequest r =
            validation::importPreviewRequest(validation::importPreviewParts(t.ctx), form, "DataReport", "");
        validation::setImportPreviewRules(r, t.ctx.lookups, staging);
        tarlo::test::offscreenApp();
        reports::TfmImportPreviewReport report(r, staging);
        const std::string dir = tarlo::test::testOutputFolder("assessment-import");
        {
            // Each output gets its own pages, started from the beginning and released at the end
            // of the block, before the PDF is read back.
            reports::ReportPages pages(report.report(), reports::RenderTarget::File);
            EXPECT_TRUE(pages.start());
            reports::PdfExporter().write(pages, dir + "/" + name + ".pdf", {report.report().title, {}});
        }
        {
            reports::ReportPages pages(report.report(), reports::RenderTarget::File);
            EXPECT_TRUE(pages.start());
            reports::PictureExporter(reports::PictureExporter::Format::Png, 96)
                .write(pages, dir + "/" + name + ".png", {report.report().title, {}});
        }
        return tarlo::test::pdfText(dir + "/" + name + ".pdf");
    }
    // The bytes of every table of the pupil data and audit areas.
    std::map<std::string, std::string> liveTables() {
        std::map<std::string, std::string> m;
        for (const char *area : {"Data/PPD", "Data/AUD"})
            for (const auto &[f, bytes] : tarlo::shell::test::snapshot(t.data(area)))
                if (f.ends_with(".dbf") || f.ends_with(".DBF")) m[f] = bytes;
        return m;
    }
    // The names of the tables whose bytes differ.
    static std::vector<std::string> changed(const std::map<std::string, std::string> &a,
                                            const std::map<std::string, std::string> &b) {
        // Names that are gone or differ come first, then names that are new. With a = {x:1, y:2}
        // and b = {y:3, z:4} the result is x, y, z; an empty result means the same tables with the
        // same bytes.
        std::vector<std::string> out;
        for (const auto &[f, bytes] : a)
            if (!b.count(f) || b.at(f) != bytes) out.push_back(f);
        for (const auto &[f, bytes] : b)
            if (!a.count(f)) out.push_back(f);
        return out;
    }

    // Declared first because the initialiser of `files` uses it, and members are built in the
    // order of declaration.
    pupils::test::PupilImportTree t;
    std::string files = t.file("import");
    ConfirmingMatches confirming;
    core::ImportRun chosen;
    std::vector<Row> pupils;
    std::vector<std::string> previews;
    // Empty unless a test sets it; an exception thrown from it stands for a write that fails part
    // way.
    std::function<void(int)> beforeRecord;
    int overwrites = 0;
    // Stays empty until an import reaches its restore point.
    std::map<std::string, std::string> atRestorePoint;
    std::string method;
};

}  // namespace tarlo::imports::assessment::test
