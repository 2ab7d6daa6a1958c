/*
 * Holds the state behind the two graph option dialogs and decides which choices are acceptable.
 * The progress options build colours and titles by year position once, on construction, and copy
 * them into the rows when the defaults are set. Axis scale and display range are also written
 * through to the shared settings object, which must outlive the options. Confirmation counts the
 * ticked rows and tells the user why a choice is refused. The results options keep references to
 * the years and targets, so their caption and enabled state follow later changes to either.
 */
#include "graphs/kinds/GraphOptions.h"

#include <cstdlib>

#include "core/GlobalVariables.h"
#include "core/ui/UserInterface.h"

namespace tarlo::graphs {

namespace {

// Design colours of the colour boxes pbMinus1 .. pbMinus16.
constexpr Rgb kMinusColours[17] = {0,
                                   colours::Aqua,
                                   colours::Red,
                                   colours::Lime,
                                   colours::Fuchsia,
                                   colours::Grey,
                                   colours::Teal,
                                   colours::Purple,
                                   colours::Olive,
                                   colours::Green,
                                   colours::Maroon,
                                   colours::Maroon,
                                   colours::Maroon,
                                   colours::Maroon,
                                   colours::Maroon,
                                   colours::Maroon,
                                   colours::Maroon};
constexpr Rgb kThisYearColour = colours::Navy, kPlus1Colour = 0xECB50D, kPlus2Colour = colours::MoneyGreen;

// Adding 100 before the second remainder keeps the result in 0..99 even for a negative year. An
// end year of 2000 gives "99/00" as the academic year.
std::string twoDigits(int year) {
    const int y = ((year % 100) + 100) % 100;
    return (y < 10 ? "0" : "") + std::to_string(y);
}

// The academic year ending in `endYear`, "14/15".
std::string academicYear(int endYear) { return twoDigits(endYear - 1) + "/" + twoDigits(endYear); }

}  // namespace

// The order matters: the position arrays and history_ must be filled before
// SetDefaultGraphSettings, which reads both.
ProgressGraphOptions::ProgressGraphOptions(const core::YearGlobals &years, const core::TargetFlags &targets,
                                           GraphSettings &settings)
    : settings_(settings) {
    const int current = years.EffectiveYear;
    const int history = years.HistoryYearCount;
    ProgressYearColours[0] = kPlus2Colour;
    ProgressYearColours[1] = kPlus1Colour;
    ProgressYearColours[2] = kThisYearColour;
    ProgressYearTitles[0] = "Summer " + years.yearText(1) + " (Target)";
    ProgressYearTitles[1] = "Summer " + years.yearText() + " (Target)";
    // This year counts as a current result only while the effective year is the system year;
    // otherwise it is titled like the past summers.
    ProgressYearTitles[2] = years.EffectiveYear != years.SystemYear ? "Summer " + years.yearText() : "Current result";
    for (int n = 1; n <= 16; ++n) {
        ProgressYearColours[static_cast<std::size_t>(2 + n)] = kMinusColours[n];
        ProgressYearTitles[static_cast<std::size_t>(2 + n)] = "Summer " + std::to_string(current - n);
    }

    // Goes through the setter so that the shared ScaledAxes is reset to true along with the
    // member.
    setScaled(true);
    progressEnabled = history > 0 || targets.CurrentTargetsOn || targets.YearAheadTargetsOn;
    progressChecked = progressEnabled;
    customGraph = false;

    for (int n = 1; n <= 16; ++n) {
        ProgressYearRow &row = minus[static_cast<std::size_t>(n)];
        // Both limits apply: with a history of 5 and 3 years since 2000, only rows 1 to 3 are
        // visible.
        row.visible = n <= history && n <= years.YearsSince2000;
        row.label = academicYear(current - n);
    }
    thisYear.visible = true;
    thisYear.label = academicYear(current);
    plus1.visible = targets.CurrentTargetsOn;
    // The current target belongs to the same academic year as this year's results, hence the
    // shared label.
    plus1.label = thisYear.label;
    plus2.visible = targets.YearAheadTargetsOn;
    plus2.label = academicYear(current + 1);
    history_ = history;
    SetDefaultGraphSettings();
}

// Restores ticks, colours and titles but leaves visibility and labels alone. With a history of 2,
// this year and rows 1 and 2 are ticked; with 10, this year and rows 1 to 4, five in all. Targets
// start unticked.
void ProgressGraphOptions::SetDefaultGraphSettings() {
    for (int n = 1; n <= 16; ++n) {
        ProgressYearRow &row = minus[static_cast<std::size_t>(n)];
        row.active = n <= history_ && n <= 4;
        row.colour = ProgressYearColours[static_cast<std::size_t>(2 + n)];
        row.title = ProgressYearTitles[static_cast<std::size_t>(2 + n)];
    }
    thisYear.active = true;
    thisYear.colour = ProgressYearColours[2];
    thisYear.title = ProgressYearTitles[2];
    plus1.active = false;
    plus1.colour = ProgressYearColours[1];
    plus1.title = ProgressYearTitles[1];
    plus2.active = false;
    plus2.colour = ProgressYearColours[0];
    plus2.title = ProgressYearTitles[0];
}

void ProgressGraphOptions::setScaled(bool on) {
    scaled = on;
    settings_.ScaledAxes = on;
}

// One index drives both ranges, so aspect and subject graphs cannot differ through this setter.
void ProgressGraphOptions::setDisplayIndex(int index) {
    displayIndex = index;
    settings_.AspectGraphRange = index;
    settings_.SubjectGraphRange = index;
}

// Outside a report every flag stays false, which leaves OK alone; the display box needs both
// caller flags.
ProgressGraphOptions::Shown ProgressGraphOptions::shown() const {
    Shown s;
    if (ProgressDialogForReport) {
        s.displayBox = ProgressDialogShowsDisplay;
        s.scaleBox = true;
        s.graphAndBack = true;
    }
    return s;
}

int ProgressGraphOptions::tickedCount() const {
    int n = 0;
    for (int y = 1; y <= 16; ++y) n += minus[static_cast<std::size_t>(y)].active ? 1 : 0;
    return n + (thisYear.active ? 1 : 0) + (plus1.active ? 1 : 0) + (plus2.active ? 1 : 0);
}

bool ProgressGraphOptions::confirm(ui::UserInterface &ui) const {
    const int ticked = tickedCount();
    if (ticked == 0) {
        ui.inform(ui::MessageKind::Error, kNoYearSelectedMessage);
        return false;
    }
    // A current target ticked together with this year allows one more tick in a custom graph. This
    // year, its target and four past years make 6 and pass; a fifth past year makes 7 and is
    // refused. Without that pair, 6 is already too many.
    const bool targetOverThisYear = thisYear.active && plus1.active;
    if (customGraph && targetOverThisYear && ticked > 6) {
        ui.inform(ui::MessageKind::Error, kTooManyYearsMessage);
        return false;
    }
    if (ticked < 6 || targetOverThisYear) return true;
    ui.inform(ui::MessageKind::Error, kTooManyYearsMessage);
    return false;
}

ResultsGraphOptions::ResultsGraphOptions(const core::YearGlobals &years, const core::TargetFlags &targets)
    : years_(years), targets_(targets) {}

std::string ResultsGraphOptions::showTargetsCaption() const {
    const bool current = targets_.CurrentTargetsOn, ahead = targets_.YearAheadTargetsOn;
    if (current && !ahead) return "Display current targets for " + years_.yearText();
    if (ahead && !current) return "Display current targets for " + years_.yearText(1);
    // Also the text when neither target is on, in which case showTargetsEnabled returns false.
    return "Display current targets for " + years_.yearText() + " and " + years_.yearText(1);
}

bool ResultsGraphOptions::showTargetsEnabled() const {
    return (targets_.CurrentTargetsOn || targets_.YearAheadTargetsOn) && kind != Kind::Comparison;
}

}  // namespace tarlo::graphs
