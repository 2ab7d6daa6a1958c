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
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return year;
}

// Characters 3 and 4 of a four-digit year: "11" for 2011.
std::string shortYear(int year) { return std::to_string(year).substr(2, 2); }

}  // namespace

int lowestYearOf(int effectiveYear) { return effectiveYear >= 2016 ? effectiveYear - 16 : 2000; }

std::string yearBannerText(std::string_view effectiveYear) {
    return "Currently running as TARLO " + std::string(effectiveYear);
}

void SetEffectiveYear(YearGlobals &years, YearLookupLists &lists, std::string_view lowHistoryYear,
                      YearTableBinder &binder, YearView *view) {
    const auto effective = yearOf(years.EffectiveYear);
    if (!effective) throw std::invalid_argument("The effective year '" + years.EffectiveYear + "' is not a year");
    const int e = *effective;
    const std::string eText = std::to_string(e);

    years.YearsSince2000 = std::min(16, e - 2000);
    const int historyYears = e - yearOf(lowHistoryYear).value_or(e);
    years.HistoryYearCount = std::clamp(historyYears, 0, 16);
    years.LowestYear = lowestYearOf(e);

    years.YearPlus2 = std::to_string(e + 2);
    years.NextYear = std::to_string(e + 1);
    years.CurrentYear = eText;
    years.FullSystemTitle = "Tarlo " + eText;
    years.CurrentYearNum = e;
    years.PreviousYear = std::to_string(e - 1);
    years.YearMinus2Text = std::to_string(e - 2);
    years.YearMinus3Text = std::to_string(e - 3);
    years.YearMinus4Text = std::to_string(e - 4);
    years.YearMinus5Text = std::to_string(e - 5);
    years.ShortYearPlus2Text = shortYear(e + 2);
    years.ShortYearPlus1Text = shortYear(e + 1);
    years.ShortCurrentYearText = shortYear(e);

    years.RunningAsEarlierYear = years.EffectiveYear != years.SystemYear;
    if (view) view->setYearBanners(years.RunningAsEarlierYear, yearBannerText(eText));

    years.YearsBack.fill({});
    years.ShortYearTexts.fill({});
    years.SlotSuffixes.fill({});
    years.AcademicYearLabels.fill({});
    const int lastSlot = std::min(e - years.LowestYear, kSlotCount - 1);
    for (int n = 0; n <= lastSlot; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const int year = e - n;
        years.YearsBack[i] = std::to_string(year);
        years.ShortYearTexts[i] = shortYear(year);
        years.SlotSuffixes[i] = "Minus" + std::to_string(n);
        years.AcademicYearLabels[i] = shortYear(year - 1) + "/" + shortYear(year);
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
    for (int k = 0; k < years.HistoryYearCount; ++k)
        years.AcademicYearList.push_back(std::to_string(e - k - 2) + "/" + std::to_string(e - k - 1));
    years.AcademicYearStart = dbf::Date::fromYmd(e - 1, 9, 1);

    years.ProductYearTitle = "TARLO " + eText;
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
        for (std::size_t j = 2; j <= lists.PupilPremiumTypes.size(); ++j) {
            lists.PupilPremiumFilter += ".or.PUPPREM" + std::to_string(j);
            lists.PupilPremiumFilterText += " or PUPPREM" + std::to_string(j);
        }
    }

    const std::string eligibility = "Pupils eligible in " + std::to_string(e - 1) + "/" + eText + " for";
    for (auto *captions : {&lists.PupilFilterCaptions, &lists.PupilFilterCaptionsShort})
        if (!captions->empty()) captions->back() = eligibility;

    lists.NeedCodes = e <= 2014 ? NeedCodesTo2014 : NeedCodesFrom2015;
}

}  // namespace tarlo::core
