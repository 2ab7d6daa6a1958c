/*
 * Takes the user's choice of academic years from a first tick list to a second one, which warns
 * about years already imported, and on to a final yes or no. Both lists number the years backwards
 * from the effective year and share one ImportRun: the first dialog writes its
 * YearsSelectedForImport array, and the second reads and edits it. In either class FormShow has to
 * run before the other handlers, because it builds the items they work on. The second FormShow
 * also needs the choice and the YearsImported flags to be in the run already.
 */
#include "import/assessment/YearSelection.h"

#include <cmath>
#include <cstdio>

#include "core/GlobalVariables.h"
#include "core/base/Dates.h"
#include "core/base/DayNumber.h"
#include "core/base/Format.h"
#include "core/ui/UserInterface.h"
#include "reports/defs/TfmMemoReport.h"

namespace tarlo::imports::assessment {

using ui::Button;
using ui::MessageKind;

namespace {

constexpr const char *kBreak = "\r";

}  // namespace

// With LowestYear 2006 and EffectiveYear 2010 this gives 5, so the indexes run from 0 to 4. A
// longer span is cut to kSlotCount, which drops the oldest years. An effective year of 0, or one
// below the lowest year, gives 0, and the loops over years then do nothing.
int yearIndexCount(const core::YearGlobals &years) {
    const int effective = years.EffectiveYear;
    if (effective == 0 || years.LowestYear > effective) return 0;
    return std::min(effective - years.LowestYear + 1, core::kSlotCount);
}

// With EffectiveYear 2010, index 0 gives "2009/2010" and index 3 gives "2006/2007". Four-digit
// years make the label nine characters long, a length the overwrite dialog relies on when it cuts
// item texts apart.
std::string academicYearLabel(const core::YearGlobals &years, int index) {
    if (index < 0 || index >= yearIndexCount(years)) return {};
    const int year = years.EffectiveYear - index;
    return std::to_string(year - 1) + "/" + std::to_string(year);
}

// ---- TfmSelectYears ------------------------------------------------------------------------

SelectYears::SelectYears(const core::YearGlobals &years, core::ImportRun &run, std::string sourceName)
    : years_(years), run_(run), source_(std::move(sourceName)) {}

// Of the run, only the any-year flag is reset here. The per-year array keeps its contents until
// btNextClick rewrites it from the ticks.
void SelectYears::FormShow() {
    items_.clear();
    run_.AnyYearSelectedForImport = false;
    for (int i = 0; i < yearIndexCount(years_); ++i) items_.push_back({academicYearLabel(years_, i), false, i});
}

void SelectYears::selectAll(bool checked) {
    for (YearItem &item : items_) item.checked = checked;
}

void SelectYears::setChecked(std::size_t item, bool checked) {
    if (item < items_.size()) items_[item].checked = checked;
}

std::string SelectYears::noYearText() const {
    return "To import data from " + source_ + ", you must select at least one year to be imported. " + kBreak +
           "To try again click on \"Retry\", or \"Cancel\" to exit without importing.";
}

// True comes back both for a real choice and for Cancel in the question box, so the caller must
// read AnyYearSelectedForImport to tell them apart. Retry gives false and leaves the ticks as they
// are.
bool SelectYears::btNextClick(ui::UserInterface &ui) {
    // The loop writes only slots that have an item, so without this reset an older choice could
    // survive in the others.
    run_.YearsSelectedForImport = {};
    run_.AnyYearSelectedForImport = false;
    for (const YearItem &item : items_) {
        run_.YearsSelectedForImport[static_cast<std::size_t>(item.index)] = item.checked;
        run_.AnyYearSelectedForImport = run_.AnyYearSelectedForImport || item.checked;
    }
    if (run_.AnyYearSelectedForImport) return true;
    return ui.ask(MessageKind::Warning, noYearText(), Button::Cancel | Button::Retry) == Button::Cancel;
}

// Asks the question whatever is ticked. Cancel clears the any-year flag but leaves the per-year
// array alone, so the flag is what marks the import as given up.
bool SelectYears::btCancelClick(ui::UserInterface &ui) {
    if (ui.ask(MessageKind::Error, noYearText(), Button::Cancel | Button::Retry) != Button::Cancel) return false;
    run_.AnyYearSelectedForImport = false;
    return true;
}

// ---- TfmModifySelectYears ------------------------------------------------------------------

ModifySelectYears::ModifySelectYears(const core::YearGlobals &years, core::ImportRun &run,
                                     core::TLogImportRecord record, OverwriteLookups lookups)
    : years_(years), run_(run), record_(std::move(record)), lookups_(std::move(lookups)) {}

std::string ModifySelectYears::timeText(double dayNumber) const {
    return dayNumber > 0 ? core::dayNumberText(dayNumber) : std::string();
}

// When several flags are set, only the first in this order is reported: same file, then same
// timestamp, then a later file. The last two texts do not test YearsImportedOlderFile; they rely
// on FormShow having let through only years with at least one of the three flags.
std::string ModifySelectYears::reasonOf(int index, const core::PreviousImport &p) const {
    const auto i = static_cast<std::size_t>(index);
    if (run_.YearsImportedSameFile[i]) return "Exactly the same import file has already been imported";
    if (run_.YearsImportedSameStamp[i])
        return "A possible copy of the import file with same timestamp (but different name) has already been imported";
    std::string name = record_.FileName;
    // Either kind of slash ends the folder part, so "in/2010/res.csv" is compared as "res.csv".
    // The logged name is compared as it stands, case included.
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    if (p.found && p.previous.FileName == name) return "A file with later timestamp (but same name) has already been imported";
    return "A file with later timestamp has already been imported";
}

void ModifySelectYears::FormShow() {
    items_.clear();
    memo_.clear();
    run_.AnyYearSelectedForImport = false;
    // The blanks at both ends let the phrase be joined between words as it is. An unknown data
    // type leaves one blank, which still keeps the words apart.
    kind_ = record_.DataType == "RES"  ? " assessment results "
            : record_.DataType == "T1" ? " current-year targets "
            : record_.DataType == "T2" ? " year-ahead targets "
                                       : " ";
    printCaption_ = "Print details of" + kind_ + "already imported";
    for (int index = 0; index < yearIndexCount(years_); ++index) {
        const auto i = static_cast<std::size_t>(index);
        // A year is listed only if it was chosen and a flag marks an earlier import. Chosen years
        // without a conflict get no item but stay selected in the run.
        if (!run_.YearsSelectedForImport[i]) continue;
        if (!run_.YearsImportedSameFile[i] && !run_.YearsImportedSameStamp[i] && !run_.YearsImportedOlderFile[i])
            continue;
        // The year is set on a copy, so record_ stays the same for every lookup.
        core::TLogImportRecord r = record_;
        r.Year = years_.slotYearText(index);
        const core::PreviousImport p = lookups_.findPrevious ? lookups_.findPrevious(r) : core::PreviousImport{};
        const std::string reason = reasonOf(index, p);
        const std::string label = academicYearLabel(years_, index);
        items_.push_back({label + ": " + reason, true, index});
        memo_.push_back("Academic year " + label);
        memo_.push_back("Summary Reason: " + reason);
        memo_.push_back("Imported Filename: " + p.previous.FileName);
        memo_.push_back("Timestamp: " + p.previous.FileStamp);
        memo_.push_back("Last imported by: " + (lookups_.userName ? lookups_.userName(p.previous.UserId) : ""));
        memo_.push_back("Date: " + timeText(p.previous.TimeStamp));
    }
    const std::string file = std::string("File you are importing:") + kBreak + "==================" + kBreak +
                             "Filename: " + record_.FileName + kBreak + "Timestamp: " + record_.FileStamp + kBreak +
                             kBreak;
    const std::string reportFile = "using the following file:" + std::string(kBreak) + kBreak + "Filename: " +
                                   record_.FileName + kBreak + "Timestamp: " + record_.FileStamp + kBreak + kBreak;
    // The wording depends on the number of conflicts, not of chosen years: three chosen years with
    // one conflict get the single-year text.
    if (items_.size() >= 2) {
        intro_ = "Data has already been imported for" + kind_ +
                 "for one or more of the selected academic years and appears exactly the same or more recent than "
                 "the data you are currently trying to import." +
                 kBreak + kBreak +
                 "Please check that you wish to continue importing the selected years.  Uncheck those academic "
                 "years that you do not wish to overwrite with the current import." +
                 kBreak + kBreak + file;
        reportIntro_ = "You are attempting to import" + kind_ + reportFile + "This may overwrite" + kind_ +
                       "that have already been imported. Please check this report carefully before selecting the "
                       "academic years for import.";
    } else if (items_.size() == 1) {
        const std::string label = items_[0].text.substr(0, 9);
        intro_ = "Data has already been imported for" + kind_ + "for the selected the academic year " + label +
                 " and appears exactly the same or more recent than the data you are currently trying to import." +
                 kBreak + kBreak + "Please check that you wish to continue importing." +
                 "  Click on \"Cancel\" if you do not wish to overwrite with the current import." + kBreak + kBreak +
                 file;
        reportIntro_ = "You are attempting to import" + kind_ + reportFile + "This may overwrite" + kind_ +
                       "that have already been imported. Please check this report carefully before importing for "
                       "the academic year " + label + ".";
    }
    continueEnabled_ = true;
}

void ModifySelectYears::setChecked(std::size_t item, bool checked, ui::UserInterface &ui) {
    if (item >= items_.size()) return;
    items_[item].checked = checked;
    bool any = false;
    // An item for "2009/2010" yields "2010", and the slot with that year text takes its tick.
    // Going through the whole list also gives the count of ticks needed below.
    for (const YearItem &it : items_) {
        // The year from the item's text, looked up among the years the program keeps.
        const std::string year = it.text.size() >= 9 ? it.text.substr(5, 4) : std::string();
        for (int i = 0; i < yearIndexCount(years_); ++i)
            if (years_.slotYearText(i) == year)
                run_.YearsSelectedForImport[static_cast<std::size_t>(i)] = it.checked;
        any = any || it.checked;
    }
    // Chosen years without a conflict have no item, so the run's slots are examined too. If 2010
    // and 2009 were chosen and only 2009 conflicts, unticking 2009 still leaves 2010 to import:
    // Continue stays enabled and no message appears.
    for (int i = 0; i < yearIndexCount(years_); ++i) any = any || run_.YearsSelectedForImport[static_cast<std::size_t>(i)];
    run_.AnyYearSelectedForImport = any;
    continueEnabled_ = any;
    if (!any) ui.inform(MessageKind::Warning, kNoneChosen);
}

void ModifySelectYears::viewWarning(std::size_t item, ui::UserInterface &ui) const {
    if (item >= items_.size()) return;
    const YearItem &it = items_[item];
    core::TLogImportRecord r = record_;
    r.Year = years_.slotYearText(it.index);
    const core::PreviousImport p = lookups_.findPrevious ? lookups_.findPrevious(r) : core::PreviousImport{};
    ui::Message m;
    m.kind = MessageKind::Information;
    m.caption = "Academic year " + it.text.substr(0, 9);
    // The reason starts at 11, after nine label characters and the two of ": ".
    m.text = (it.text.size() > 11 ? it.text.substr(11) : std::string()) + kBreak + kBreak + "Imported Filename: " +
             p.previous.FileName + kBreak + "Timestamp: " + p.previous.FileStamp + kBreak + kBreak +
             "Last imported by: " + (lookups_.userName ? lookups_.userName(p.previous.UserId) : "") + kBreak +
             "Date: " + timeText(p.previous.TimeStamp) + kBreak;
    m.buttons = Button::Ok;
    ui.message(m);
}

// The lines are those the last FormShow gathered, so a year unticked since then still appears in
// the report.
reports::MemoReportRequest ModifySelectYears::printRequest() const {
    reports::MemoReportRequest r;
    r.title = "Report showing data already imported for" + kind_ + "against academic year";
    r.intro = reportIntro_;
    r.lines = memo_;
    return r;
}

// The list is built from the run's slots rather than the items, so it also names chosen years that
// had no conflict, latest first. Nothing in the run changes here, and answering No gives Abort.
ModifySelectYears::Result ModifySelectYears::btContinueClick(ui::UserInterface &ui) const {
    std::string list;
    for (int i = 0; i < yearIndexCount(years_); ++i)
        if (run_.YearsSelectedForImport[static_cast<std::size_t>(i)]) {
            if (!list.empty()) list += kBreak;
            list += academicYearLabel(years_, i);
        }
    const std::string text = "Data for" + kind_ + "will be imported for the following academic year(s):" + kBreak +
                             kBreak + list + kBreak + kBreak + "Are you sure you wish to proceed with import?";
    return ui.ask(MessageKind::Confirmation, text, Button::Yes | Button::No) == Button::Yes ? Result::Ok
                                                                                           : Result::Abort;
}

}  // namespace tarlo::imports::assessment
