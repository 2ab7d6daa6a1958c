#pragma once
// `TfmChartMarksPopup` without its widgets: the pupils behind a chart mark, listed from the
// pupil-list text the analyses write, with the per-pupil window opened from a line to view or to
// edit the pupil, the current-year table restricted to the listed pupils while it is open, the
// list's placement beside the mark and the band reports of the calling window.
//
// Pupil-list text: lines "<name>=<value>", split at the first "=". A name that is a record number
// of taMinus0 (> 0) makes a pupil line; any other name a display line, of which "Heading" opens a
// section (a list with one is sectioned), "GroupName" and "ResultType" are sub-headings. A pupil
// value may hold a progression-materials part after "     PM:" and a Tarlo part after
// "     TARLO:"; the list finds them by those markers.
//
// The per-pupil window is the program's: graphs reach it only through the PupilDataOpener the
// caller hands over (PupilDrillDown.h).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graphs/kinds/PupilDrillDown.h"

namespace tarlo::core {
class TableComponent;
struct CurrentUser;
struct InstallationFlags;
struct SettingsGlobals;
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::graphs {

// One line of a pupil-list text.
struct PupilListLine {
    std::string name, value;
    // The record number of a pupil line; 0 for a display line.
    std::uint32_t recno() const;
    bool isHeading() const { return name == "Heading"; }
};
PupilListLine splitPupilLine(std::string_view line);

// The value as the list shows it: with `hidePm` and a "PM:" marker, the characters from the fourth
// before "PM:" through "TARLO: " are left out; otherwise with `hideTarlo` and a "TARLO:" marker,
// the value is cut before it and its last four characters dropped.
std::string hideLinePart(std::string_view value, bool hidePm, bool hideTarlo);
// The pupil's name for the menu: the shown text up to its first "(", trimmed; empty without "(".
std::string menuPupilName(std::string_view shown);

inline constexpr const char *kDrillDownLead = "Double-click chart mark to drill down to pupil results";
inline constexpr const char *kHeadingSelected =
    "You have selected a heading, not a pupil record\r\rPlease select a pupil record to drill down to TARLO data";
inline constexpr const char *kDisplayItem = "Display TARLO assessment data";
inline constexpr const char *kEditItem = "Edit TARLO assessment data";

// ---- placement
struct PopupRect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const PopupRect &) const = default;
};

struct PopupPlacementInput {
    PopupRect workArea;
    int left = 0, top = 0;        // where the caller put the list (its frame), beside the mark
    int textWidth = 0;            // the widest shown line, or the drill-down lead's width + 8
    int lineCount = 0;
    int itemHeight = 0;
    int frameWidth = 0;           // the frame's width less the client's
    int frameHeight = 0;          // the frame's height less the client's
    int menuBarHeight = 0;        // the main window's menu bar
    int toolBarHeight = 0;        // the main window's tool-bar container
    int captionWidth = 0;         // the caption's text, a caption button and two borders
    int markWidth = 0;
};

struct PopupPlacement {
    PopupRect frame;
    int clientWidth = 0, clientHeight = 0;
    bool scrolls = false;  // taller than the work area: a scroll bar, room for it
    bool operator==(const PopupPlacement &) const = default;
};

// Where the list goes and how large it is: as tall as its lines when that fits the work area
// (moved up to end there when it would pass its bottom), else under the main window's tool bar
// with a scroll bar; never narrower than its caption; kept inside the right edge, to the left of
// the mark when the list had to move up.
PopupPlacement placeChartMarksPopup(const PopupPlacementInput &in);

// ---- the list and its per-pupil window
// The fields the caller sets before showing the list.
struct ChartMarksFields {
    std::vector<std::string> PupilLines;
    std::string CallerName;  // "CompGrphNew1", "CompGrphNew2", "ProgressionGuidance", "TransitionMatrix", "PctlGrph"
    std::string PupilFilter;
    std::string BandCaption;
    bool IsChartMark = false;
    bool IsSummaryMark = false;
    bool IsAllPupilsMark = false;
    bool BySections = false;
    int MarkWidth = 0;
    std::string DataWindowCaption;
    bool HidePmPart = false;
    bool HideTarloPart = false;
};

// What the comparison and guidance windows tell the list for the per-pupil window's caption.
struct DrillDownCallerTexts {
    std::string FilterCaption;
    std::string subjectText;
    bool groupedBars = false;  // bars of an enabled grouping other than the first
    std::string basisNeedText;
    // comparison
    std::string startItem, endItem;
    // guidance
    std::string keyStageText, ncYearText, analyzeProgressText;
    bool tarloPageShown = false;
};

// A band report of the calling window on the list's menu; items with the same `menu` share a
// submenu of that caption (empty: the menu itself).
struct PopupReportItem {
    std::string menu;
    std::string caption;
    std::function<void()> run;
};

// What the list reads and moves: the current-year table (restricted to the listed pupils), the
// schools' table for a pupil's school, the installation, and who may edit.
struct ChartMarksParts {
    core::TableComponent &currentYear;
    core::TableComponent &schools;
    const core::InstallationFlags &installation;
    const core::SettingsGlobals &settings;
    const core::CurrentUser &user;
};

class ChartMarksPopup {
public:
    ChartMarksPopup(ChartMarksParts parts, ui::UserInterface &ui, ChartMarksFields fields, PupilDataOpener opener,
                    DrillDownCallerTexts callerTexts = {});

    // This window's caption (the caller's words for the mark).
    std::string caption;
    std::vector<PopupReportItem> reportItems;

    // FormShow: the shown lines, the records the per-pupil window may visit, and, for a list
    // without sections, taMinus0 restricted to them.
    void FormShow();
    const std::vector<PupilListLine> &lines() const { return lines_; }
    const std::vector<std::string> &shownLines() const { return shown_; }
    const std::vector<std::uint32_t> &ShownRecords() const { return shownRecords_; }
    bool sectioned() const { return sectioned_; }
    const ChartMarksFields &fields() const { return fields_; }

    // The user may edit current and historic data (an Administrator of the main installation).
    bool editAllowed() const;
    std::string listHint() const;

    // The menu over a line: the two items' captions, enabled only with a pupil's name.
    struct Menu {
        std::string display, edit;
        bool enabled = false;
    };
    Menu menuFor(int line) const;

    int selectedLine() const { return selected_; }
    void select(int line);

    // Views the selected line's pupil; afterwards the line of the pupil the window ended on is
    // selected.
    void miDisplayClick();
    // Edits the selected line's pupil; true when data changed (the message shown): the list then
    // closes and the caller rebuilds its graph.
    bool miEditHistoricClick();
    bool PupilDataChanged() const { return changed_; }

    // The per-pupil window's captions for the selected line.
    std::string viewCaption() const;
    std::string editCaption() const;

private:
    bool refuseHeading() const;
    void restrictTo(const std::vector<std::uint32_t> &records);
    // The section of a line: its heading's index, and the run of pupil lines after it.
    int headingOf(int line) const;
    std::vector<std::uint32_t> sectionRecords(int heading) const;
    void selectRecord(std::uint32_t recno);
    std::string firstCaptionPart() const;
    std::string scopeSuffix() const;

    ChartMarksParts parts_;
    ui::UserInterface &ui_;
    ChartMarksFields fields_;
    PupilDataOpener opener_;
    DrillDownCallerTexts texts_;
    std::vector<PupilListLine> lines_;
    std::vector<std::string> shown_;
    std::vector<std::uint32_t> shownRecords_;
    bool sectioned_ = false;
    int selected_ = -1;
    int sectionHeading_ = -1;
    bool changed_ = false;
};

}  // namespace tarlo::graphs
