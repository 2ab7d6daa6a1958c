#pragma once
// `TfmData2` without its widgets: the per-pupil window's tabs and pages, its go-to list, its
// modes, the Save and Cancel walks over the year tables, the close question, the caption and the
// periodic re-read of the current pupil. The Qt window (TfmData2) only shows this state and
// passes the user's clicks on; tests drive it with stub frames and panels.
//
// The window is made once and kept: the opener sets modes(), then calls FormShow, lets the user
// work, and FormClose when the window closes (after FormCloseQuery allowed it).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/pupildata/PupilDataHandlers.h"
#include "pupils/PupilWindowData.h"
#include "pupils/PupilWindowParts.h"

namespace tarlo::core {
class TableComponent;
class TdmLookup;
class TdmPupilData;
struct AspectVocabulary;
struct InstallationFlags;
struct LookupLists;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

// Timer1: a single-shot-free repeating timer the window starts and stops; the Qt window gives a
// QTimer, tests a hand-driven one. Each tick calls Data2::Timer1Timer.
class ResyncTimer {
public:
    virtual ~ResyncTimer() = default;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

// What the window's view does for the logic: repaint after a change of state, and freeze its
// painting while a move to another pupil redraws header and page.
class Data2View {
public:
    virtual ~Data2View() = default;
    virtual void freezePainting(bool frozen) = 0;
    virtual void stateChanged() = 0;
};

// One tab of `tcPupilData`.
struct DataTab {
    std::string caption;
    bool visible = false;  // its frame exists
};

// One entry of the go-to list: what it shows and the place it leads to, as the index of the
// full list of 44 places (0-2 the fixed tabs, 3-19 year results, 20-36 year evidence, 37-43 the
// report and graph pages).
struct GoToEntry {
    std::string caption;
    int image = 0;
    int place = 0;
};

// What a data tab shows below the tabs.
enum class DataContent { Nothing, Frame, TooYoung, NotInKeyStage4 };

inline constexpr int kTimer1Interval = 1'000'000;
inline constexpr int kWindowHelpContext = 5510;
inline constexpr const char *kPupilTooYoung = "Pupil too young for assessment in this year";
inline constexpr const char *kPupilNotInKs4 = "Pupil not yet in Key Stage 4";
inline constexpr const char *kSaveBeforeClosing = "Save changes before closing?";

class Data2 : public PupilWindowHost, public PupilListHost, public PupilHeaderHost, public core::PupilWindowObserver {
public:
    // FormCreate. Both panel makers must be given. `handlers` (may be null in tests) hears of this
    // window while it is shown.
    Data2(PupilWindowData data, ui::UserInterface &ui, PupilWindowParts parts, ResyncTimer &timer,
          core::PupilDataHandlers *handlers = nullptr);
    ~Data2() override;
    Data2(const Data2 &) = delete;
    Data2 &operator=(const Data2 &) = delete;

    void setView(Data2View *view) { view_ = view; }

    // ---- opening and closing
    // The opener's flags, set before FormShow.
    PupilWindowModes &openerModes() { return modes_; }
    void FormShow();
    // True when the window may close: nothing in edit, or the user's answer to "Save changes
    // before closing?" (Yes saves, and a refused save keeps the window open; No cancels).
    bool FormCloseQuery();
    void FormClose();
    bool shown() const { return shown_; }

    // ---- the parts
    PupilListPanel &listPanel() const { return *list_; }
    PupilHeaderPanel &headerPanel() const { return *header_; }
    PupilFrame *frame(FrameSlot slot) const { return frames_[static_cast<std::size_t>(slot)].get(); }

    // ---- tabs and pages
    const std::vector<DataTab> &tabs() const { return tabs_; }
    int currentTab() const { return tab_; }
    int mainPage() const { return mainPage_; }  // 0 data, 1 graphs and reports
    bool graphsAvailable() const;               // "Graphs and reports" shown at all
    bool graphPageVisible(int page) const;
    int graphPage() const { return graphPage_; }
    YearPage yearPage() const { return yearPage_; }
    DataContent dataContent() const { return content_; }
    // The frame shown on the data page (when dataContent() is Frame).
    FrameSlot shownSlot() const { return shownSlot_; }
    int helpContext() const;
    std::string tabHint(int tab) const;
    // lblYearHdg
    bool yearHeadingVisible() const {
        return tab_ > 2 && tab_ < static_cast<int>(tabs_.size()) && tabs_[static_cast<std::size_t>(tab_)].visible;
    }
    std::string yearHeading() const;
    bool yearHeadingBlue() const;

    void tcPupilDataChange(int tab);
    void acShowData();
    void acShowGraphs();
    void PageControlGraphsChange(int page);
    void RefreshActivePage();
    // The year-data frame's page (also from the go-to list).
    void showYearPage(YearPage page);

    // ---- go-to list
    const std::vector<GoToEntry> &goToList() const { return goTo_; }
    int goToIndex() const { return goToIndex_; }
    void StaticListAction1ItemSelected(int index);

    // ---- state of the tool bar
    bool saveEnabled() const { return saveEnabled_; }
    bool cancelEnabled() const { return saveEnabled_; }
    bool closeEnabled() const { return !saveEnabled_; }
    bool pupilsListed() const { return pupilsListed_; }
    const std::string &caption() const { return caption_; }
    // The caption a chart drill-down gives the window (it builds none itself in those modes).
    void setDrillDownCaption(std::string caption) { caption_ = std::move(caption); }
    bool headerRed() const { return modes_.HistoricEditMode; }
    int minimumWidth() const { return modes_.ChartDrillDownEdit ? 779 : 1024; }
    // The height the window is given where the screen has room for it; it may be made smaller down to
    // minimumHeight(), which leaves a 1366x768 screen room for a title bar and a panel (the pages
    // scroll below it).
    static int usualHeight() { return 727; }
    static int minimumHeight() { return 600; }
    // The left panel, splitter and navigator (hidden in chart drill-down edit).
    bool leftPanelVisible() const { return !modes_.ChartDrillDownEdit; }
    // A save happened in chart drill-down edit; reading clears it (the drill-down redraws).
    bool takeChartDrillDownSaved() { return std::exchange(chartDrillDownSaved_, false); }

    // ---- commands
    // acPupilsPost: false when a post was refused (its message shown) or failed.
    bool acPupilsPost();
    void acPupilsCancel();
    void RefreshPupilHeader();
    void Timer1Timer();
    bool timerResyncActive() const { return resyncActive_; }

    // ---- PupilWindowHost, PupilListHost, PupilHeaderHost
    void UpdateSaveState() override;
    const PupilWindowModes &modes() const override { return modes_; }
    int yearShown() const override;
    void yearPageChanged(YearPage page) override;
    void evidenceChanged() override;
    void stopResync() override { timer_.stop(); }
    void startResync() override { timer_.start(kTimer1Interval); }
    const BasisNeed &basisNeed() const override { return header_->basisNeed(); }
    void chooseBasisNeed(int index) override;
    std::vector<std::string> goToCaptions() const override;
    void goTo(int index) override { StaticListAction1ItemSelected(index); }
    bool savePendingChanges() override { return !anyTableEditing() || acPupilsPost(); }
    void setPupilsListed(bool listed) override;
    void filterChanged(const FilterRules &rules) override;
    void basisNeedChanged() override;
    // core::PupilWindowObserver: taMinus0 moved.
    void currentPupilChanged(core::TableComponent &taMinus0) override;

    // The year tables the walks go over: taMinus0 .. taMinus<HistoryYearCount>.
    int historyYearCount() const;

private:
    void PrepareWindow();
    void RebuildYearTabs();
    void RebuildGoToList();
    void ShowDataTab(int tab);
    void showPlace(int place);
    void setGoToPlace(int place);
    int currentPlace() const;
    void buildCaption();
    void changed();
    bool anyTableEditing() const;
    std::vector<core::TableComponent *> walkTables() const;
    PupilFrame *visibleFrame() const;

    PupilWindowData data_;
    ui::UserInterface &ui_;
    ResyncTimer &timer_;
    core::PupilDataHandlers *handlers_;
    Data2View *view_ = nullptr;
    PupilWindowModes modes_;
    std::unique_ptr<PupilListPanel> list_;
    std::unique_ptr<PupilHeaderPanel> header_;
    std::vector<std::unique_ptr<PupilFrame>> frames_;
    std::unique_ptr<core::PupilDataHandlers::EditingScope> editing_;

    struct YearTabsSignature {
        int effectiveYear = 0;
        int historyYearCount = -1;
        bool currentTargets = false;
        bool yearAheadTargets = false;
        bool operator==(const YearTabsSignature &) const = default;
    };
    YearTabsSignature signature_;
    std::vector<DataTab> tabs_;
    std::vector<GoToEntry> goTo_;
    int goToIndex_ = -1;
    int tab_ = 3;
    int mainPage_ = 0;
    int graphPage_ = 0;
    YearPage yearPage_ = YearPage::Results;
    DataContent content_ = DataContent::Nothing;
    FrameSlot shownSlot_ = FrameSlot::BasicData;
    PupilFrame *shownFrame_ = nullptr;
    bool saveEnabled_ = false;
    bool pupilsListed_ = true;
    bool resyncActive_ = false;
    bool shown_ = false;
    bool chartDrillDownSaved_ = false;
    std::string caption_;
    // What the data page's frame was last shown with, so that showTab runs only on a change.
    struct Shown {
        PupilFrame *frame = nullptr;
        int tab = -1;
        YearPage page = YearPage::Keep;
        bool operator==(const Shown &) const = default;
    } lastShown_;
};

}  // namespace tarlo::pupils
