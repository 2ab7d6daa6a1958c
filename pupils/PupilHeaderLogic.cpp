/*
 * Works out the header text, the look of the needs panel, the basis-need list and the
 * audit-history access for the current pupil of taMinus0, leaving drawing to the caller. prepare
 * stores the window modes and locks or unlocks the basis need, so it has to run before refresh,
 * which reads those modes. refresh and needsEdited both rebuild the list through PupilBasisNeeds,
 * but differ in how they carry the old choice over. The history methods share one needs-history
 * table, so they have to leave its order, position and scope fit for the next user.
 */
#include "pupils/PupilHeaderLogic.h"

#include <algorithm>

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/CalculatedFields.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableComponent.h"

namespace tarlo::pupils {

namespace {

namespace S = fields::Schools;
namespace Y = fields::Year;

constexpr std::size_t kNeedFieldWidth = 10;  // NEED of the needs history
constexpr const char *kIgnore = "Ignore";

// The test is made on the trimmed code and is case-sensitive: blanks and " None " do not count as
// a need, but "none" would.
bool isNeed(std::string_view code) {
    const std::string t = core::trimmed(code);
    return !t.empty() && t != "None";
}

}  // namespace

std::string PupilHeaderText(const PupilHeaderFields &f, const std::optional<std::string> &schoolName) {
    std::string text = core::trimmed(f.forename) + " " + core::trimmed(f.surname);
    if (!core::trimmed(f.ncYear).empty()) text += ", Year group " + core::trimmed(f.ncYear);
    if (!core::trimmed(f.className).empty()) text += ", Class " + core::trimmed(f.className);
    if (!f.leavingDate.isBlank()) text += ": Leaver on " + core::dayMonthYear(f.leavingDate);
    if (schoolName) text += ", DfE " + core::trimmed(f.schoolNumber) + ", " + *schoolName;
    return text;
}

// The match is exact, and any other school type gets an empty list.
std::vector<std::string> ProvisionItems(std::string_view schoolType) {
    if (schoolType == "Special school") return {"Special school"};
    if (schoolType == "Pupil referral unit") return {"Pupil referral unit"};
    if (schoolType == "Mainstream school") return {"Mainstream school", "Resourced provision", "Special unit"};
    return {};
}

std::vector<std::string> SenStatusItems(const std::vector<std::string> &senStatusNames) {
    std::vector<std::string> items;
    for (const std::string &entry : senStatusNames) {
        // Splits at the first '=', so "A=B=C" becomes name "B=C" with code "A". An entry without
        // '=' serves as both name and code.
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos)
            items.push_back(entry + "\t" + entry);
        else
            items.push_back(entry.substr(eq + 1) + "\t" + entry.substr(0, eq));
    }
    return items;
}

// `need` has to be 0 to 2. A negative value turns into a huge index in the cast, so at() throws
// std::out_of_range for it as well.
std::string NeedsHistorySummaryCaption(int need) {
    return std::string("View summary audit history for ") + kNeedCaptions.at(static_cast<std::size_t>(need));
}

std::string NeedsHistoryDetailCaption(int need) {
    return std::string("View detailed audit history for ") + kNeedCaptions.at(static_cast<std::size_t>(need));
}

NeedsPanelLook NeedsLook(const PupilWindowModes &modes, std::string_view schoolType, bool runningAsEarlierYear) {
    NeedsPanelLook look;
    // Provision is open to change only for a mainstream school, since ProvisionItems offers the
    // other types one entry at most.
    look.provisionReadOnly = !(modes.PupilDataEditable && schoolType == "Mainstream school");
    look.needsReadOnly = !modes.PupilDataEditable;
    look.earlierYearCaptions = runningAsEarlierYear;
    look.historicEditHeader = modes.HistoricEditMode;
    return look;
}

std::vector<std::string> PupilBasisNeeds(std::string_view learnDiff, std::string_view otherNeed1,
                                         std::string_view otherNeed2) {
    std::vector<std::string> needs;
    for (std::string_view code : {learnDiff, otherNeed1, otherNeed2})
        if (isNeed(code)) needs.push_back(core::trimmed(code));
    // "Ignore" goes in last whatever the pupil has, so the list is never empty and index 0 is
    // valid. EditBasisNeed also relies on it being last. Equal codes are not merged.
    needs.emplace_back(kIgnore);
    return needs;
}

namespace {

// Sets index and choice together so that they cannot drift apart; `index` must lie within the
// current list.
void choose(BasisNeed &basis, int index) {
    basis.index = index;
    basis.choice = basis.needs.at(static_cast<std::size_t>(index));
}

int indexIn(const std::vector<std::string> &list, const std::string &text) {
    auto it = std::find(list.begin(), list.end(), text);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

void RefreshBasisNeed(BasisNeed &basis, std::vector<std::string> needs, bool resync) {
    basis.needs = std::move(needs);
    // Searches by text, because a need can move between reads: with choice B, going from {A, B,
    // Ignore} to {B, Ignore} keeps B and changes the index from 1 to 0.
    const int kept = resync ? indexIn(basis.needs, basis.choice) : -1;
    choose(basis, kept >= 0 ? kept : 0);
}

void EditBasisNeed(BasisNeed &basis, std::vector<std::string> needs) {
    // The old place and size have to be taken before the list is replaced. The choice text
    // survives the move and is looked up again in the new list.
    const int a = indexIn(basis.needs, basis.choice);
    const int oldSize = static_cast<int>(basis.needs.size());
    basis.needs = std::move(needs);
    const int size = static_cast<int>(basis.needs.size());
    // One entry means that "Ignore" alone is left.
    if (size == 1) {
        choose(basis, 0);
        return;
    }
    if (int now = indexIn(basis.needs, basis.choice); now >= 0) {
        choose(basis, now);
        return;
    }
    // Here the chosen need has gone. From {A, B, C, Ignore} with B chosen (a = 1), replacing B by
    // D keeps the size at 4 and selects D at index 1; clearing B gives {A, C, Ignore} and selects
    // A at index 0. Clearing a chosen C (a = 2, new size 3) would land on "Ignore", so the first
    // entry is taken instead.
    if (a == -1 || a >= size - 1)
        choose(basis, 0);
    else if (size == oldSize)
        choose(basis, a);
    else
        choose(basis, a == 0 ? 0 : a - 1);
}

void LockBasisNeed(BasisNeed &basis) {
    // Index, choice and list are reset together, so readers of the basis need see a consistent
    // "Ignore"; readOnly then makes chooseBasisNeed return at once.
    basis.needs = {kIgnore};
    basis.choice = kIgnore;
    basis.index = 0;
    basis.readOnly = true;
}

// The tables are held by reference, and Sources is itself a set of references, so whatever they
// refer to must outlive this object.
PupilHeaderLogic::PupilHeaderLogic(core::TableComponent &taMinus0, core::TableComponent &schools,
                                   core::TableComponent &needsHistory, Sources sources)
    : taMinus0_(taMinus0), schools_(schools), needsHistory_(needsHistory), sources_(sources) {}

void PupilHeaderLogic::prepare(const PupilWindowModes &modes) {
    modes_ = modes;
    look_ = NeedsLook(modes, sources_.installation.SchoolType, sources_.years.RunningAsEarlierYear);
    // Unlocking clears the flag alone; the list may still be the bare "Ignore" until refresh
    // rebuilds it.
    if (sources_.analysis.BasisNeedSetting == 0)
        LockBasisNeed(basis_);
    else
        basis_.readOnly = false;
}

// Reads the current record, so refresh calls it only after checking that taMinus0 is open and not
// empty.
PupilHeaderFields PupilHeaderLogic::headerFields() const {
    PupilHeaderFields f;
    f.forename = core::fieldText(taMinus0_, Y::FORENAME.name);
    f.surname = core::fieldText(taMinus0_, Y::SURNAME.name);
    f.ncYear = taMinus0_.lookupField(fields::NcYears::NC_YEAR.name).asText();
    f.className = core::fieldText(taMinus0_, Y::CLASS.name);
    f.leavingDate = taMinus0_.lookupField(fields::Pupils::DOL.name).asDate();
    f.schoolNumber = core::trimmedText(taMinus0_, Y::SCHOOL_NUM.name);
    return f;
}

void PupilHeaderLogic::refresh(bool resync) {
    const bool pupil = taMinus0_.isOpen() && !taMinus0_.isEmpty();
    if (pupil) {
        const PupilHeaderFields f = headerFields();
        std::optional<std::string> schoolName;
        const core::InstallationFlags &inst = sources_.installation;
        // The school is named only in a drill-down view of an LA or Vorn installation that has no
        // school number of its own. "Unknown school" stands when the schools table is closed or
        // lacks the number.
        if ((inst.LaModule || inst.VornModule) && modes_.ChartDrillDownView && inst.SchoolNumber.empty()) {
            schoolName = "Unknown school";
            if (schools_.isOpen() && schools_.locate(S::SCHOOL_NUM.name, dbf::Value::text(f.schoolNumber)))
                schoolName = core::trimmedText(schools_, S::NAME.name);
        }
        headerText_ = PupilHeaderText(f, schoolName);
    } else {
        headerText_.clear();
    }
    // With a setting of 0 the list locked by prepare is left alone. Without a pupil the list
    // shrinks to "Ignore".
    if (sources_.analysis.BasisNeedSetting > 0) {
        if (pupil)
            RefreshBasisNeed(basis_,
                             PupilBasisNeeds(core::fieldText(taMinus0_, Y::LEARN_DIFF.name),
                                             core::fieldText(taMinus0_, Y::OTHERNEED1.name),
                                             core::fieldText(taMinus0_, Y::OTHERNEED2.name)),
                             resync);
        else
            RefreshBasisNeed(basis_, {kIgnore}, resync);
    }
}

void PupilHeaderLogic::chooseBasisNeed(int index) {
    // An index outside the list, such as -1 for no selection, changes nothing and the host is not
    // told.
    if (basis_.readOnly || index < 0 || index >= static_cast<int>(basis_.needs.size())) return;
    choose(basis_, index);
    if (host_) host_->basisNeedChanged();
}

void PupilHeaderLogic::needsEdited(std::string_view learnDiff, std::string_view otherNeed1,
                                   std::string_view otherNeed2) {
    if (sources_.analysis.BasisNeedSetting == 0) return;
    const dbf::CursorState state = taMinus0_.state();
    // Text changes outside Edit and Insert are not user edits of the record, so they leave the
    // choice alone.
    if (state != dbf::CursorState::Edit && state != dbf::CursorState::Insert) return;
    EditBasisNeed(basis_, PupilBasisNeeds(learnDiff, otherNeed1, otherNeed2));
    if (host_) host_->basisNeedChanged();
}

// Needs a current pupil, which both callers check first. The result is used as a key prefix: the
// menu seeks it with Partial, and the view takes it as both ends of its scope.
std::string PupilHeaderLogic::needsHistoryKey(int need) const {
    // The PUPNEEDDAT key: the pupil key, then NEED as stored (padded to its width).
    return core::pupilKey(taMinus0_.field(Y::PUPIL_ID.name).asNumber()) +
           core::padRight(kNeedFields.at(static_cast<std::size_t>(need)), kNeedFieldWidth);
}

void PupilHeaderLogic::openNeedsHistory() {
    if (!needsHistory_.isOpen()) {
        needsHistory_.open();
        needsHistory_.setOrder("PUPNEEDDAT");
        needsHistory_.first();
    } else if (needsHistory_.order() != "PUPNEEDDAT") {
        needsHistory_.setOrder("PUPNEEDDAT");
    }
}

PupilHeaderLogic::NeedsHistoryMenu PupilHeaderLogic::needsHistoryMenu(int need) {
    NeedsHistoryMenu menu;
    menu.summaryCaption = NeedsHistorySummaryCaption(need);
    menu.detailCaption = NeedsHistoryDetailCaption(need);
    menu.detailVisible = sources_.user.IsSystemManager && sources_.settings.MainInstallation;
    if (taMinus0_.isOpen() && !taMinus0_.isEmpty()) {
        openNeedsHistory();
        // The seek below moves the shared cursor, so the record number is kept and restored
        // afterwards; 0 marks an empty table with nothing to go back to.
        const std::uint32_t at = needsHistory_.isEmpty() ? 0 : needsHistory_.recno();
        menu.summaryEnabled = needsHistory_.seek(needsHistoryKey(need), dbf::SeekMode::Partial);
        if (at) needsHistory_.goTo(at);
    }
    // Both histories draw on the same rows, so they are enabled together, even when the detail
    // entry is hidden.
    menu.detailEnabled = menu.summaryEnabled;
    return menu;
}

// Need 0 gives "LEARN_DIFF for " and the academic year, with "History for " in front when `detail`
// is set.
std::string PupilHeaderLogic::needsHistoryCaption(int need, bool detail) const {
    return std::string(detail ? "History for " : "") + kNeedFields.at(static_cast<std::size_t>(need)) + " for " +
           sources_.years.academicYearText();
}

// The scope belongs to the shared table and not to the view, so keep one view alive at a time:
// destroying one clears the scope for all.
PupilHeaderLogic::NeedsHistoryView::NeedsHistoryView(core::TableComponent &table, std::string key) : table_(table) {
    table_.setScope(key, key);
}

PupilHeaderLogic::NeedsHistoryView::~NeedsHistoryView() {
    // The table may have been closed while the view was alive, and then there is no scope to
    // clear.
    if (table_.isOpen()) table_.clearScope();
}

dbf::Cursor &PupilHeaderLogic::NeedsHistoryView::table() { return table_; }

// Returns null when there is no current pupil, so callers must check. The key is fixed here:
// moving to another pupil later does not narrow the view again.
std::unique_ptr<PupilHeaderLogic::NeedsHistoryView> PupilHeaderLogic::needsHistoryView(int need) {
    if (!taMinus0_.isOpen() || taMinus0_.isEmpty()) return nullptr;
    openNeedsHistory();
    return std::make_unique<NeedsHistoryView>(needsHistory_, needsHistoryKey(need));
}

}  // namespace tarlo::pupils
