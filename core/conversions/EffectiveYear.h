#pragma once
// The effective year E (the calendar year in which the academic year ends) and everything
// derived from it: the year globals, the binding of year slot n of the per-year tables to the
// files of year E-n, the pupil-premium and need-code lists of the year, and what the main window
// shows of it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GlobalVariables.h"

namespace tarlo::core {

// The year-dependent lookup lists (fixed captions and codes chosen by year).
struct YearLookupLists {
    std::vector<std::string> PupilPremiumTypes;  // captions of the year's premium kinds; none before 2011
    // The premium fields in use as an xBase filter ("PUPPREM1.or.PUPPREM2.or.PUPPREM3") and as
    // the grouping text ("PUPPREM1 or PUPPREM2 or PUPPREM3"), which the analyses know as
    // PupilPremiumAnyFilter and PremiumGroupExpression.
    std::string PupilPremiumFilter;
    std::string PupilPremiumFilterText;
    std::vector<std::string> NeedCodes;  // the School Census need codes of the year
    // Built with the other lookup lists; their last entry names the year's premium eligibility.
    std::vector<std::string> PupilFilterCaptions;
    std::vector<std::string> PupilFilterCaptionsShort;
};

extern const std::vector<std::string> PupilPremiumTypes3;
extern const std::vector<std::string> PupilPremiumTypes4;
extern const std::vector<std::string> NeedCodesTo2014;
extern const std::vector<std::string> NeedCodesFrom2015;

// The per-year component families: slot n of each is bound to the year E-n.
enum class YearFamily {
    PupilYears,    // TdmPupilData taMinus<n>: <year>.dbf
    ReturnYears,   // TdmSchoolDataReturns taMinus<n>: <year>.dbf
    History,       // TdmAudit taHistoryMinus<n>: History_<year>.dbf
    NeedsHistory,  // TdmAudit taTarloNeedsHistoryMinus<n>: NeedsHistory_<year>.dbf
};

// Points table components at a year's files. Called only while the tables are closed.
class YearTableBinder {
public:
    virtual ~YearTableBinder() = default;
    virtual void bindSlot(YearFamily family, int slot, int year) = 0;
    // A single component of TdmPupilData (taMinus0Edit, taLookupLists, taMinus1Leavers).
    virtual void bindPupilDataComponent(std::string_view component, int year) = 0;
};

// What the main window shows of the effective year; it implements this, tests record it.
class YearView {
public:
    virtual ~YearView() = default;
    // lblYearBannerTop and lblYearBannerBottom: both get the text, and show only when running as
    // an earlier year.
    virtual void setYearBanners(bool visible, const std::string &text) = 0;
    // Refills the school's key stage, NC year and class lists.
    virtual void LoadSchoolGroupLists(bool keyStages, bool ncYears, bool classes) = 0;
    // The application and main-window titles from ProductYearTitle.
    virtual void UpdateApplicationTitle() = 0;
    // When the progress graphs' options dialog exists it is released and made anew for the year.
    virtual void recreateProgressGraphOptions() = 0;
};

// "Currently running as TARLO " + E.
std::string yearBannerText(int effectiveYear);

// A four-digit year.
bool isYearNumber(int year);
// The four-digit year a stored text holds (spaces around it allowed); none for anything else.
std::optional<int> yearNumberOf(std::string_view text);

// The oldest academic year the program works with when running as `effectiveYear`: sixteen
// years back, never before 2000.
int lowestYearOf(int effectiveYear);

// Derives every year global from years.EffectiveYear, years.SystemYear and `lowHistoryYear`
// (SiteSettings.LOWHISTYR), binds slots 0 .. E-LowestYear of the four families (the slots above
// keep their files) and the current-year components, chooses the year's lookup lists and tells
// the view (none in programs without a main window). A LOWHISTYR after E, or unreadable, gives
// HistoryYearCount 0. An effective year that is not a four-digit year throws std::invalid_argument.
void SetEffectiveYear(YearGlobals &years, YearLookupLists &lists, std::string_view lowHistoryYear,
                      YearTableBinder &binder, YearView *view);

}  // namespace tarlo::core
