// The baseline carry-back: in the autumn term of the installed year, a current result fills the
// pupil's empty result of last year, written under AUD_Baseline in last year's History. A result
// of last year that someone cleared on purpose is left alone.

#include <gtest/gtest.h>

#include "tests/core/audit/PupilDataWorld.h"

namespace tarlo::core {
namespace {

using test::num;
using test::txt;

struct BaselineCase {
    const char *name;
    int effectiveYear, systemYear;
    int year, month, day;
    std::string lastYearSchool;
    bool carried;
};

TEST(Baseline, CarriedBackOnlyInTheAutumnOfTheInstalledYear) {
    const std::vector<BaselineCase> cases = {
        {"October", 2011, 2011, 2010, 10, 15, "", true},
        {"1 September", 2011, 2011, 2010, 9, 1, "", true},
        {"31 December", 2011, 2011, 2010, 12, 31, "", true},
        {"31 August", 2011, 2011, 2010, 8, 31, "", false},
        {"January of the year", 2011, 2011, 2011, 1, 3, "", false},
        {"running as an earlier year", 2011, 2012, 2010, 10, 15, "", false},
        {"last year's record is another school's", 2012, 2012, 2011, 10, 15, "9991234", false},
    };
    for (const BaselineCase &c : cases) {
        SCOPED_TRACE(c.name);
        test::PupilDataWorld w(c.effectiveYear, c.systemYear);
        w.now = dayNumber(c.year, c.month, c.day, 9, 0);
        w.addYearRecord(0, 1, {{"READING", num(5)}, {"WRITING", num(4)}, {"NUMBER", num(3)}});
        w.addYearRecord(1, 1, {{"NUMBER", num(2)}, {"SCHOOL_NUM", txt(c.lastYearSchool)}});
        // Last year's writing result was cleared on purpose.
        w.append(w.ctx.dmAudit.taHistoryMinus(1), {{"PUPIL_ID", num(1)},
                                                   {"SUBJECT", txt("WRITING")},
                                                   {"OLD_VALUE", num(3)},
                                                   {"NEW_VALUE", num(0)},
                                                   {"TIMESTAMP", num(dayNumber(c.year - 1, 6, 1))},
                                                   {"METHOD_ID", num(w.method("AUD_ManualEdit"))}});
        w.useMethod("AUD_ManualEdit");
        TableComponent &year = w.openPupil(0, 1);
        w.openPupil(1, 1);
        year.edit();
        year.setField("READING", num(6));
        year.post();

        EXPECT_EQ(w.ctx.audit.CurrentAuditMethod, w.method("AUD_ManualEdit"));
        TableComponent &last = w.ctx.dmPupilData.taMinus(1);
        EXPECT_EQ(w.stored(last, 1, "READING").asNumber(), c.carried ? 6 : 0);
        EXPECT_EQ(w.stored(last, 1, "WRITING").asNumber(), 0);
        EXPECT_EQ(w.stored(last, 1, "NUMBER").asNumber(), 2);
        const auto rows = w.history(1);
        ASSERT_EQ(rows.size(), c.carried ? 2u : 1u);
        if (c.carried) {
            EXPECT_EQ(rows[1].subject, "READING");
            EXPECT_EQ(rows[1].oldValue, 0);
            EXPECT_EQ(rows[1].newValue, 6);
            EXPECT_EQ(rows[1].methodId, w.method("AUD_Baseline"));
        }
        // The current year's own row is there either way.
        ASSERT_EQ(w.history(0).size(), 1u);
        EXPECT_EQ(w.history(0)[0].methodId, w.method("AUD_ManualEdit"));
    }
}

}  // namespace
}  // namespace tarlo::core
