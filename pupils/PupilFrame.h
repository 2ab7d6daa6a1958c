#pragma once
// The per-pupil window's plug-in points. Every frame of the "Data" tabs (basic data, additional
// data, Key Stage 4, the year data of each academic year) and every page of "Graphs and reports"
// is a PupilFrame: the window makes it once, when the window itself is first made, and drives it
// through the calls below. A frame talks back only through PupilWindowHost.
//
// Frames are given where the program is assembled (shell/app/ProgramActions.cpp), one maker per
// slot, each holding the parts its frame works on (built once from the context, never the context):
//
//     pupils::PupilWindowParts parts;
//     parts.frames.add(pupils::FrameSlot::BasicData, [records = pupilRecordParts(ctx), &ui] {
//         return std::make_unique<TfrmBasicData>(records, ui);
//     });
//
// A slot without a maker has no tab or page at all (never an empty placeholder); the go-to list
// leaves out the places it would have offered, and "Graphs and reports" is hidden while no report
// or graph page exists. Tests give stub frames that record the calls.
//
// Order of the calls: initialise (once) -> for each showing: prepare -> showTab/refresh as the
// user moves between pupils and pages (only the visible frame or page is refreshed) ->
// release when the window closes. filterChanged and evidenceChanged may come at any time while
// the window is shown.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace tarlo::pupils {

// How the window was opened; its opener sets the flags before it is shown.
struct PupilWindowModes {
    std::string PupilDataAccess = "View";  // "Edit", "Teacher" or "View"
    bool PupilDataEditable = false;        // PupilDataAccess is "Edit"; set by the window at each showing
    bool HistoricEditMode = false;         // every enabled earlier year may be edited
    bool VornIdLookup = false;             // LA: pupils of all schools by Vorn pupil id
    bool ChartDrillDownView = false;       // opened from a chart mark to view some pupils
    bool ChartDrillDownEdit = false;       // opened from a chart mark to edit one pupil
};

// The places of the window, in the order of its tabs and pages.
enum class FrameSlot {
    BasicData,          // tab 0 "Basic pupil data"
    AdditionalData,     // tab 1 "Additional data"
    KeyStage4,          // tab 2 "Key Stage 4" (pupils above year group 9)
    YearData,           // tabs 3.. : one frame serves every academic year tab
    ResultsReport,      // graphs page 0 "'End of year' progress report"
    ProgressReport,     // graphs page 1 "Current-year progress report"
    TargetReport,       // graphs page 2 "Target vs. actual report" (current-year targets on)
    CurrentDataGraph,   // graphs page 3
    ProgressByAspect,   // graphs page 4
    ProgressBySubject,  // graphs page 5
    Percentiles,        // graphs page 6 "Progress vs. percentiles"
};
inline constexpr int kFrameSlotCount = 11;
inline constexpr int kGraphPageCount = 7;
inline bool isGraphSlot(FrameSlot s) { return static_cast<int>(s) >= static_cast<int>(FrameSlot::ResultsReport); }
// Graphs page p (0..6) is slot ResultsReport + p.
inline FrameSlot graphSlot(int page) {
    return static_cast<FrameSlot>(static_cast<int>(FrameSlot::ResultsReport) + page);
}

// The year-data frame's two pages.
enum class YearPage { Keep, Results, Evidence };

// What the pupil filter makes read-only on the basic-data frame (the other frames ignore it).
struct FilterRules {
    int filter = 0;                  // 0 "All pupils" .. 8 pupil premium
    bool classReadOnly = false;      // the class combo (and "New class..." hidden)
    bool yearGroupReadOnly = false;  // the year-group combo
    int readOnlyPremium = -1;        // 0..3: that pupil-premium box is read-only; -1 none
};

// The basis-need list of the current pupil (kept by the header panel): the pupil's analysis
// needs then "Ignore", and the entry every "Basis need" combo shows.
struct BasisNeed {
    std::vector<std::string> needs{"Ignore"};
    std::string choice = "Ignore";
    int index = 0;
    bool readOnly = false;  // BasisNeedSetting 0: the combos are locked on "Ignore"
};

// The window as its frames see it.
class PupilWindowHost {
public:
    virtual ~PupilWindowHost() = default;
    // A bound table went into or out of edit: Save, Cancel and Close follow.
    virtual void UpdateSaveState() = 0;
    virtual const PupilWindowModes &modes() const = 0;
    // The year tab shown, as years back from the effective year (0 the current year); -1 when no
    // year tab is shown.
    virtual int yearShown() const = 0;
    // The year-data frame switched between results and evidence: the go-to list follows.
    virtual void yearPageChanged(YearPage page) = 0;
    // Evidence was added, edited or deleted: the window tells the frames that show it.
    virtual void evidenceChanged() = 0;
    // The periodic re-read of the current pupil stops while a file dialog or evidence form is
    // open, and starts again afterwards.
    virtual void stopResync() = 0;
    virtual void startResync() = 0;
    // The go-to list: the captions of the places offered, and a move to one of them. Every page's
    // pop-up menu begins with a "Go to..." submenu of these (pupils/GoToMenu.h builds it).
    virtual std::vector<std::string> goToCaptions() const = 0;
    virtual void goTo(int index) = 0;
    // The basis-need list and the user's choice in any page's "Basis need" combo.
    virtual const BasisNeed &basisNeed() const = 0;
    virtual void chooseBasisNeed(int index) = 0;
};

class PupilFrame {
public:
    virtual ~PupilFrame() = default;
    // Once, when the window is made: fill fixed lists, keep the host.
    virtual void initialise(PupilWindowHost &host) = 0;
    // At each showing of the window, with its modes: bind to the tables the opener opened, set
    // what is read-only.
    virtual void prepare(const PupilWindowModes &modes) = 0;
    // The year tabs were rebuilt (effective year, history depth or target settings changed).
    virtual void yearTabsRebuilt() {}
    // The frame's tab or page became the visible one. `tab` is the tab index of the "Data" tab
    // control (0.., year tabs from 3) or the graphs page (0..6); the year-data frame also gets
    // the page to show.
    virtual void showTab(int tab, YearPage page) = 0;
    // The current pupil changed or the data changed: redraw. Only the visible frame is called.
    virtual void refresh() = 0;
    virtual void filterChanged(const FilterRules &) {}
    virtual void evidenceChanged() {}
    // The window closes: unbind from the tables.
    virtual void release() = 0;
    // The frame's widget, parented by the window; null for frames without one (tests).
    virtual QWidget *widget() = 0;
};

using PupilFrameMaker = std::function<std::unique_ptr<PupilFrame>()>;

// The frame makers by slot.
class PupilFrames {
public:
    // A slot takes one maker; a second one replaces the first.
    void add(FrameSlot slot, PupilFrameMaker maker) { makers_[slot] = std::move(maker); }
    bool has(FrameSlot slot) const { return makers_.count(slot) > 0; }
    std::unique_ptr<PupilFrame> make(FrameSlot slot) const {
        auto it = makers_.find(slot);
        return it == makers_.end() ? nullptr : it->second();
    }

private:
    std::map<FrameSlot, PupilFrameMaker> makers_;
};

}  // namespace tarlo::pupils
