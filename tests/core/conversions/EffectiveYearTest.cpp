// The effective year: the year globals it derives, the year slots it binds, the lists it
// chooses and what it asks of the main window.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/conversions/EffectiveYear.h"

namespace tarlo::core {
namespace {

// The files the slots are bound to, as a data module would keep them across calls.
class RecordingBinder : public YearTableBinder {
public:
    // Overwrites the slot's year and leaves the other slots alone, so a slot that a later call
    // doesn't bind still shows the year of an earlier one.
    void bindSlot(YearFamily family, int slot, int year) override { boundSlots[{family, slot}] = year; }
    void bindPupilDataComponent(std::string_view component, int year) override {
        components[std::string(component)] = year;
    }
    // Gives 0 for a slot that was never bound, which cannot be mistaken for one of the years used
    // in these tests.
    int slotYear(YearFamily family, int slot) const {
        const auto it = boundSlots.find({family, slot});
        return it == boundSlots.end() ? 0 : it->second;
    }
    std::map<std::pair<YearFamily, int>, int> boundSlots;
    std::map<std::string, int> components;
};

// Writes each call down as text in the order it arrives, so one comparison of the list checks the
// calls, their arguments and their sequence.
class RecordingView : public YearView {
public:
    void setYearBanners(bool visible, const std::string &text) override {
        calls.push_back(std::string(visible ? "show" : "hide") + " banners: " + text);
    }
    void LoadSchoolGroupLists(bool keyStages, bool ncYears, bool classes) override {
        // The flags are written as digits without separators: all three true gives "111".
        calls.push_back("LoadSchoolGroupLists " + std::to_string(keyStages) + std::to_string(ncYears) +
                        std::to_string(classes));
    }
    void UpdateApplicationTitle() override { calls.push_back("UpdateApplicationTitle"); }
    void recreateProgressGraphOptions() override { calls.push_back("recreateProgressGraphOptions"); }
    std::vector<std::string> calls;
};

class EffectiveYear : public testing::Test {
protected:
    // Clears the recorded view calls so that they belong to this run alone. The binder is not
    // cleared: its slots build up over several runs, and a test that wants a clean start must
    // empty boundSlots itself.
    void run(int effective, int system, const std::string &lowHistory) {
        years.EffectiveYear = effective;
        years.SystemYear = system;
        view.calls.clear();
        SetEffectiveYear(years, lists, lowHistory, binder, &view);
    }

    YearGlobals years;
    YearLookupLists lists;
    RecordingBinder binder;
    RecordingView view;
};

// The slot tests loop over this list, so a year family that is missing from it goes unchecked.
constexpr YearFamily kFamilies[] = {YearFamily::PupilYears, YearFamily::ReturnYears, YearFamily::History,
                                    YearFamily::NeedsHistory};

// The depth is E - 2000 but at most 16: 2011 gives 11 and lowest year 2000, while 2020 gives 16
// and lowest year 2004. The history count is E minus the low history year within the same limit,
// so 2020 with low year 2000 gives 16, not 20. A low year after E, or an empty one, gives 0.
TEST_F(EffectiveYear, DepthOfTheYearsAndTheSlotsBound) {
    const struct {
        int e;
        const char *lowHistory;
        int yearsSince2000, lowestYear, historyYearCount;
    } cases[] = {
        {2011, "2005", 11, 2000, 6}, {2020, "2000", 16, 2004, 16}, {2016, "2016", 16, 2000, 0},
        {2015, "2015", 15, 2000, 0}, {2011, "2012", 11, 2000, 0},  // a low history year after E
        {2011, "", 11, 2000, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.e) + " low " + c.lowHistory);
        // Without this, slots bound for a deeper year such as 2020 would still be there for the
        // next case and fail the check that slots past the last one are unbound.
        binder.boundSlots.clear();
        run(c.e, c.e, c.lowHistory);
        EXPECT_EQ(years.YearsSince2000, c.yearsSince2000);
        EXPECT_EQ(years.LowestYear, c.lowestYear);
        EXPECT_EQ(years.HistoryYearCount, c.historyYearCount);
        // The list holds the effective year itself as well as the history years, so six history
        // years make seven entries.
        EXPECT_EQ(years.AcademicYearList.size(), static_cast<std::size_t>(c.historyYearCount + 1));
        // For 2020 this is 2020 - 2004 = 16, for 2011 it is 2011 - 2000 = 11. Slots above it must
        // have neither a bound year nor a text.
        const int lastSlot = c.e - c.lowestYear;
        for (YearFamily family : kFamilies)
            for (int n = 0; n < kSlotCount; ++n)
                EXPECT_EQ(binder.slotYear(family, n), n <= lastSlot ? c.e - n : 0)
                    << "family " << static_cast<int>(family) << " slot " << n;
        for (int n = 0; n < kSlotCount; ++n)
            EXPECT_EQ(years.slotYearText(n), n <= lastSlot ? std::to_string(c.e - n) : "");
    }
}

// The first run binds slots 0 to 16 to 2020 down to 2004. The second binds only slots 0 to 11, to
// 2011 down to 2000, so slots 12 to 16 keep 2008 to 2004. The year texts behave differently: those
// above the last slot become empty.
TEST_F(EffectiveYear, SlotsAboveTheLowestYearKeepTheirFiles) {
    run(2020, 2020, "2015");
    run(2011, 2020, "2005");
    for (YearFamily family : kFamilies) {
        for (int n = 0; n <= 11; ++n) EXPECT_EQ(binder.slotYear(family, n), 2011 - n);
        for (int n = 12; n <= 16; ++n) EXPECT_EQ(binder.slotYear(family, n), 2020 - n);
    }
    EXPECT_EQ(years.slotYearText(11), "2000");
    EXPECT_EQ(years.slotYearText(12), "");
}

TEST_F(EffectiveYear, YearTextsOf2011) {
    // The captions start with the years of another effective year, 2011/2012, to show that the
    // year inside the text is replaced by 2010/2011 and that a caption without a year stays as it
    // is.
    lists.PupilFilterCaptions = {"All pupils", "Pupils eligible in 2011/2012 for"};
    lists.PupilFilterCaptionsShort = {"All pupils", "Pupils eligible in 2011/2012 for"};
    run(2011, 2011, "2009");
    EXPECT_EQ(years.EffectiveYear, 2011);
    EXPECT_EQ(years.yearText(), "2011");
    EXPECT_EQ(years.yearText(2), "2013");
    EXPECT_EQ(years.yearText(1), "2012");
    EXPECT_EQ(years.yearText(-1), "2010");
    EXPECT_EQ(years.yearText(-2), "2009");
    EXPECT_EQ(years.yearText(-5), "2006");
    EXPECT_EQ(years.academicYearText(), "2010/2011");
    EXPECT_EQ(years.academicYearLabel(0), "10/11");
    // Eleven years back from 2011 is 2000, whose academic year began in 1999. Both halves keep two
    // digits across the turn of the century.
    EXPECT_EQ(years.academicYearLabel(11), "99/00");
    // A low history year of 2009 gives two history years, hence three entries, newest first.
    EXPECT_EQ(years.AcademicYearList, (std::vector<std::string>{"2010/2011", "2009/2010", "2008/2009"}));
    EXPECT_EQ(years.AcademicYearStart, dbf::Date::fromYmd(2010, 9, 1));
    EXPECT_EQ(years.productYearTitle(), "TARLO 2011");
    // Report pages are headed with the system title, not the product title of the window caption.
    EXPECT_EQ(years.fullSystemTitle(), "Tarlo 2011");
    // Comparing the whole map also proves that no other component was bound. The leavers table is
    // bound one year behind the other two.
    EXPECT_EQ(binder.components,
              (std::map<std::string, int>{{"taMinus0Edit", 2011}, {"taLookupLists", 2011}, {"taMinus1Leavers", 2010}}));
    EXPECT_EQ(lists.PupilFilterCaptions.back(), "Pupils eligible in 2010/2011 for");
    EXPECT_EQ(lists.PupilFilterCaptionsShort.back(), "Pupils eligible in 2010/2011 for");
    EXPECT_EQ(lists.PupilFilterCaptions.front(), "All pupils");
}

// The cases lie on both sides of each change: premium types begin in 2011, the fourth is added in
// 2014, and the need codes switch in 2015. The year 2014 therefore has four premium types but
// still the earlier need codes.
TEST_F(EffectiveYear, PupilPremiumAndNeedCodesByYear) {
    const struct {
        int e;
        std::size_t premiumTypes;
        const char *filter, *filterText;
        // Points at the expected list itself, so the codes are compared one by one and not just by
        // their number.
        const std::vector<std::string> *needCodes;
    } cases[] = {
        {2010, 0, "", "", &NeedCodesTo2014},
        {2011, 3, "PUPPREM1.or.PUPPREM2.or.PUPPREM3", "PUPPREM1 or PUPPREM2 or PUPPREM3", &NeedCodesTo2014},
        {2013, 3, "PUPPREM1.or.PUPPREM2.or.PUPPREM3", "PUPPREM1 or PUPPREM2 or PUPPREM3", &NeedCodesTo2014},
        {2014, 4, "PUPPREM1.or.PUPPREM2.or.PUPPREM3.or.PUPPREM4", "PUPPREM1 or PUPPREM2 or PUPPREM3 or PUPPREM4",
         &NeedCodesTo2014},
        {2015, 4, "PUPPREM1.or.PUPPREM2.or.PUPPREM3.or.PUPPREM4", "PUPPREM1 or PUPPREM2 or PUPPREM3 or PUPPREM4",
         &NeedCodesFrom2015},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.e);
        run(c.e, c.e, std::to_string(c.e));
        EXPECT_EQ(lists.PupilPremiumTypes.size(), c.premiumTypes);
        EXPECT_EQ(lists.PupilPremiumFilter, c.filter);
        EXPECT_EQ(lists.PupilPremiumFilterText, c.filterText);
        EXPECT_EQ(lists.NeedCodes, *c.needCodes);
    }
    EXPECT_EQ(NeedCodesTo2014.size(), 12u);
    EXPECT_EQ(NeedCodesFrom2015.size(), 13u);
    EXPECT_EQ(PupilPremiumTypes4.back(), "Adopted from care premium");
}

TEST_F(EffectiveYear, MainWindowShowsTheBannerOnlyForAnEarlierYear) {
    run(2011, 2012, "2005");
    EXPECT_TRUE(years.RunningAsEarlierYear);
    // The order matters here as well as the calls: banners first, then the group lists, the title
    // and the graph options.
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"show banners: Currently running as TARLO 2011", "LoadSchoolGroupLists 111",
                                        "UpdateApplicationTitle", "recreateProgressGraphOptions"}));
    // For the current year the banner is hidden, yet its text is still updated.
    run(2012, 2012, "2005");
    EXPECT_FALSE(years.RunningAsEarlierYear);
    EXPECT_EQ(view.calls.front(), "hide banners: Currently running as TARLO 2012");
}

TEST_F(EffectiveYear, RunsWithoutAMainWindow) {
    years.EffectiveYear = years.SystemYear = 2011;
    // The view may be null: the globals are derived all the same and the calls to the window are
    // left out.
    SetEffectiveYear(years, lists, "2009", binder, nullptr);
    EXPECT_EQ(years.productYearTitle(), "TARLO 2011");
    // A year must have four digits. Zero, a three-digit and a five-digit number are each refused
    // with an exception.
    for (int notAYear : {0, 211, 20111}) {
        years.EffectiveYear = notAYear;
        EXPECT_THROW(SetEffectiveYear(years, lists, "2009", binder, nullptr), std::invalid_argument) << notAYear;
    }
}

}  // namespace
}  // namespace tarlo::core
