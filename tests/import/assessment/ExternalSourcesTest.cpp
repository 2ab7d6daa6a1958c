// The source settings as logic over the School demo's ExternalData.dbf and SiteSettings.dbf: the
// PIVATS twins and their refusal, columns without a box kept by Save, the subjects summary and its
// refusal, the definitive source stored or not.

#include <gtest/gtest.h>

#include "core/modules/TableAccess.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/ExternalSources.h"
#include "tests/import/pupils/PupilImportFixture.h"

namespace tarlo::imports::assessment::test {
namespace {

using Row = std::map<std::string, std::string>;

class ExternalSourcesTest : public ::testing::Test {
protected:
    Row source(const std::string &name) {
        for (const Row &r : t.rows("Data/SET/ExternalData.dbf"))
            if (r.at("SOURCE") == name) return r;
        return {};
    }
    // The dialogs' callers hold ExternalData.dbf exclusively, as chooseSubjects does.
    template <class F>
    void withExternalData(F f) {
        chooseSubjects(externalSourceParts(t.ctx), t.ui, "PIVATS 4",
                       [&](ExternalDataFieldsDialog &, core::TableComponent &external) {
                           f(external);
                           return true;
                       });
    }
    pupils::test::PupilImportTree t;
};

TEST_F(ExternalSourcesTest, PivatsTwinsAreExclusiveAndSaveKeepsColumnsWithoutABox) {
    // ART has no box in the PIVATS dialog: stored true, it survives Save and counts as linked.
    withExternalData([&](core::TableComponent &external) {
        saveLinkedAspects(externalSourceParts(t.ctx), external, "PIVATS4", {{"ART", true}});
        PivatsAspectsDialog d(externalSourceParts(t.ctx), external);
        ASSERT_EQ(d.pivats4.size(), 15u);
        ASSERT_EQ(d.pivats5.size(), 7u);
        EXPECT_TRUE(d.pivats4[0]);  // READING linked to PIVATS 4 in the demo
        d.setPivats5(0, true);
        EXPECT_FALSE(d.pivats4[0]);
        d.setPivats4(0, false);  // unticking changes nothing else
        EXPECT_TRUE(d.pivats5[0]);
        // Both ticked by hand (the Qt boxes can only be set one at a time): refused, naming Reading.
        d.pivats4[0] = true;
        std::size_t focus = 99;
        EXPECT_FALSE(d.save(t.ui, &focus));
        EXPECT_EQ(focus, 0u);
        EXPECT_EQ(t.ui.messages().back().text,
                  "It is not possible to select to import the same subject from both PIVATS 4 and PIVATS 5 - please "
                  "uncheck one of the selections for Reading");
        d.pivats4[0] = false;
        EXPECT_TRUE(d.save(t.ui));
    });
    EXPECT_EQ(source("PIVATS4").at("ART"), "T");
    EXPECT_EQ(source("PIVATS4").at("READING"), "F");
    EXPECT_EQ(source("PIVATS5").at("READING"), "T");
    const auto &linked4 = t.ctx.lookups.Pivats4SourceFields;
    EXPECT_NE(std::find(linked4.begin(), linked4.end(), "ART"), linked4.end());
    EXPECT_EQ(std::find(linked4.begin(), linked4.end(), "READING"), linked4.end());
    EXPECT_EQ(t.ctx.lookups.Pivats5SourceFields, std::vector<std::string>{"READING"});
}

TEST_F(ExternalSourcesTest, SubjectsSummaryAndTheRefusalWithNothingLinked) {
    t.ctx.lookups.BSquaredSourceFields.clear();
    ExternalDataFieldsDialog d(externalSourceParts(t.ctx), "B Squared");
    EXPECT_EQ(d.heading(), "Results will be imported from B Squared as follows:");
    EXPECT_EQ(d.summary().rfind("Results will NOT be imported from B Squared for the following subjects:\r\tReading", 0), 0u);
    EXPECT_EQ(d.summary().find("Results will be imported"), std::string::npos);
    EXPECT_FALSE(d.btNextClick(t.ui));
    EXPECT_EQ(t.ui.messages().back().text,
              "The import from B Squared cannot proceed because no fields are currently selected for import from B "
              "Squared.\r\rPlease either select one or more fields to import from B Squared, or click Cancel to abort "
              "this import.");
    EXPECT_EQ(t.ui.messages().back().kind, ui::MessageKind::Error);

    ExternalDataFieldsDialog pivats(externalSourceParts(t.ctx), "PIVATS 4");
    EXPECT_TRUE(pivats.btNextClick(t.ui));
    EXPECT_EQ(pivats.summary().rfind("Results will be imported from PIVATS 4 for the following subjects:\r\tReading", 0), 0u);
}

TEST_F(ExternalSourcesTest, TheDefinitiveSourceIsStoredOnlyWhenChosen) {
    for (const bool definitive : {false, true}) {
        EXPECT_TRUE(chooseSource(
            externalSourceParts(t.ctx), t.ui, "PIVATS", [&](ExternalDataSourceDialog &d, core::TableComponent &site) {
                EXPECT_EQ(d.heading(), "TARLO is not currently configured for the import of results from PIVATS");
                d.definitive = definitive;
                d.btNextClick(externalSourceParts(t.ctx), site);
                return true;
            }));
        const Row site = t.rows("Data/SET/SiteSettings.dbf").at(0);
        EXPECT_EQ(site.at("PIVATS"), definitive ? "T" : "F");
        if (definitive)
            for (const char *f : {"MANUAL", "BSQUARED", "BAREONLINE"}) EXPECT_EQ(site.at(f), "F") << f;
    }
    EXPECT_EQ(t.ctx.settings.DefinitiveSourceName, "PIVATS");
    // Cancelled: false, the tables shared again.
    EXPECT_FALSE(chooseSource(externalSourceParts(t.ctx), t.ui, "B Squared",
                              [](ExternalDataSourceDialog &, core::TableComponent &) { return false; }));
    EXPECT_FALSE(t.ctx.dmSettings.taSiteSettings.exclusive());
    EXPECT_FALSE(t.ctx.dmSettings.taExternalData.exclusive());
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
