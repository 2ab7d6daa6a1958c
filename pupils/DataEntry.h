#pragma once
// `TfrmDataEntry` without its widgets: the year-data frame of the per-pupil window. It binds to
// one academic year's table, works out for each of its 78 entries (26 aspects x result, current-
// year target, year-ahead target) the code, the hint, the font colour and the background that
// the Qt frame paints, keeps the subject-group averages, writes the user's choices into the
// record, and answers the entries' context menu (copy to a group, verify automatic targets, the
// audit history of one entry). Nothing is read back from a widget: the record, the History rows
// and the audit trail's edit capture and target session are the state.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/audit/AutoTargets.h"
#include "core/dbf/cursor/Cursor.h"
#include "pupils/PupilFrame.h"
#include "pupils/PupilWindowData.h"

namespace tarlo::core {
class AuditTrail;
class TdmAudit;
class TdmPupilData;
struct LookupLists;
struct SettingsGlobals;
class PupilDataHandlers;
class TableComponent;
class TargetEditSession;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

inline constexpr int kEntryCount = 78;
inline constexpr const char *kInvalidFrameYear = "Invalid sFrameYear, greater than ThisYear";

// Entry e (0..77): kind e / 26, aspect e % 26.
enum class EntryKind { Result = 0, Target1 = 1, Target2 = 2 };
inline EntryKind entryKind(int entry) { return static_cast<EntryKind>(entry / core::kAspectCount); }
inline int entryAspect(int entry) { return entry % core::kAspectCount; }
inline int entryOf(EntryKind kind, int aspect) { return static_cast<int>(kind) * core::kAspectCount + aspect; }

enum class EntryFont { WindowText, Blue, Gray, Purple, Red, Green };
enum class EntryBackground { Window, PaleYellow, PaleGreen, Yellow };
// 0xRRGGBB of each, as the frame paints them.
std::uint32_t entryFontRgb(EntryFont font);
std::uint32_t entryBackgroundRgb(EntryBackground background);

struct EntryLook {
    int code = 0;  // the record's value; 0 none
    std::string hint;
    EntryFont font = EntryFont::WindowText;
    EntryBackground background = EntryBackground::Window;
    bool readOnly = true;  // also: no drop-down button
    bool visible = true;
};

// The averages' subject groups, in the order of the boxes.
enum class AverageGroup { LL = 0, MA, SCI, Core, FND, PS, All };
inline constexpr int kAverageGroupCount = 7;
// "edLLAvg", "edLLT1Avg", ... the box of a group and kind.
std::string averageBoxName(AverageGroup group, EntryKind kind);

// One item of the entries' context menu.
struct MenuItem {
    bool visible = false;
    bool enabled = false;
    std::string caption;
    int tag = 0;
};

struct DataMenu {
    EntryKind kind = EntryKind::Result;  // pmData's Tag
    std::string field;                   // the entry's field
    MenuItem miCopyAll, N1, miCopySubject, miVerifyAll, miUnverifyAll, miVerifySubject, miUnverifySubject,
        miVerifyAspect, miViewSummary, miViewDetail;
};

// The evidence side of the frame, given by whoever builds evidence; without it the evidence
// buttons and the evidence page are hidden.
class FrameEvidence {
public:
    virtual ~FrameEvidence() = default;
    // At each showing of the window, with its modes.
    virtual void prepare(PupilWindowHost &host, const PupilWindowModes &modes) = 0;
    // The aspects with evidence of the pupil for the year (the enabled evidence buttons).
    virtual core::PerAspect<bool> aspectsWithEvidence(double pupilId, int year) = 0;
    // The browser over the aspect's evidence, or "There is no evidence for 2011 supporting
    // Reading for this child"; `anchorLeft/Top` the button's screen corner.
    virtual void showForAspect(int aspect, int anchorLeft, int anchorTop) = 0;
    // The evidence page.
    virtual void setYear(int year) = 0;
    virtual void setSubject(int node) = 0;
    virtual void refresh() = 0;
    virtual QWidget *widget() = 0;
};

// What the frame uses besides the context: the pupil data module's handlers (the lock test
// before an edit; may be null in tests, then the table is put into edit directly) and the audit
// trail (the values captured when the edit began and the target session).
struct DataEntryServices {
    core::PupilDataHandlers *handlers = nullptr;
    core::AuditTrail *audit = nullptr;
};

// A read-only view of History rows of the pupil and a field while it lives (a key range, newest
// first); the whole table again afterwards.
class HistoryRange {
public:
    HistoryRange(core::TableComponent &table, std::string key);
    ~HistoryRange();
    HistoryRange(const HistoryRange &) = delete;
    HistoryRange &operator=(const HistoryRange &) = delete;
    dbf::Cursor &table();

private:
    core::TableComponent &table_;
};

// What ViewHistoryClick opens the audit history window with.
struct HistoryRequest {
    bool detail = false;
    std::string targetKind;  // "Results", "Targets1", "Targets2"
    std::string caption;
    std::unique_ptr<HistoryRange> rows;
};

class DataEntry {
public:
    DataEntry(DataEntryData data, ui::UserInterface &ui, DataEntryServices services);
    ~DataEntry();
    DataEntry(const DataEntry &) = delete;
    DataEntry &operator=(const DataEntry &) = delete;

    // Told when the looks, averages or captions change (the Qt frame repaints).
    std::function<void()> onChange;

    // ---- PupilFrame's calls, as the Qt frame passes them on
    void InitialiseDataEntryFrame(PupilWindowHost &host);
    void prepare(const PupilWindowModes &modes);
    // Binds to the tab's year when it is another one (true then: every entry is recoloured).
    bool ShowFrameForYearTab(int tab);
    void RefreshDataEntry();
    void release();

    // ---- fixed shape
    // "cbReading", "cbReadingT1", "cbReadingT2" ...
    std::string entryName(int entry) const;
    std::string entryField(int entry) const;
    // Items ("level<TAB>code") of an aspect's scale; the same for its three entries.
    const std::vector<std::string> &entryItems(int aspect) const;
    // The entries in tab order ("Vertical": column by column; "Horizontal": row by row).
    const std::vector<int> &tabOrder() const { return tabOrder_; }
    const std::string &tabPreference() const { return tabPreference_; }
    void ApplyTabOrder();
    // T1 and T2 columns and their average boxes.
    bool targetColumnVisible(EntryKind kind) const;
    void ShowTargetColumns();

    // ---- the year
    // False (after "Invalid sFrameYear, greater than ThisYear") for a year after the current
    // one; the frame stays on its tables.
    bool SetFrameYear(const std::string &year);
    int frameYear() const { return year_; }
    int yearOffset() const { return offset_; }
    bool FrameEditable() const { return editable_; }
    // Why the results and targets shown cannot be changed, for the frame to show above them and
    // for a key typed into them to answer with; empty where they can be changed.
    std::string readOnlyNotice() const;
    bool frameHasHistory() const { return year_ >= 2000; }
    const std::string &resultsCaption() const { return resultsCaption_; }
    const std::string &evidenceCaption() const { return evidenceCaption_; }
    const std::string &baseHint(EntryKind kind) const { return baseHints_[static_cast<std::size_t>(kind)]; }
    core::TableComponent *frameTable() const { return table_; }
    core::TableComponent *frameHistoryTable() const { return history_; }

    // ---- entries
    EntryLook look(int entry) const;
    // The hint and colour of an entry when its value is not being edited (LoadAspectHints).
    const std::string &storedHint(int entry) const { return hints_[static_cast<std::size_t>(entry)]; }
    EntryFont storedFont(int entry) const { return fonts_[static_cast<std::size_t>(entry)]; }
    bool checkAutoTargets(EntryKind kind) const;

    // The user chose `code` (0: cleared). The record goes into edit first (false, the value
    // kept, when it is locked by another user or the entry is read-only).
    bool entryChanged(int entry, int code);
    void entryEntered(int entry);
    // Leaving an entry: a changed one recomputes the averages its aspect counts in.
    void entryExited(int entry);
    // The averages the last exit, copy or refresh recomputed, by group and kind.
    const std::vector<std::pair<AverageGroup, EntryKind>> &lastRecomputed() const { return recomputed_; }
    std::string averageText(AverageGroup group, EntryKind kind) const;
    double average(AverageGroup group, EntryKind kind) const;

    // The table went back to browse state (post, cancel): hints and colours from the new
    // History rows, pending verifications dropped.
    void dsPupilDataStateChange();

    // ---- the context menu
    DataMenu DataComboContextPopup(int entry);
    void CopyToGroup(EntryKind kind, const std::string &group);
    // From the menu last built: miCopyAll, miCopySubject.
    void miCopyAllClick();
    void miCopySubjectClick();
    void VerifyGroup(const std::string &group, bool verify);
    void miVerifyAllClick() { VerifyGroup("ALL", true); }
    void miUnverifyAllClick() { VerifyGroup("ALL", false); }
    void miVerifySubjectClick();
    void miUnverifySubjectClick();
    void miVerifyAspectClick();
    // The audit history of the menu's entry; null when the frame has no history table.
    std::unique_ptr<HistoryRequest> ViewHistoryClick(bool detail);

    // ---- evidence
    void setEvidence(FrameEvidence *evidence) { evidence_ = evidence; }
    bool evidenceShown() const { return evidence_ != nullptr; }
    const core::PerAspect<bool> &evidenceButtons() const { return evidenceButtons_; }
    void EvidenceSpeedButtonClick(int aspect, int left, int top);
    // Evidence was added, edited or deleted: the buttons and the page are read again.
    void evidenceChanged();

private:
    struct Origin {
        bool found = false;
        int method = -1;
        double stamp = 0;
        bool hasOlder = false;
        int olderMethod = -1;
        double olderStamp = 0;
    };
    core::AutoTargetParts autoTargetParts() const;
    void LoadAspectHints();
    void loadHints(EntryKind kind, const std::map<std::string, Origin> &origins);
    std::map<std::string, Origin> readOrigins();
    void findAutoTargets();
    void recomputeAll();
    void recompute(AverageGroup group, EntryKind kind);
    void recomputeForAspect(int aspect, EntryKind kind);
    bool beginEdit();
    int code(int entry) const;
    int oldCode(int entry) const;
    bool readOnly(int entry) const;
    bool editing() const;
    void setCode(int entry, int code);
    void bindTable();
    int methodId(const char *name) const;
    core::TargetEditSession *session() const;
    void changed();
    void RefreshEvidenceButtons();

    DataEntryData data_;
    ui::UserInterface &ui_;
    DataEntryServices services_;
    PupilWindowHost *host_ = nullptr;
    FrameEvidence *evidence_ = nullptr;
    PupilWindowModes modes_;

    std::array<std::vector<std::string>, core::kAspectCount> items_;
    std::vector<int> tabOrder_;
    std::string tabPreference_;

    int year_ = 0;
    int offset_ = 0;
    bool editable_ = false;
    std::string resultsCaption_, evidenceCaption_;
    std::array<std::string, 3> baseHints_;
    core::TableComponent *table_ = nullptr;
    core::TableComponent *history_ = nullptr;
    std::vector<dbf::Subscription> subscriptions_;

    std::array<std::string, kEntryCount> hints_;
    std::array<EntryFont, kEntryCount> fonts_{};
    std::array<bool, kEntryCount> modified_{};
    std::array<bool, 3> checkAuto_{};

    struct Sum {
        double sum = 0;
        int count = 0;
        double average = 0;
    };
    std::array<std::array<Sum, kAverageGroupCount>, 3> averages_{};
    std::vector<std::pair<AverageGroup, EntryKind>> recomputed_;

    DataMenu menu_;
    int menuEntry_ = -1;
    core::PerAspect<bool> evidenceButtons_{};
};

}  // namespace tarlo::pupils
