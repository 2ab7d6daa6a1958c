// An AM7 results file written by the results export of one School demo tree, imported by the AM7
// wizard into another tree of the same school whose reading results were cleared: with a subject
// set linking the export's aspects and a value set linking its grades, saved on the way, the
// second tree's 2011 reading results are the first tree's again.

#include <gtest/gtest.h>

#include "core/lock/SystemLock.h"
#include "core/pupildata/AuditMethods.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/Am7ImportWizard.h"
#include "tests/export/XmlExportFixture.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "validation/UpnMatching.h"

namespace tarlo::exports::test {
namespace {

// Stands in for the user during pupil matching: the match report is dropped and confirmMatches
// answers yes without touching the proposed matches, so the matching called through s.match never
// waits for a reply.
struct Confirming : validation::MatchServices {
    void previewMatchReport(std::string_view) override {}
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }
};

// Results are compared by UPN, not PUPIL_ID, so the check does not rely on both trees numbering
// their pupils alike. The wizard has to be driven in order: header, date range, subject links,
// grade links, then the import, with the stage asserted on the way so that a refused step stops
// the test where it happened.
TEST(Am7RoundTrip, AnExportedResultsFileImportsIntoAnotherTree) {
    std::map<std::string, std::string> reading;  // UPN -> READING code in the exporting tree
    std::string file;
    {
        // The exporting tree lives only in this block. What is needed later is copied out first:
        // the expected codes into reading, and the file's bytes over its path in file.
        Am7Tree a;
        ASSERT_TRUE(a.started);
        file = a.runXml(kExportAM7, inWindow());
        ASSERT_FALSE(file.empty()) << ::testing::PrintToString(a.messages());
        std::map<std::string, std::string> upn;
        for (const Row &r : readTable(a.pupils(), kPassword)) upn[r.at("PUPIL_ID")] = r.at("UPN");
        // A blank or "0" code counts as no result. The read-back at the end filters the same way,
        // otherwise the two maps could not be equal.
        for (const Row &r : readTable(a.year(2011), kPassword))
            if (!r.at("READING").empty() && r.at("READING") != "0") reading[upn[r.at("PUPIL_ID")]] = r.at("READING");
        file = fileBytes(file);
    }
    // Only the pupils the export wrote (the selected pupils on roll).
    for (auto it = reading.begin(); it != reading.end();)
        it = file.find("<Student>" + it->first + "</Student>") == std::string::npos ? reading.erase(it) : std::next(it);
    // Guards against an empty comparison: with no exported results, an import that did nothing
    // would pass.
    ASSERT_GT(reading.size(), 3u);

    imports::pupils::test::PupilImportTree b(mkdemo::InstallType::School, 8);
    b.ui.answerByText = true;
    const std::string path = b.file("RES_Tarlo_Data_2011.XML");
    tarlo::shell::test::writeBytes(path, file);
    // From here file is a path again, now to the copy inside the receiving tree.
    file = path;
    {
        // The receiving tree's reading results are cleared.
        dbf::Cursor year;
        dbf::CursorOptions o;
        o.password = b.ctx.tablePassword();
        year.open(b.data("Data/PPD/2011.dbf"), o);
        for (bool on = year.first(); on; on = year.next()) {
            year.edit();
            // Zero is what the final filter skips, so any code found there afterwards was put back
            // by the import.
            year.setField("READING", dbf::Value::number(0));
            year.post();
        }
    }
    ASSERT_TRUE(core::LockForExclusiveUse(core::exclusiveUseParts(b.ctx), b.ui,
                                          core::daAudit | core::daPupilData | core::daImport,
                                          "Importing Assessment Manager 7 data"));
    b.ctx.audit.CurrentAuditMethod = core::auditMethodId(b.ctx.audit, "AUD_ImportSIMSAM7");
    ASSERT_TRUE(
        imports::assessment::OpenAM7ImportTablesWithRetry(imports::assessment::mappingWizardParts(b.ctx), b.ui));
    Confirming confirming;
    imports::assessment::AssessmentServices s;
    // Captures by reference, so b and confirming must outlive the wizard; both are declared before
    // it.
    s.match = [&](core::TableComponent &staging, std::string_view system, std::string_view f,
                  validation::RecordMarks &marks) {
        return validation::MatchPupilsToScores(b.ctx.dmPupilData, b.ui, confirming, staging, system, f, marks);
    };
    // Reports success without making a restore point.
    s.bulk.createRestorePoint = [](std::string_view, std::string &) { return true; };
    s.confirmOverwrite = [](core::ImportRun &, const core::TLogImportRecord &, const core::TLogImportRecord &) {
        return true;
    };
    using imports::assessment::Am7ImportWizard;
    Am7ImportWizard w(imports::assessment::mappingWizardParts(b.ctx), b.ui, s,
                      std::string(TARLO_SOURCE_DIR) + "/data/mappings");
    ASSERT_TRUE(w.readHeader(file));
    EXPECT_EQ(w.headerColour(), Am7ImportWizard::Colour::Black);
    w.next();
    ASSERT_EQ(w.stage(), 2);
    // The range spans the 2010/11 school year, whose results are in the 2011 table.
    w.setAfter(dbf::Date::fromYmd(2010, 9, 1));
    w.setBefore(dbf::Date::fromYmd(2011, 8, 31));
    w.next();
    ASSERT_EQ(w.stage(), 3) << ::testing::PrintToString(b.ui.messages().size());
    ASSERT_TRUE(w.linkAspect(w.columns().rowOfField("READING"), "TARLO Reading"));
    // The same saveSetup call yields the subject links at stage 3 and the grade links at stage 4.
    imports::assessment::SaveTransform subjects = w.saveSetup();
    ASSERT_TRUE(subjects.saveNew(b.ui, "AM7 round trip", "", imports::assessment::kAm7ImportHelpContext));
    w.saveMappingSet(subjects);
    EXPECT_EQ(w.fieldStatus(), "Subject mapping: AM7 round trip");
    w.next();
    ASSERT_EQ(w.stage(), 4);
    for (std::size_t i = 0; i < w.values().rows().size(); ++i) {
        const std::string key = w.values().rows()[i].name;
        // The grade is the text after the last colon: "Reading:2A" would give "2A". Without a
        // colon, npos + 1 wraps to 0 and the whole name is used.
        w.linkLevel(static_cast<int>(i), key.substr(key.rfind(':') + 1));
    }
    imports::assessment::SaveTransform grades = w.saveSetup();
    ASSERT_TRUE(grades.saveNew(b.ui, "AM7 grades", "", imports::assessment::kAm7ImportHelpContext));
    w.saveMappingSet(grades);
    w.next();
    ASSERT_EQ(w.stage(), 6);
    // Answering No to further imports lets the next step close the wizard.
    b.ui.byText = {{"If you would like to import more data", ui::Button::No}};
    w.next();
    EXPECT_TRUE(w.closed());
    imports::assessment::releaseAm7ImportTables(imports::assessment::mappingWizardParts(b.ctx));

    std::map<std::string, std::string> upn;
    for (const auto &r : b.rows("Data/PPD/Pupils.dbf")) upn[r.at("PUPIL_ID")] = r.at("UPN");
    std::map<std::string, std::string> imported;
    for (const auto &r : b.rows("Data/PPD/2011.dbf"))
        if (!r.at("READING").empty() && r.at("READING") != "0") imported[upn[r.at("PUPIL_ID")]] = r.at("READING");
    // Map equality works both ways: a lost pupil, an extra one or a changed code fails.
    EXPECT_EQ(imported, reading);
}

}  // namespace
}  // namespace tarlo::exports::test
