/*
 * Runs the pop-up list of pupils behind a mark on a graph, and opens the pupil data viewer or
 * editor from it. FormShow splits the caller's lines into parallel lists, one with record numbers
 * and one with the text shown, which share their index. A click checks the selected line, moves
 * the current-year table to that pupil and passes a caption to the opener. In a list with
 * headings, viewing can narrow the table to the section of the selected line. The current-year
 * table is shared with the opened form, so its position and selection matter before and after each
 * call.
 */
#include "graphs/kinds/ChartMarksPopup.h"

#include <algorithm>
#include <charconv>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/modules/TableComponent.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/ui/UserInterface.h"

namespace tarlo::graphs {

namespace {

constexpr const char *kPmMarker = "PM:";
constexpr const char *kTarloMarker = "TARLO:";
constexpr const char *kTarloMarkerBlank = "TARLO: ";

}  // namespace

// Returns 0 for a name that is not a plain number, and the callers treat 0 as no pupil. Nine
// digits at most keeps the value within 32 bits: 999999999 fits, while ten digits might not.
std::uint32_t PupilListLine::recno() const {
    if (name.empty() || name.size() > 9) return 0;
    std::uint32_t n = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
    // The whole name must be digits: "12a" stops at the letter and gives 0, not 12.
    if (error != std::errc() || end != name.data() + name.size()) return 0;
    return n;
}

// Splits at the first equals sign, so later ones stay in the value: "15=A=B" gives "15" and "A=B".
// Without one, the whole line is the name and the value is empty.
PupilListLine splitPupilLine(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return {std::string(line), {}};
    return {std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))};
}

// Cuts one of the two marked parts out of a line for display. A line without the marker comes back
// unchanged, and hidePm is dealt with first, so hideTarlo matters only when hidePm is off.
std::string hideLinePart(std::string_view value, bool hidePm, bool hideTarlo) {
    if (hidePm) {
        const auto pm = value.find(kPmMarker);
        if (pm == std::string_view::npos) return std::string(value);
        // The four characters before the marker go with it: with "PM:" at index 20, the text is
        // kept up to index 16. A marker nearer the start than that cuts from 0, which avoids
        // wrapping below zero.
        const std::size_t from = pm >= 4 ? pm - 4 : 0;
        const auto tarlo = value.find(kTarloMarkerBlank, pm);
        std::string out(value.substr(0, from));
        // What follows the TARLO marker is kept, without the marker itself. When there is none
        // after the PM part, everything from the cut onwards is dropped.
        if (tarlo != std::string_view::npos) out += value.substr(tarlo + std::string_view(kTarloMarkerBlank).size());
        return out;
    }
    if (hideTarlo) {
        const auto tarlo = value.find(kTarloMarker);
        if (tarlo == std::string_view::npos) return std::string(value);
        std::string_view kept = value.substr(0, tarlo);
        // Drops the four characters before the marker too; the limit is needed because removing
        // more than the view holds is undefined.
        kept.remove_suffix(std::min<std::size_t>(4, kept.size()));
        return std::string(kept);
    }
    return std::string(value);
}

// The name is what stands before the first bracket: "Ann Lee (7B)" gives "Ann Lee". Text without a
// bracket gives an empty name, which menuFor takes as a line with no pupil.
std::string menuPupilName(std::string_view shown) {
    const auto bracket = shown.find('(');
    if (bracket == std::string_view::npos) return {};
    return core::trimmed(shown.substr(0, bracket));
}

// Computes size and position from measurements alone and touches no window. The height is settled
// first, because the sideways placement depends on whether the box had to move up.
PopupPlacement placeChartMarksPopup(const PopupPlacementInput &in) {
    PopupPlacement p;
    const PopupRect &area = in.workArea;
    // Ten lines of 16 give a client height of 164; with a frame of 30 the window is 194 high.
    p.clientHeight = in.lineCount * in.itemHeight + 4;
    int height = p.clientHeight + in.frameHeight;
    int top = in.top;
    int left = in.left;
    bool movedUp = false;
    if (height > area.height) {
        // Under the main window's menu and tool bars, with a scroll bar.
        height = area.height - in.menuBarHeight - in.toolBarHeight - 20;
        // Together with the reduced height this ends exactly at the bottom of the work area: with
        // 1000 available and bars of 20 and 40, the top is at 80 and the height is 920.
        top = area.top + in.menuBarHeight + in.toolBarHeight + 20;
        p.clientHeight = height - in.frameHeight;
        // The margin is 25 here instead of 8, to leave room for the scroll bar.
        p.clientWidth = in.textWidth + 25;
        p.scrolls = true;
        movedUp = true;
    } else {
        if (top + height > area.bottom()) {
            // Moves up just far enough to fit: a box 194 high at 900 in an area ending at 1000
            // goes to 806.
            top = area.bottom() - height;
            movedUp = true;
        }
        p.clientWidth = in.textWidth + 8;
    }
    // Must come before the total width is taken, so that the right-edge test sees the width
    // widened for the caption.
    p.clientWidth = std::max(p.clientWidth, in.captionWidth);
    const int width = p.clientWidth + in.frameWidth;
    // A box that was moved up goes to the left past the mark's width, so as not to cover it;
    // otherwise it is only pushed back to the right edge. With left 900, width 200, mark 10 and
    // right edge 1000, that gives 686 or 800.
    if (left + width > area.right()) left = movedUp ? left - in.markWidth - width - 4 : area.right() - width;
    p.frame = {left, top, width, height};
    return p;
}

ChartMarksPopup::ChartMarksPopup(ChartMarksParts parts, ui::UserInterface &ui, ChartMarksFields fields,
                                 PupilDataOpener opener, DrillDownCallerTexts callerTexts)
    : parts_(parts), ui_(ui), fields_(std::move(fields)), opener_(std::move(opener)), texts_(std::move(callerTexts)) {}

// Rebuilds all list state from the fields, so it can run again for another mark. Each input line
// adds one entry to both lines_ and shown_, which must stay the same length because a line index
// is used for either.
void ChartMarksPopup::FormShow() {
    lines_.clear();
    shown_.clear();
    shownRecords_.clear();
    sectioned_ = false;
    for (const std::string &text : fields_.PupilLines) {
        PupilListLine line = splitPupilLine(text);
        shown_.push_back(hideLinePart(line.value, fields_.HidePmPart, fields_.HideTarloPart));
        if (const std::uint32_t r = line.recno()) shownRecords_.push_back(r);
        if (line.isHeading()) sectioned_ = true;
        lines_.push_back(std::move(line));
    }
    // Sorting comes first because unique removes only neighbouring duplicates; a pupil listed
    // twice is then counted once.
    std::sort(shownRecords_.begin(), shownRecords_.end());
    shownRecords_.erase(std::unique(shownRecords_.begin(), shownRecords_.end()), shownRecords_.end());
    selected_ = lines_.empty() ? -1 : 0;
    // A sectioned list is not restricted yet, since the section is known only when the user picks
    // a line.
    if (!sectioned_) restrictTo(shownRecords_);
}

// Does nothing while the table is closed. The caller's filter, if there is one, is set before the
// selection of listed records.
void ChartMarksPopup::restrictTo(const std::vector<std::uint32_t> &records) {
    core::TableComponent &m = parts_.currentYear;
    if (!m.isOpen()) return;
    if (!fields_.PupilFilter.empty()) {
        try {
            m.setFilter(fields_.PupilFilter);
        } catch (const dbf::DbfError &) {
            // The selection below still limits the table to the listed pupils.
        }
    }
    m.setSelection(dbf::RecordSet(records));
}

bool ChartMarksPopup::editAllowed() const {
    return parts_.settings.MainInstallation && parts_.user.CurrentUserRole == "Administrator";
}

std::string ChartMarksPopup::listHint() const {
    const bool more = editAllowed() || !reportItems.empty();
    return more ? "Double-click to view TARLO data, right-click for more options" : "Double-click to view TARLO data";
}

// Out-of-range lines and lines without a pupil name keep the general texts with enabled false;
// otherwise both texts gain the name.
ChartMarksPopup::Menu ChartMarksPopup::menuFor(int line) const {
    Menu menu{kDisplayItem, kEditItem, false};
    if (line < 0 || line >= static_cast<int>(shown_.size())) return menu;
    const std::string name = menuPupilName(shown_[static_cast<std::size_t>(line)]);
    if (name.empty()) return menu;
    menu.display += " for " + name;
    menu.edit += " for " + name;
    menu.enabled = true;
    return menu;
}

// An index outside the list is ignored and the earlier selection stays.
void ChartMarksPopup::select(int line) {
    if (line >= 0 && line < static_cast<int>(lines_.size())) selected_ = line;
}

// True means the user has been told and the action must stop. After false, selected_ is a valid
// index with a record number above 0, and both click handlers rely on that when they index lines_
// without a further check.
bool ChartMarksPopup::refuseHeading() const {
    if (selected_ >= 0 && selected_ < static_cast<int>(lines_.size()) &&
        lines_[static_cast<std::size_t>(selected_)].recno() > 0)
        return false;
    ui_.inform(ui::MessageKind::Error, kHeadingSelected);
    return true;
}

// Searches upwards from the line itself, so a heading is its own heading. Returns -1 when none
// stands above, or for a line of -1.
int ChartMarksPopup::headingOf(int line) const {
    for (int i = line; i >= 0; --i)
        if (lines_[static_cast<std::size_t>(i)].isHeading()) return i;
    return -1;
}

// Expects the index of an existing heading. The result is sorted and free of duplicates, like the
// list FormShow builds.
std::vector<std::uint32_t> ChartMarksPopup::sectionRecords(int heading) const {
    std::vector<std::uint32_t> records;
    // Pupil lines up to the next heading: a result-type sub-heading directly under the heading
    // (Key Stage 4 end points) does not end the section the caption names.
    for (std::size_t i = static_cast<std::size_t>(heading) + 1; i < lines_.size(); ++i) {
        if (lines_[i].isHeading()) break;
        if (const std::uint32_t r = lines_[i].recno()) records.push_back(r);
    }
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    return records;
}

// Moves the list's selection to a record of the table. Record 0 and records not in the list leave
// the selection as it is.
void ChartMarksPopup::selectRecord(std::uint32_t recno) {
    if (recno == 0) return;
    // Within the chosen section first, so that a pupil listed under two subjects stays in it.
    const std::size_t from = sectionHeading_ >= 0 ? static_cast<std::size_t>(sectionHeading_) + 1 : 0;
    for (std::size_t i = from; i < lines_.size(); ++i) {
        if (sectionHeading_ >= 0 && lines_[i].isHeading()) break;
        if (lines_[i].recno() == recno) {
            selected_ = static_cast<int>(i);
            return;
        }
    }
    // Reached when the section does not hold the record; the first match in the whole list is then
    // taken.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].recno() == recno) {
            selected_ = static_cast<int>(i);
            return;
        }
}

// Each form ends with a comma and a space, because viewCaption appends its own parts directly.
std::string ChartMarksPopup::firstCaptionPart() const {
    const std::string &filter = texts_.FilterCaption;
    if (sectioned_) {
        if (fields_.IsChartMark) return caption + ": " + filter + ", ";
        const int heading = headingOf(selected_);
        // Lines above the first heading have none, and the section name is then empty.
        const std::string section = heading >= 0 ? lines_[static_cast<std::size_t>(heading)].value : std::string();
        return section + ", " + fields_.BandCaption + ": " + filter + ", ";
    }
    if (fields_.IsChartMark && texts_.groupedBars) return caption + ": " + filter + ", " + texts_.subjectText + ", ";
    return caption + ": " + texts_.subjectText + ", ";
}

// Names the schools the data covers, starting with a comma so it can follow a caption. The Vorn
// case is tested first and so wins if both module flags are set; a plain school installation gets
// nothing.
std::string ChartMarksPopup::scopeSuffix() const {
    const core::InstallationFlags &inst = parts_.installation;
    const bool school = !inst.SchoolNumber.empty();
    if (inst.VornModule) {
        if (school) return ", DfE " + inst.SchoolNumber + ", " + inst.SchoolName;
        if (!inst.LaNumber.empty()) return ", All schools in LA " + inst.LaNumber + ", " + inst.LaName;
        return ", All Local Authorities";
    }
    if (inst.LaModule) return school ? ", DfE " + inst.SchoolNumber + ", " + inst.SchoolName : ", All schools";
    return {};
}

// The calling form's name decides the wording. Only CompGrphNew2 gets the scope added, and an
// unknown caller gets its data window caption unchanged.
std::string ChartMarksPopup::viewCaption() const {
    const std::string &caller = fields_.CallerName;
    if (caller == "CompGrphNew1") {
        if (fields_.IsAllPupilsMark) return std::string(kDisplayItem) + " for " + texts_.FilterCaption;
        return firstCaptionPart() + texts_.startItem + " to " + texts_.endItem + ", Basis need: " +
               texts_.basisNeedText;
    }
    if (caller == "ProgressionGuidance") {
        if (fields_.IsAllPupilsMark)
            return std::string(kDisplayItem) + " for " + texts_.FilterCaption + " for current NC Year " +
                   texts_.ncYearText;
        std::string c = firstCaptionPart() + texts_.keyStageText + " for current NC Year " + texts_.ncYearText + ", " +
                        texts_.analyzeProgressText;
        if (texts_.tarloPageShown) c += ", Basis need: " + texts_.basisNeedText;
        return c;
    }
    if (caller == "CompGrphNew2") return fields_.DataWindowCaption + scopeSuffix();
    return fields_.DataWindowCaption;
}

// Reads the pupil from the table's current record, so the table must already stand on the selected
// pupil.
std::string ChartMarksPopup::editCaption() const {
    core::TableComponent &m = parts_.currentYear;
    std::string c = "Maintain current and historic TARLO data for " + core::trimmedText(m, "FORENAME") + " " +
                    core::trimmedText(m, "SURNAME");
    const core::InstallationFlags &inst = parts_.installation;
    if (!inst.LaModule && !inst.VornModule) return c;
    if (!inst.SchoolNumber.empty()) return c + ", DfE " + inst.SchoolNumber + ", " + inst.SchoolName;
    // No school in scope: the pupil's own, looked up without touching the scope's SchoolName.
    const std::string school = core::trimmedText(m, "SCHOOL_NUM");
    std::string name = "Unknown school";
    core::TableComponent &schools = parts_.schools;
    try {
        // Remembered so that the table is closed again only if it was opened here; another user of
        // it may still need it open.
        const bool wasOpen = schools.isOpen();
        if (!wasOpen) schools.open();
        if (!school.empty()) {
            // The seek works on the active order, so the school number order must be in place
            // first.
            if (schools.order() != "SCHOOL_NUM") schools.setOrder("SCHOOL_NUM");
            if (schools.seek(dbf::Value::text(school))) name = core::trimmedText(schools, "NAME");
        }
        if (!wasOpen) schools.close();
    } catch (const dbf::DbfError &) {
        // Without Schools.dbf the school stays unknown.
    }
    return c + ", DfE " + school + ", " + name;
}

// Narrows the table if needed, moves to the pupil, opens the viewer and then lets the list follow
// the table. changed_ is reset first, so a result from an earlier edit does not linger.
void ChartMarksPopup::miDisplayClick() {
    changed_ = false;
    if (refuseHeading()) return;
    if (fields_.BySections && sectioned_) {
        // The section is worked out again at each click, since the user may have moved to another
        // one. It also limits where selectRecord looks first.
        sectionHeading_ = headingOf(selected_);
        shownRecords_ = sectionHeading_ >= 0 ? sectionRecords(sectionHeading_) : std::vector<std::uint32_t>{};
        restrictTo(shownRecords_);
    } else {
        sectionHeading_ = -1;
    }
    core::TableComponent &m = parts_.currentYear;
    if (m.isOpen()) m.goTo(lines_[static_cast<std::size_t>(selected_)].recno());
    const std::string c = viewCaption();
    {
        // The inner block ends the wait notice as soon as the opener returns, before the selection
        // is updated.
        ui::ShownWaitNotice wait(ui_, {kDisplayItem, "Configuring form - please wait"});
        if (opener_) opener_({false, c});
    }
    // The viewer may leave the table on another pupil, and the list then selects that one.
    if (m.isOpen() && !m.isEmpty()) selectRecord(m.recno());
}

// Returns true only when the opener reports changes; a refusal, a closed table or a missing opener
// gives false.
bool ChartMarksPopup::miEditHistoricClick() {
    changed_ = false;
    // The right to edit historic data is checked here, not only by hiding the menu item.
    if (!editAllowed()) return false;
    if (refuseHeading()) return false;
    core::TableComponent &m = parts_.currentYear;
    if (!m.isOpen()) return false;
    // Must precede both the reading of the names and editCaption, which use the current record.
    m.goTo(lines_[static_cast<std::size_t>(selected_)].recno());
    // Copied before the editor opens, because the table may stand on another record by the time
    // the closing message names the pupil.
    const std::string forename = core::trimmedText(m, "FORENAME"), surname = core::trimmedText(m, "SURNAME");
    const std::string c = editCaption();
    {
        ui::ShownWaitNotice wait(ui_, {"Maintain TARLO assessment data", "Configuring form - please wait"});
        if (opener_) changed_ = opener_({true, c});
    }
    if (!changed_) return false;
    const std::string closing =
        fields_.CallerName == "CompGrphNew2"
            ? "When you click 'OK', the 'spread of differences' graph will be closed and the 'progress vs "
              "expectations' graph will be refreshed to take account of any changes you may have made."
            : "When you click 'OK', the graph will be refreshed to take account of any changes you may have made.";
    ui_.inform(ui::MessageKind::Information, "Changes have been made in TARLO to the data recorded for " + forename +
                                                 " " + surname +
                                                 " that may affect the data presented on this graph.\r\r" + closing);
    return true;
}

}  // namespace tarlo::graphs
