/*
 * Takes the effective year E already stored in the year globals and rebuilds what depends on it.
 * SetEffectiveYear rejects a bad year before it changes anything, then sets the globals and binds
 * the year tables through the binder. With the tables bound it asks the view to reload its lists,
 * and last it chooses the premium and need-code lists. The view may be null, in which case just
 * the calls to it are skipped.
 */
#include "core/conversions/EffectiveYear.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace tarlo::core {

const std::vector<std::string> PupilPremiumTypes3 = {"Deprivation premium", "Service child premium",
                                                     "Looked after premium"};
const std::vector<std::string> PupilPremiumTypes4 = {"Deprivation premium", "Service child premium",
                                                     "Looked after premium", "Adopted from care premium"};
const std::vector<std::string> NeedCodesTo2014 = {"PMLD", "SLD", "MLD", "ASD",  "BESD", "HI",
                                                  "MSI",  "OTH", "PD",  "SLCN", "SPLD", "VI"};
const std::vector<std::string> NeedCodesFrom2015 = {"PMLD", "SLD",  "MLD",  "ASD",  "HI", "MSI", "OTH",
                                                    "PD",   "SEMH", "SLCN", "SPLD", "VI", "NSA"};

namespace {

std::optional<int> yearOf(std::string_view text) {
    int year = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), year);
    // from_chars stops at the first character that does not fit, so the check on the end pointer
    // is what turns "2015a" down. An empty text already fails through the error code.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return year;
}

}  // namespace

// The branches meet at 2016, which gives 2000; 2024 gives 2008.
int lowestYearOf(int effectiveYear) { return effectiveYear >= 2016 ? effectiveYear - 16 : 2000; }

std::string yearBannerText(int effectiveYear) { return "Currently running as TARLO " + std::to_string(effectiveYear); }

bool isYearNumber(int year) { return year >= 1000 && year <= 9999; }

std::optional<int> yearNumberOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    const auto year = yearOf(text);
    // Digits alone are not enough: "0999" parses as 999 and fails the range check.
    if (!year || !isYearNumber(*year)) return std::nullopt;
    return year;
}

void SetEffectiveYear(YearGlobals &years, YearLookupLists &lists, std::string_view lowHistoryYear,
                      YearTableBinder &binder, YearView *view) {
    const int e = years.EffectiveYear;
    if (!isYearNumber(e))
        throw std::invalid_argument("The effective year '" + std::to_string(e) + "' is not a year");
    const std::string eText = years.yearText();

    years.YearsSince2000 = std::min(16, e - 2000);
    // An unreadable text falls back to E, which makes the difference 0; a year after E makes it
    // negative, and the clamp below lifts it to 0. E 2020 with 2014 gives 6.
    const int historyYears = e - yearOf(lowHistoryYear).value_or(e);
    years.HistoryYearCount = std::clamp(historyYears, 0, 16);
    years.LowestYear = lowestYearOf(e);

    years.RunningAsEarlierYear = years.EffectiveYear != years.SystemYear;
    if (view) view->setYearBanners(years.RunningAsEarlierYear, yearBannerText(e));

    // For E 2010 the lowest year is 2000, so binding ends at slot 10. The cap keeps n below
    // kSlotCount.
    const int lastSlot = std::min(e - years.LowestYear, kSlotCount - 1);
    for (int n = 0; n <= lastSlot; ++n) {
        const int year = e - n;
        for (YearFamily family :
             {YearFamily::PupilYears, YearFamily::ReturnYears, YearFamily::History, YearFamily::NeedsHistory})
            binder.bindSlot(family, n, year);
    }
    binder.bindPupilDataComponent("taMinus0Edit", e);
    binder.bindPupilDataComponent("taLookupLists", e);
    binder.bindPupilDataComponent("taMinus1Leavers", e - 1);

    if (view) view->LoadSchoolGroupLists(true, true, true);

    years.AcademicYearList.clear();
    years.AcademicYearList.push_back(std::to_string(e - 1) + "/" + eText);
    // The current year is already in the list, so this goes on from the year before it. E 2020
    // with a count of 2 gives 2019/2020, 2018/2019, 2017/2018: one entry more than
    // HistoryYearCount.
    for (int k = 0; k < years.HistoryYearCount; ++k)
        years.AcademicYearList.push_back(std::to_string(e - k - 2) + "/" + std::to_string(e - k - 1));
    years.AcademicYearStart = dbf::Date::fromYmd(e - 1, 9, 1);

    if (view) {
        view->UpdateApplicationTitle();
        view->recreateProgressGraphOptions();
    }

    if (e < 2011)
        lists.PupilPremiumTypes.clear();
    else if (e <= 2013)
        lists.PupilPremiumTypes = PupilPremiumTypes3;
    else
        lists.PupilPremiumTypes = PupilPremiumTypes4;
    lists.PupilPremiumFilter.clear();
    lists.PupilPremiumFilterText.clear();
    if (!lists.PupilPremiumTypes.empty()) {
        lists.PupilPremiumFilter = lists.PupilPremiumFilterText = "PUPPREM1";
        // PUPPREM1 is already in both texts, so the numbering goes on from 2. With no premium
        // types both texts stay empty.
        for (std::size_t j = 2; j <= lists.PupilPremiumTypes.size(); ++j) {
            lists.PupilPremiumFilter += ".or.PUPPREM" + std::to_string(j);
            lists.PupilPremiumFilterText += " or PUPPREM" + std::to_string(j);
        }
    }

    const std::string eligibility = "Pupils eligible in " + std::to_string(e - 1) + "/" + eText + " for";
    // The last caption is replaced, not appended, so repeated calls leave the list's length alone.
    // An empty list is skipped because back() on it is undefined.
    for (auto *captions : {&lists.PupilFilterCaptions, &lists.PupilFilterCaptionsShort})
        if (!captions->empty()) captions->back() = eligibility;

    lists.NeedCodes = e <= 2014 ? NeedCodesTo2014 : NeedCodesFrom2015;
}

}  // namespace tarlo::core
