// A CTF written by the End of Key Stage export, read back by the CTF assessment import: the
// teacher assessments of its pupils are staged with the scores of the levels the year table holds.

#include <gtest/gtest.h>

#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "export/formats/FormatsContext.h"
#include "import/assessment/CtfAssessmentImport.h"
#include "tests/export/XmlExportFixture.h"

namespace tarlo::exports::test {
namespace {

TEST(CtfRoundTrip, TheEndOfKeyStageCtfStagesItsTeacherAssessments) {
    Am7Tree t;
    ASSERT_TRUE(t.started);
    const std::vector<std::string> ids = makeKeyStagePupils(t, threeKeyStages());
    std::map<std::string, std::string> upn;
    for (const Row &r : readTable(t.pupils(), kPassword)) upn[r.at("PUPIL_ID")] = r.at("UPN");
    t.ui.answer(ui::Button::Yes);  // the report showed what is wanted
    XmlResultsExport e(xmlResultsParts(t.ctx), t.ui, t.xmlServices(inWindow()));
    e.ExportXmlResults(kExportEoksCtf);
    const std::string file = e.writtenFile();
    ASSERT_FALSE(file.empty()) << ::testing::PrintToString(t.messages());

    imports::ImportRunState run(t.ctx.folders.TempFolder, 64);
    run.path = file;
    for (std::size_t n = 0; n < 3; ++n) run.years.YearsSelectedForImport[n] = true;
    run.years.AnyYearSelectedForImport = true;
    imports::assessment::CtfAssessmentImporter importer({t.ctx.dmImport.taInterimCTF, t.ctx.lookups, t.ctx.years},
                                                        t.ctx.dmLookup.taCTFXRef, t.ui, "Import",
                                                        std::string(TARLO_SOURCE_DIR) + "/data/mappings");
    importer.read(run);
    core::TableComponent &staging = importer.staging();
    std::map<std::string, std::map<std::string, double>> staged;  // UPN|qualifier -> column -> score
    for (bool on = staging.first(); on; on = staging.next()) {
        const std::string key = core::trimmedText(staging, "UPN") + "|" + core::trimmedText(staging, "RES_QUAL");
        EXPECT_EQ(core::trimmedText(staging, "YEAR"), "2011") << key;
        for (const std::string &c : {"READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE",
                                     "SCIENQRY", "ART", "MFL"})
            if (!staging.field(c).isBlank() && staging.field(c).asNumber() > 0)
                staged[key][c] = staging.field(c).asNumber();
    }
    staging.close();
    const std::string a = upn[ids[0]], c = upn[ids[2]];
    // KS1: the fine and whole levels in one row; MAT's whole-subject level fills its three strands.
    const std::map<std::string, std::map<std::string, double>> expected = {
        {a + "|NF",
         {{"READING", 15}, {"WRITING", 16}, {"SPEAKING", 13}, {"LISTENING", 13}, {"NUMBER", 14}, {"USING", 14},
          {"SHAPE", 14}, {"SCIENQRY", 16}}},
        // KS3: a P-scale row of its own beside the levels.
        {c + "|NL", {{"READING", 22}, {"ART", 9}}},
        {c + "|NP", {{"ART", 5}}},
    };
    EXPECT_EQ(staged, expected);
}

}  // namespace
}  // namespace tarlo::exports::test
