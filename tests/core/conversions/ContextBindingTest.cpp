// The effective year and the target check wired to the application context: the data modules'
// year components are bound to the year's files, and the check reads the context's tables and
// reports through the ask-the-user interface.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/pupildata/ContextBinding.h"
#include "tests/core/context/ContextTestSupport.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::core {
namespace {

// Each test starts from a fresh sandbox whose ini file points at its data tree. The directory is
// read into the context first and the years are set afterwards. With effective year 2011 and
// system year 2012, the context runs as an earlier year.
class ContextBinding : public testing::Test {
protected:
    void SetUp() override {
        test::makeTree(box_.at("data"));
        test::writeIni(box_.app(), box_.at("data"));
        std::string message;
        ASSERT_TRUE(ReadDataDirectory(ctx_, message)) << message;
        ctx_.years.EffectiveYear = 2011;
        ctx_.years.SystemYear = 2012;
        // The null last argument means there is no main window to notify, so only the context and
        // the lists change.
        SetEffectiveYear(ctx_, lists_, "2005", nullptr);
    }

    // Must stay declared before ctx_: members are initialised in declaration order, and ctx_ takes
    // its application path from this sandbox.
    test::Sandbox box_;
    AppContext ctx_{box_.app()};
    YearLookupLists lists_;
};

TEST_F(ContextBinding, YearComponentsAreBoundToTheYearsFiles) {
    EXPECT_EQ(ctx_.years.YearsSince2000, 11);
    EXPECT_TRUE(ctx_.years.RunningAsEarlierYear);
    EXPECT_EQ(ctx_.dmPupilData.taMinus(0).fileName(), "2011.dbf");
    EXPECT_EQ(ctx_.dmPupilData.taMinus(11).fileName(), "2000.dbf");
    // Slot n holds the file of year 2011 - n and the lowest year is 2000, so slot 11 is the last
    // one bound. Slot 12 would be 1999 and keeps an empty file name.
    EXPECT_EQ(ctx_.dmPupilData.taMinus(12).fileName(), "");
    EXPECT_EQ(ctx_.dmSchoolDataReturns.taMinus(2).fileName(), "2009.dbf");
    EXPECT_EQ(ctx_.dmAudit.taHistoryMinus(3).fileName(), "History_2008.dbf");
    EXPECT_EQ(ctx_.dmAudit.taTarloNeedsHistoryMinus(0).fileName(), "NeedsHistory_2011.dbf");
    EXPECT_EQ(ctx_.dmPupilData.taMinus0Edit.fileName(), "2011.dbf");
    EXPECT_EQ(ctx_.dmPupilData.taLookupLists.fileName(), "2011.dbf");
    EXPECT_EQ(ctx_.dmPupilData.taMinus1Leavers.fileName(), "2010.dbf");
    EXPECT_EQ(ctx_.dmAudit.taHistoryMinus(0).filePath(), box_.at("data/Data/AUD/History_2011.dbf"));
}

TEST_F(ContextBinding, UnverifiedTargetsOfTheCurrentYear) {
    // The check takes the audit methods and the target prefixes from the context, so both lists
    // are filled here from the reference CSV files before it runs.
    for (auto &row : test::readReferenceCsv("Methods.csv")) ctx_.audit.AuditMethodList.push_back(row["AUDIT_TYPE"]);
    for (auto &row : test::readReferenceCsv("PAspects.csv"))
        ctx_.aspects.AspectTargetPrefixes.push_back(row["TGT_FNM"]);
    ctx_.targets.CurrentTargetsOn = true;
    ctx_.targets.AutoTargets1Stamp = "2011-03-01T10:00:00";

    TableComponent &year = ctx_.dmPupilData.taMinus0;
    year.createTable();
    year.open();
    year.append();
    year.setField("PUPIL_ID", dbf::Value::number(1234));
    year.setField("READ_T1", dbf::Value::number(21));
    year.post();
    // Both tables are closed again so that the check has to open them itself. The expectations
    // after the call show that it also closes what it opened.
    year.close();
    TableComponent &history = ctx_.dmAudit.taHistoryMinus(0);
    history.createTable();
    history.open();
    history.append();
    history.setField("PUPIL_ID", dbf::Value::number(1234));
    history.setField("SUBJECT", dbf::Value::text("READ_T1"));
    history.setField("METHOD_ID", dbf::Value::number(2));
    history.setField("TIMESTAMP", dbf::Value::number(40603.4));
    history.post();
    history.close();

    tarlo::test::ScriptedUserInterface ui;
    // The one pupil has a READ_T1 target whose only History row carries method 2, the automatic
    // one, so the count is 1. Nothing is asked of the user on the way.
    EXPECT_EQ(CheckUnverifiedTargets(targetCheckParts(ctx_), ui, kCurrentYearTargets, "ExportSchool"), 1);
    EXPECT_TRUE(ui.asked().empty());
    EXPECT_FALSE(year.isOpen());
    EXPECT_FALSE(history.isOpen());

    // With the History file gone the check cannot open its table. It then returns -1 instead of a
    // count and reports exactly one error through the user interface.
    std::filesystem::remove(history.filePath());
    EXPECT_EQ(CheckUnverifiedTargets(targetCheckParts(ctx_), ui, kCurrentYearTargets, "ExportSchool"), -1);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
    EXPECT_EQ(ui.lastMessage().text, "A problem occurred checking verified targets  - process aborted.");
    EXPECT_EQ(ui.lastMessage().helpContext, 4415);
}

}  // namespace
}  // namespace tarlo::core
