/*
 * Keeps the window's position (main page, tab, year page, graph page) as plain numbers; a jump or
 * tab change finds the matching go-to entry, refreshes the frame on show and then tells the view.
 * The year tables from taMinus0 back to the last history year, followed by the GCSE table, are the
 * data that saving and cancelling walk, and saveEnabled_ records whether one of them was in edit
 * when last looked at. Page refreshes have no effect until FormShow has run, and FormClose takes
 * back its registration, editing scope and timer. A move to another pupil comes in through
 * currentPupilChanged, which redraws header, caption and page.
 */
#include "pupils/Data2.h"

#include <algorithm>
#include <stdexcept>

#include "pupils/EngineMessage.h"
#include "core/catalogue/TableFields.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/PupilChecks.h"
#include "core/ui/UserInterface.h"
#include "pupils/KeyStage4Data.h"

namespace tarlo::pupils {

namespace {

// Tabs 0 to 2 are fixed, so a year tab's index less 3 is the number of years back: tab 3 is the
// effective year, tab 5 two years earlier.
constexpr int kFixedTabs = 3;
// Must stay equal to kFixedTabs: currentPlace and showPlace use a year tab's index directly as its
// results place.
constexpr int kYearPlace = 3;       // first year-results place of the full go-to list
constexpr int kEvidencePlace = 20;  // first year-evidence place
constexpr int kGraphPlace = 37;     // first report or graph place
constexpr int kTargetPage = 2;      // "Target vs. actual report"
// Indexed by graph page, in the order of the reports array in RebuildGoToList; the numbers do not
// rise evenly, so they cannot be computed from the page.
constexpr int kGraphHelp[kGraphPageCount] = {5810, 5870, 5820, 5830, 5840, 5850, 5860};

// A closed table counts as not editing, and its state is not asked for.
bool editing(const dbf::Cursor &t) {
    return t.isOpen() && (t.state() == dbf::CursorState::Edit || t.state() == dbf::CursorState::Insert);
}

// Academic year ending `year` as "2010/2011", or "10/11" when short.
std::string academicYear(int year, bool shortForm, const char *joint = "/") {
    // Keeps the last two digits in the short form, so 2011 becomes "11"; a year of one or two
    // digits is left as it is.
    auto text = [shortForm](int y) {
        std::string s = std::to_string(y);
        return shortForm && s.size() > 2 ? s.substr(s.size() - 2) : s;
    };
    // The year given is the one the academic year ends in: 2011 gives "2010/2011", or "10/11" when
    // short.
    return text(year - 1) + joint + text(year);
}

// One name stands alone, two give "A and B", three give "A, B and C"; an empty list gives an empty
// string.
std::string joined(const std::vector<std::string> &names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

}  // namespace

Data2::Data2(PupilWindowData data, ui::UserInterface &ui, PupilWindowParts parts, ResyncTimer &timer,
             core::PupilDataHandlers *handlers)
    : data_(data), ui_(ui), timer_(timer), handlers_(handlers) {
    // Both makers are checked before either is called, so a missing one fails here and not at the
    // first use of list_ or header_.
    if (!parts.listPanel || !parts.headerPanel)
        throw std::logic_error("The per-pupil window needs its list and header panels");
    list_ = parts.listPanel();
    header_ = parts.headerPanel();
    frames_.resize(kFrameSlotCount);
    // A slot whose maker returns null stays empty; its tab is then hidden, its go-to entries are
    // left out, and the loops over frames_ skip it.
    for (int s = 0; s < kFrameSlotCount; ++s)
        frames_[static_cast<std::size_t>(s)] = parts.frames.make(static_cast<FrameSlot>(s));
    list_->initialise(*this);
    header_->initialise(*this);
    for (auto &f : frames_)
        if (f) f->initialise(*this);
    timer_.stop();
    // Comes last because tab visibility is read from frames_, and because the frames are told of
    // the new tabs, which needs them initialised first.
    RebuildYearTabs();
}

// FormClose clears shown_ after deregistering, so this acts just when the window is destroyed
// while still open and would otherwise leave handlers_ with a dangling pointer.
Data2::~Data2() {
    if (handlers_ && shown_) handlers_->setPupilWindow(nullptr);
}

// The clamp keeps taMinus(n) within the existing slots whatever the setting holds; a negative
// count becomes 0, which leaves the effective year alone.
int Data2::historyYearCount() const { return std::clamp(data_.years.HistoryYearCount, 0, core::kSlotCount - 1); }

// ---------------------------------------------------------------- opening and closing

void Data2::FormShow() {
    // Set before the refreshes below, since RefreshActivePage returns at once while it is false.
    // Clearing lastShown_ makes the first refresh call showTab even if the same tab was on show at
    // the last closing.
    shown_ = true;
    lastShown_ = {};
    if (handlers_) {
        handlers_->setPupilWindow(this);
        editing_ = std::make_unique<core::PupilDataHandlers::EditingScope>(
            *handlers_,
            core::EditingContext{.window = core::EditingWindow::PupilWindow, .helpContext = kWindowHelpContext});
    }
    // Has to precede the list's start and the refreshes: it settles modes_, the tabs and the
    // starting page they work from.
    PrepareWindow();
    list_->start();
    RefreshPupilHeader();
    RefreshActivePage();
    ui_.hideWaitNotice();
    changed();
}

void Data2::PrepareWindow() {
    // Any access value other than exactly "Edit" makes the data read-only. Worked out before the
    // prepare calls, which are handed modes_.
    modes_.PupilDataEditable = modes_.PupilDataAccess == "Edit";
    list_->prepare(modes_);
    const YearTabsSignature now{data_.years.EffectiveYear, data_.years.HistoryYearCount, data_.targets.CurrentTargetsOn,
                                data_.targets.YearAheadTargetsOn};
    // The window object outlives each opening, so the tabs are rebuilt only when the year, the
    // history length or a target setting differs from the last build.
    if (!(now == signature_)) RebuildYearTabs();
    header_->prepare(modes_);
    for (auto &f : frames_)
        if (f) f->prepare(modes_);

    // The current year's results first; a window without year data starts on its first tab.
    mainPage_ = 0;
    yearPage_ = YearPage::Results;
    tab_ = kFixedTabs;
    // If no tab is visible at all, tab_ stays at 3 and ShowDataTab shows nothing.
    if (tab_ >= static_cast<int>(tabs_.size()) || !tabs_[static_cast<std::size_t>(tab_)].visible)
        for (int t = 0; t < static_cast<int>(tabs_.size()); ++t)
            if (tabs_[static_cast<std::size_t>(t)].visible) {
                tab_ = t;
                break;
            }
    graphPage_ = 0;
    // Stays at page 0 when no graph page is visible; visibleFrame then returns null, so nothing is
    // drawn.
    for (int p = 0; p < kGraphPageCount; ++p)
        if (graphPageVisible(p)) {
            graphPage_ = p;
            break;
        }
    setGoToPlace(currentPlace());
    saveEnabled_ = false;
    pupilsListed_ = true;
}

bool Data2::FormCloseQuery() {
    // Relies on saveEnabled_, not on a fresh look at the tables, so whoever puts a table into edit
    // has to call UpdateSaveState for the question to appear.
    if (closeEnabled()) return true;
    switch (ui_.ask(ui::MessageKind::Confirmation, kSaveBeforeClosing,
                    ui::Button::Yes | ui::Button::No | ui::Button::Cancel)) {
    // A refused save returns false here, which keeps the window open with the edits still in
    // place.
    case ui::Button::Yes: return acPupilsPost();
    case ui::Button::No: acPupilsCancel(); return true;
    default: return false;
    }
}

void Data2::FormClose() {
    // The timer stops before the parts let go of their data, so no tick re-reads the pupil for a
    // window that is closing.
    timer_.stop();
    for (auto &f : frames_)
        if (f) f->release();
    header_->release();
    list_->release();
    editing_.reset();
    if (handlers_) handlers_->setPupilWindow(nullptr);
    shown_ = false;
    // The frames themselves live on for the next opening; only the record of what was on show is
    // dropped.
    shownFrame_ = nullptr;
    lastShown_ = {};
}

// ---------------------------------------------------------------- tabs and the go-to list

void Data2::RebuildYearTabs() {
    const int h = historyYearCount();
    const int year = data_.years.EffectiveYear;
    // A fixed tab without a frame is hidden, not removed, so the year tabs always begin at index
    // 3.
    tabs_.assign({{"Basic pupil data", frame(FrameSlot::BasicData) != nullptr},
                  {"Additional data", frame(FrameSlot::AdditionalData) != nullptr},
                  {"Key Stage 4", frame(FrameSlot::KeyStage4) != nullptr}});
    const bool years = frame(FrameSlot::YearData) != nullptr;
    // With year 2011 and two history years this adds "2010/2011", "2009/2010" and "2008/2009" as
    // tabs 3, 4 and 5. From nine history years on, every caption takes the short form, "10/11".
    for (int n = 0; n <= h; ++n) tabs_.push_back({academicYear(year - n, h >= 9), years});
    // Done before the frames are told, so that a frame asking for goToCaptions() in reply gets the
    // new list.
    RebuildGoToList();
    for (auto &f : frames_)
        if (f) f->yearTabsRebuilt();
    // Stores the raw HistoryYearCount, not the clamped one, because PrepareWindow compares it with
    // the raw setting; a clamped value could differ each time and force a rebuild at every
    // opening.
    signature_ = {data_.years.EffectiveYear, data_.years.HistoryYearCount, data_.targets.CurrentTargetsOn,
                  data_.targets.YearAheadTargetsOn};
}

void Data2::RebuildGoToList() {
    const int h = historyYearCount();
    const int effective = data_.years.EffectiveYear;
    goTo_.clear();
    // Entries without a frame are left out, so an entry's index can differ from its place; code
    // that follows an entry must use its place.
    auto add = [this](FrameSlot slot, std::string caption, int image, int place) {
        if (frame(slot)) goTo_.push_back({std::move(caption), image, place});
    };
    add(FrameSlot::BasicData, "Basic pupil data", 0, 0);
    add(FrameSlot::AdditionalData, "Additional data", 1, 1);
    add(FrameSlot::KeyStage4, "Key Stage 4 data", 2, 2);
    // Each year takes two neighbouring images, odd for results and even for evidence: 2011 gives
    // 4022 - 3993 = 29 here and 30 in the evidence loop, 2010 gives 27 and 28.
    for (int b = 0; b <= h; ++b)
        add(FrameSlot::YearData, academicYear(effective - b, false, " / "), 2 * (effective - b) - 3993, kYearPlace + b);
    for (int b = 0; b <= h; ++b)
        add(FrameSlot::YearData, "Multi-media evidence " + academicYear(effective - b, false, " / "),
            2 * (effective - b) - 3992, kEvidencePlace + b);
    static const char *const reports[kGraphPageCount] = {
        "'End of year' progress report", "Current-year progress report",
        "Target vs. actual report",      "Current data graph",
        "Progress by aspect graph",      "Progress by subject graph",
        "Progress vs. percentiles"};
    static const int images[kGraphPageCount] = {3, 3, 4, 5, 5, 5, 6};
    // Leaves out the target report under the same condition as graphPageVisible. The later pages
    // keep their numbers, so place 40 is page 3 whether or not place 39 is listed.
    for (int p = 0; p < kGraphPageCount; ++p)
        if (p != kTargetPage || data_.targets.CurrentTargetsOn)
            add(graphSlot(p), reports[p], images[p], kGraphPlace + p);
    // The list may have grown or shrunk, so the old index could point at another entry.
    setGoToPlace(currentPlace());
}

// The inverse of showPlace. Tab 4 is place 4 on the results page and 4 + 20 - 3 = 21 on the
// evidence page; graph page 2 is place 39.
int Data2::currentPlace() const {
    if (mainPage_ == 1) return kGraphPlace + graphPage_;
    if (tab_ < kFixedTabs) return tab_;
    return yearPage_ == YearPage::Evidence ? tab_ + kEvidencePlace - kYearPlace : tab_;
}

void Data2::setGoToPlace(int place) {
    // Stays -1 when the list has no entry for the place, as for a tab whose frame is missing.
    goToIndex_ = -1;
    for (std::size_t i = 0; i < goTo_.size(); ++i)
        if (goTo_[i].place == place) goToIndex_ = static_cast<int>(i);
}

void Data2::StaticListAction1ItemSelected(int index) {
    if (index < 0 || index >= static_cast<int>(goTo_.size())) return;
    showPlace(goTo_[static_cast<std::size_t>(index)].place);
}

void Data2::showPlace(int place) {
    // The ranges are tested from the top down: 39 gives graph page 2, 21 gives tab 4 with
    // evidence, 4 gives tab 4 with results.
    if (place >= kGraphPlace) {
        mainPage_ = 1;
        graphPage_ = place - kGraphPlace;
    } else {
        mainPage_ = 0;
        if (place >= kEvidencePlace) {
            yearPage_ = YearPage::Evidence;
            tab_ = place - kEvidencePlace + kYearPlace;
        } else {
            // A fixed tab leaves yearPage_ alone, so going back to a year by its tab returns to
            // the page last used there.
            if (place >= kYearPlace) yearPage_ = YearPage::Results;
            tab_ = place;
        }
    }
    setGoToPlace(currentPlace());
    RefreshActivePage();
    changed();
}

std::vector<std::string> Data2::goToCaptions() const {
    std::vector<std::string> out;
    for (const auto &e : goTo_) out.push_back(e.caption);
    return out;
}

bool Data2::graphPageVisible(int page) const {
    // The range is tested first, so graphSlot is not given a page it has no slot for.
    if (page < 0 || page >= kGraphPageCount || !frame(graphSlot(page))) return false;
    return page != kTargetPage || data_.targets.CurrentTargetsOn;
}

bool Data2::graphsAvailable() const {
    for (int p = 0; p < kGraphPageCount; ++p)
        if (graphPageVisible(p)) return true;
    return false;
}

int Data2::helpContext() const {
    // PageControlGraphsChange stores its page unchecked, so the index is clamped before the array
    // is read.
    if (mainPage_ == 1) return kGraphHelp[std::clamp(graphPage_, 0, kGraphPageCount - 1)];
    switch (tab_) {
    case 0: return 5610;
    case 1: return 5615;
    case 2: return 5618;
    case kFixedTabs: return yearPage_ == YearPage::Evidence ? 5640 : 5630;
    // Earlier years share one help page, for results and evidence alike; the effective year has
    // one for each.
    default: return tab_ > kFixedTabs ? 5660 : kWindowHelpContext;
    }
}

std::string Data2::tabHint(int tab) const {
    switch (tab) {
    case 0: return "Basic pupil data";
    case 1: return "Notes and additional qualifications";
    case 2: return "Predicted and actual qualifications at Key Stage 4";
    default: {
        // With effective year 2011, tab 3 gives 2011 - 3 + 2 = 2010 and so "2010/2011"; tab 5
        // gives "2008/2009".
        const int y = data_.years.EffectiveYear;
        return "Results, targets and evidence recorded in " + std::to_string(y - tab + 2) + "/" +
               std::to_string(y - tab + 3);
    }
    }
}

std::string Data2::yearHeading() const {
    const int y = data_.years.EffectiveYear;
    // Uses the arithmetic of tabHint on the current tab, so the result means something only on a
    // year tab; yearHeadingVisible tells when that is.
    return std::to_string(y - tab_ + 2) + " / " + std::to_string(y - tab_ + 3);
}

bool Data2::yearHeadingBlue() const { return tab_ > kFixedTabs && !modes_.HistoricEditMode; }

// Leaves mainPage_ as it is, which is why acShowData sets it to 0 before calling here. The view is
// told last, once the go-to index and the frame agree with the new tab.
void Data2::tcPupilDataChange(int tab) {
    if (tab < 0 || tab >= static_cast<int>(tabs_.size())) return;
    tab_ = tab;
    setGoToPlace(currentPlace());
    RefreshActivePage();
    changed();
}

void Data2::acShowData() {
    mainPage_ = 0;
    tcPupilDataChange(tab_);
}

void Data2::acShowGraphs() {
    // Set first because currentPlace and RefreshActivePage both branch on it; the graph page last
    // chosen is shown again.
    mainPage_ = 1;
    PageControlGraphsChange(graphPage_);
}

void Data2::PageControlGraphsChange(int page) {
    graphPage_ = page;
    setGoToPlace(currentPlace());
    RefreshActivePage();
    changed();
}

void Data2::showYearPage(YearPage page) {
    if (page == YearPage::Keep) return;
    yearPage_ = page;
    setGoToPlace(currentPlace());
    RefreshActivePage();
    changed();
}

// Called when the page has already changed on the frame's side, so unlike showYearPage it does not
// refresh. lastShown_ still holds the old page, so the next refresh calls showTab with the new
// one.
void Data2::yearPageChanged(YearPage page) {
    if (page == YearPage::Keep) return;
    yearPage_ = page;
    setGoToPlace(currentPlace());
    changed();
}

// Gives the years back from the effective year, 0 for that year itself, and -1 on a fixed tab or a
// graph page.
int Data2::yearShown() const { return mainPage_ == 0 && tab_ >= kFixedTabs ? tab_ - kFixedTabs : -1; }

PupilFrame *Data2::visibleFrame() const {
    if (mainPage_ == 1) return graphPageVisible(graphPage_) ? frame(graphSlot(graphPage_)) : nullptr;
    return content_ == DataContent::Frame ? shownFrame_ : nullptr;
}

void Data2::RefreshActivePage() {
    if (!shown_) return;
    if (mainPage_ == 0) {
        ShowDataTab(tab_);
        return;
    }
    PupilFrame *page = visibleFrame();
    if (!page) return;
    const Shown now{page, graphPage_, YearPage::Keep};
    // showTab runs on a change of frame or page, refresh every time. lastShown_ is set after
    // showTab returns, so a call that throws is made again at the next refresh.
    if (!(now == lastShown_)) {
        page->showTab(graphPage_, YearPage::Keep);
        lastShown_ = now;
    }
    page->refresh();
}

void Data2::ShowDataTab(int tab) {
    core::TableComponent &current = data_.pupilData.taMinus0;
    // Cleared first, so that an early return or an exception leaves no frame of the former tab
    // marked as on show.
    content_ = DataContent::Nothing;
    shownFrame_ = nullptr;
    if (tab < 0 || tab >= static_cast<int>(tabs_.size()) || !tabs_[static_cast<std::size_t>(tab)].visible) return;
    // The cast needs the first three FrameSlot values to stand in tab order: basic data,
    // additional data, Key Stage 4.
    shownSlot_ = tab < kFixedTabs ? static_cast<FrameSlot>(tab) : FrameSlot::YearData;
    bool show = true;
    if (shownSlot_ == FrameSlot::KeyStage4) {
        const bool hasPupil = current.isOpen() && !current.isEmpty() && current.recno() != 0;
        // Year group 10 and above gets the frame. With no current pupil the field is not read and
        // the "not yet in Key Stage 4" state is shown.
        show = hasPupil && current.field(fields::Year::YEAR_GRP.name).asNumber() > 9;
        if (!show) content_ = DataContent::NotInKeyStage4;
    } else if (shownSlot_ == FrameSlot::YearData) {
        const int slot = tab - kFixedTabs;
        core::TableComponent &year = data_.pupilData.taMinus(slot);
        // A cursor at both its beginning and its end has no row, which is taken to mean that the
        // pupil has no record for that year.
        show = year.isOpen() && !(year.bof() && year.eof());
        if (!show) content_ = DataContent::TooYoung;
    }
    if (!show) return;
    content_ = DataContent::Frame;
    shownFrame_ = frame(shownSlot_);
    // Fixed tabs compare with Keep, so a change of the year page alone does not make them run
    // showTab again.
    const Shown now{shownFrame_, tab, shownSlot_ == FrameSlot::YearData ? yearPage_ : YearPage::Keep};
    if (!(now == lastShown_)) {
        shownFrame_->showTab(tab, now.page);
        lastShown_ = now;
    }
    shownFrame_->refresh();
}

// ---------------------------------------------------------------- pupils

// Whatever window is active: a frame left on the pupil before would write its edits into the
// record the cursor now stands on.
void Data2::currentPupilChanged(core::TableComponent &) {
    if (!shown_) return;
    // Every way out has to lift the freeze, hence the catch that unfreezes and rethrows; otherwise
    // a failed refresh would leave the window unpainted.
    if (view_) view_->freezePainting(true);
    try {
        RefreshPupilHeader();
        RefreshActivePage();
    } catch (...) {
        if (view_) view_->freezePainting(false);
        throw;
    }
    if (view_) {
        view_->freezePainting(false);
        view_->stateChanged();
    }
}

void Data2::RefreshPupilHeader() {
    // Stopping and restarting makes the interval count from the latest header refresh: 1,000,000
    // ms, or 16 minutes 40 seconds.
    timer_.stop();
    header_->refresh(resyncActive_);
    // Has to follow the header's refresh, because the caption may take its text from headerText().
    buildCaption();
    header_->setCaptionHint(caption_);
    timer_.start(kTimer1Interval);
}

void Data2::buildCaption() {
    // In the drill-down modes the caption set through setDrillDownCaption is kept.
    if (modes_.ChartDrillDownEdit || modes_.ChartDrillDownView) return;
    const core::YearGlobals &years = data_.years;
    const core::InstallationFlags &inst = data_.installation;
    // With "Edit" access, historic mode on, the system year in effect, no LaModule and an empty
    // header, the result is "Maintain all historic Tarlo data".
    std::string c = modes_.PupilDataAccess == "View" ? "View " : "Maintain ";
    if (modes_.HistoricEditMode) c += "all historic ";
    c += "Tarlo";
    if (years.EffectiveYear != years.SystemYear) c += " " + years.yearText();
    core::TableComponent &current = data_.pupilData.taMinus0;
    const bool hasPupil = current.isOpen() && !current.isEmpty() && current.recno() != 0;
    if (inst.LaModule && modes_.VornIdLookup) {
        // The name stays "Unknown school" when there is no pupil, the schools table is closed or
        // the seek finds nothing.
        std::string id, school, name = "Unknown school";
        if (hasPupil) {
            id = std::to_string(static_cast<long long>(current.field(fields::Year::PUPIL_ID.name).asNumber()));
            school = core::fieldText(current.field(fields::Year::SCHOOL_NUM.name));
            core::TableComponent &schools = data_.lookupTables.taSchools;
            if (schools.isOpen() && !school.empty()) {
                // The seek goes by the active order, so that is set first. The table is left in
                // this order and on the school found.
                if (schools.order() != "SCHOOL_NUM") schools.setOrder("SCHOOL_NUM");
                if (schools.seek(school)) name = core::fieldText(schools.field(fields::Schools::NAME.name));
            }
        }
        c += " data for " + inst.LaNumber + "-" + id + ", DfE " + school + ", " + name;
    } else if (inst.LaModule) {
        c += " data for DfE " + inst.SchoolNumber + ", " + inst.SchoolName;
    } else {
        const std::string header = header_->headerText();
        c += header.empty() ? std::string(" data") : " data for " + header;
    }
    caption_ = std::move(c);
}

void Data2::Timer1Timer() {
    // Stopped for the length of the work and started again on both ways out, so a failed read does
    // not end the periodic re-read.
    timer_.stop();
    resyncActive_ = true;
    core::TdmPupilData &pd = data_.pupilData;
    core::TableComponent &current = pd.taMinus0;
    core::TableComponent *details[] = {&pd.taNotes, &pd.taAddQuals, &pd.taEvidence};
    // One edit in the notes, additional qualifications or evidence is enough to skip this tick,
    // since moving the cursors could disturb it.
    const bool detailsBrowsing =
        std::none_of(std::begin(details), std::end(details), [](core::TableComponent *t) { return editing(*t); });
    try {
        if (!saveEnabled_ && detailsBrowsing && current.isOpen() && current.state() == dbf::CursorState::Browse &&
            current.recno() != 0) {
            // Record numbers of the detail tables, put back after the re-read so that it does not
            // leave them on another row; 0 marks a table that is closed or on no record.
            std::uint32_t kept[3] = {};
            for (int i = 0; i < 3; ++i) kept[i] = details[i]->isOpen() ? details[i]->recno() : 0;
            // Going to the record it is already on makes the cursor read the row again.
            current.goTo(current.recno());
            for (int i = 0; i < 3; ++i)
                if (kept[i] != 0 && details[i]->isOpen()) details[i]->goTo(kept[i]);
        }
    } catch (...) {
        resyncActive_ = false;
        timer_.start(kTimer1Interval);
        throw;
    }
    resyncActive_ = false;
    timer_.start(kTimer1Interval);
}

void Data2::setPupilsListed(bool listed) {
    pupilsListed_ = listed;
    changed();
}

void Data2::filterChanged(const FilterRules &rules) {
    for (auto &f : frames_)
        if (f) f->filterChanged(rules);
}

void Data2::evidenceChanged() {
    for (auto &f : frames_)
        if (f) f->evidenceChanged();
}

void Data2::chooseBasisNeed(int index) {
    header_->chooseBasisNeed(index);
    basisNeedChanged();
}

void Data2::basisNeedChanged() {
    // Only the graph and report pages are redrawn for a new basis need; the data tabs are left as
    // they are.
    if (mainPage_ == 1) RefreshActivePage();
}

// ---------------------------------------------------------------- saving

std::vector<core::TableComponent *> Data2::walkTables() const {
    std::vector<core::TableComponent *> out;
    // The order matters to acPupilsPost: the effective year is posted first, then older years,
    // then GCSE, and a failure stops the walk at that point.
    for (int n = 0; n <= historyYearCount(); ++n) out.push_back(&data_.pupilData.taMinus(n));
    out.push_back(&data_.pupilData.taGcse);
    return out;
}

bool Data2::anyTableEditing() const {
    const auto tables = walkTables();
    return std::any_of(tables.begin(), tables.end(), [](core::TableComponent *t) { return editing(*t); });
}

void Data2::UpdateSaveState() {
    // Asks the tables themselves, so the flag is right again after a save that stopped halfway.
    saveEnabled_ = anyTableEditing();
    changed();
}

bool Data2::acPupilsPost() {
    // The list is fixed before anything is posted, because a posted table is no longer in edit and
    // could not be found again for the message.
    std::vector<core::TableComponent *> pending;
    for (core::TableComponent *t : walkTables())
        if (editing(*t)) pending.push_back(t);

    // Every check before the first post, so that a refusal leaves every table as it was.
    core::TableComponent &current = data_.pupilData.taMinus0;
    // Only the effective year's record and the GCSE record are checked ahead; an older year's
    // record can still be refused by its own post below.
    if (editing(current)) {
        auto reader = [&current](std::string_view f) { return current.field(f); };
        if (auto failure = core::checkPupilWindowYearRecord(reader, data_.aspects.OtherNeedCodes)) {
            ui_.inform(ui::MessageKind::Error, failure->message, kWindowHelpContext);
            UpdateSaveState();
            return false;
        }
    }
    core::TableComponent &gcse = data_.pupilData.taGcse;
    if (editing(gcse)) {
        auto reader = [&gcse](std::string_view f) { return gcse.field(f); };
        if (invalidGcseField(reader, data_.lookups.GcseGrades)) {
            ui_.inform(ui::MessageKind::Error, kGcseGradeRefused, KeyStage4Data::helpContext());
            UpdateSaveState();
            return false;
        }
    }

    auto nameOf = [this](core::TableComponent *t) {
        if (t == &data_.pupilData.taGcse) return std::string("Key Stage 4");
        // Slot 2 with effective year 2011 gives "2008/2009", the long form of that year's tab
        // caption.
        return academicYear(data_.years.EffectiveYear - t->slot(), false);
    };
    std::vector<std::string> saved;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        try {
            pending[i]->post();
            // Reached only if post() returned, so the table that failed is never listed as saved.
            saved.push_back(nameOf(pending[i]));
        } catch (const std::exception &e) {
            // The checks' own refusals have shown their message; other failures show theirs here.
            std::string text;
            if (!dynamic_cast<const core::PostAbandoned *>(&e)) text = userMessage(e);
            std::vector<std::string> unsaved;
            // Starts at the table that failed and takes in those not yet tried. If 2010/2011 was
            // saved and 2009/2010 fails before GCSE, the message names "2009/2010 and Key Stage 4"
            // as not saved.
            for (std::size_t j = i; j < pending.size(); ++j) unsaved.push_back(nameOf(pending[j]));
            // A refusal that has already shown its message, with nothing saved before it, needs no
            // second one.
            if (!saved.empty() || !text.empty()) {
                if (!text.empty()) text += "\r\r";
                if (!saved.empty()) text += "The changes to " + joined(saved) + " were saved. ";
                text +=
                    "The changes to " + joined(unsaved) + " were not saved and can still be corrected or cancelled.";
                ui_.inform(ui::MessageKind::Error, text, kWindowHelpContext);
            }
            UpdateSaveState();
            return false;
        }
    }
    // A save with nothing pending does not count, so the drill-down is not made to redraw for it.
    if (modes_.ChartDrillDownEdit && !pending.empty()) chartDrillDownSaved_ = true;
    UpdateSaveState();
    RefreshActivePage();
    return true;
}

void Data2::acPupilsCancel() {
    for (core::TableComponent *t : walkTables())
        if (editing(*t)) t->cancel();
    // Follows the cancels, so the frame reads the records without the dropped edits.
    RefreshActivePage();
    UpdateSaveState();
}

void Data2::changed() {
    // The view is optional; until setView is called, changes of state are simply not announced.
    if (view_) view_->stateChanged();
}

}  // namespace tarlo::pupils
