/*
 * Keeps the list of a pupil's evidence for one year and subject, and carries out the actions on
 * its current item. refresh() rebuilds the list from the evidence table, and setYear(),
 * setSubject() and each saved change go through it, so `items_` and `current_` stay in step.
 * Actions that need the table first move it to the item's record number, and changes end in
 * evidenceWritten(), which refreshes and then tells the host. The listings for single aspects and
 * groups read the table separately and leave the page's list and selection alone.
 */
#include "pupils/evidence/EvidencePage.h"

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/ui/UserInterface.h"
#include "pupils/evidence/Evidence.h"

namespace tarlo::pupils::evidence {

namespace {

namespace Y = fields::Year;

// The periodic re-read of the pupil stops while the user chooses a file or fills the form.
class ResyncPause {
public:
    // Tied to scope so that the re-read starts again on every way out, early returns and
    // exceptions included. A page without a host simply has nothing to pause.
    explicit ResyncPause(PupilWindowHost *host) : host_(host) {
        if (host_) host_->stopResync();
    }
    ~ResyncPause() {
        if (host_) host_->startResync();
    }
    // A copy would start the re-read a second time, and perhaps while the first pause is still
    // meant to hold.
    ResyncPause(const ResyncPause &) = delete;
    ResyncPause &operator=(const ResyncPause &) = delete;

private:
    PupilWindowHost *host_;
};

// An index outside the list gives an empty text, so a short code list leaves a gap in a caption
// and is not read past its end.
std::string entry(const std::vector<std::string> &list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : std::string();
}

bool editing(const dbf::Cursor &t) {
    return t.state() == dbf::CursorState::Edit || t.state() == dbf::CursorState::Insert;
}

}  // namespace

BrowserPlacement placeForButton(int aspect, int buttonLeft, int frameTop) {
    // With the button at 300 and the frame at 80, aspect 11 gives left edge 484 and aspect 12
    // gives right edge 190; the top is 230 in both cases.
    if (aspect <= 11) return {buttonLeft + 184, frameTop + 150, false};
    return {buttonLeft - 110, frameTop + 150, true};
}

BrowserPlacement placeByCursor(int cursorX, int browserWidth, int screenRight, int windowTop) {
    // On a screen ending at 1280 with a browser 400 wide, a cursor at 840 just fits (840 + 20 +
    // 400 = 1260) and opens to the right. At 841 it flips, and the right edge stands at 821.
    if (cursorX + 20 + browserWidth > screenRight - 20) return {cursorX - 20, windowTop + 150, true};
    return {cursorX + 20, windowTop + 150, false};
}

EvidencePage::EvidencePage(EvidenceParts parts, ui::UserInterface &ui, EvidencePageServices services)
    : parts_(parts), ui_(ui), services_(std::move(services)) {}

// Gives no items while a row is being edited or inserted, so anything that refreshes the page must
// end the edit first. No test of the pupil is made here, unlike in aspectsWithEvidence().
std::vector<EvidenceItem> EvidencePage::pupilItems() {
    core::TableComponent &t = parts_.pupilData.taEvidence;
    if (!t.isOpen() || editing(t)) return {};
    return readEvidenceItems(t, parts_.aspects.AspectResultFields);
}

core::PerAspect<bool> EvidencePage::aspectsWithEvidence(double pupilId, int year) {
    core::PerAspect<bool> found{};
    // Reads through a second table component, so the row that the page's actions work on in
    // taEvidence is not the one moved here.
    core::TableComponent &t = parts_.pupilData.taEvidence2;
    if (!t.isOpen() || editing(t)) return found;
    const std::string y = std::to_string(year);
    for (const EvidenceItem &item : readEvidenceItems(t, parts_.aspects.AspectResultFields))
        if (item.pupilId == pupilId && item.year == y)
            for (std::size_t a = 0; a < found.size(); ++a) found[a] = found[a] || item.aspects[a];
    return found;
}

std::string EvidencePage::pupilName() const {
    const core::TableComponent &t = parts_.pupilData.taMinus0;
    return core::fieldText(t, Y::FORENAME.name) + " " + core::fieldText(t, Y::SURNAME.name);
}

std::string EvidencePage::noEvidenceText(int year, const std::string &what) const {
    return "There is no evidence for " + std::to_string(year) + " supporting " + what + " for this child";
}

void EvidencePage::showForAspect(int aspect, int buttonLeft, int frameTop) {
    if (aspect < 0 || aspect >= core::kAspectCount) return;
    const std::string code = entry(parts_.lookups.AspectCodes, aspect);
    std::vector<EvidenceItem> items = itemsOf(pupilItems(), std::to_string(year_), AspectTest{{aspect}});
    if (items.empty()) {
        ui_.inform(ui::MessageKind::Information, noEvidenceText(year_, code));
        return;
    }
    const core::TableComponent &t = parts_.pupilData.taMinus0;
    // This year text comes from `parts_.years`, not from the page's `year_`, so the two need not
    // agree.
    const std::string summer = " (Summer " + parts_.years.yearText() + ")";
    BrowserRequest r;
    r.year = std::to_string(year_);
    r.items = std::move(items);
    // The year is named by its end: 2011 shows as "2010/2011".
    r.caption = "Evidence for " + std::to_string(year_ - 1) + "/" + r.year + " supporting '" + code + "'";
    r.pupil = pupilName() + "\nNC Year " + t.lookupField(fields::NcYears::NC_YEAR.name).asText() + summer + "\nClass " +
              core::fieldText(t, Y::CLASS.name) + summer;
    r.placement = placeForButton(aspect, buttonLeft, frameTop);
    if (services_.showBrowser) services_.showBrowser(r);
}

// Works for the year passed in, not the page's own. The placement keeps its default, as no cursor
// or button position is known here; the caller has to set it.
std::optional<BrowserRequest> EvidencePage::listForAspect(int year, int aspect) {
    if (aspect < 0 || aspect >= core::kAspectCount) return std::nullopt;
    const std::string code = entry(parts_.lookups.AspectCodes, aspect);
    std::vector<EvidenceItem> items = itemsOf(pupilItems(), std::to_string(year), AspectTest{{aspect}});
    if (items.empty()) {
        ui_.inform(ui::MessageKind::Information, noEvidenceText(year, code));
        return std::nullopt;
    }
    const core::TableComponent &t = parts_.pupilData.taMinus0;
    BrowserRequest r;
    r.year = std::to_string(year);
    r.items = std::move(items);
    r.caption = "Evidence for " + r.year + " supporting '" + code + "'";
    r.pupil = pupilName() + "\nNC Year " + t.lookupField(fields::NcYears::NC_YEAR.name).asText() + "\nClass " +
              core::fieldText(t, Y::CLASS.name);
    return r;
}

std::optional<BrowserRequest> EvidencePage::listForGroup(int year, int group) {
    const std::optional<AspectTest> test = groupTest(group, parts_.lookups.Subjects);
    // A group without a test ends silently, whereas a valid group without items is reported to the
    // user.
    if (!test) return std::nullopt;
    const core::SubjectGroupRow *row = parts_.lookups.Subjects.groupByCode(listingGroupCode(group));
    // Without a row for the group, its code stands in for the abbreviation in both the message and
    // the caption.
    const std::string name = row ? row->abbreviation : std::string(listingGroupCode(group));
    std::vector<EvidenceItem> items = itemsOf(pupilItems(), std::to_string(year), *test);
    if (items.empty()) {
        ui_.inform(ui::MessageKind::Information, noEvidenceText(year, name));
        return std::nullopt;
    }
    const core::TableComponent &t = parts_.pupilData.taMinus0;
    BrowserRequest r;
    r.year = std::to_string(year);
    r.items = std::move(items);
    r.caption = "Evidence for " + r.year + " supporting '" + name + "'";
    r.pupil = pupilName() + "\nNC Year " + t.lookupField(fields::NcYears::NC_YEAR.name).asText() + "\nClass " +
              core::fieldText(t, Y::CLASS.name);
    return r;
}

void EvidencePage::setYear(int year) {
    year_ = year;
    refresh();
}

void EvidencePage::setSubject(int node) {
    // A refused node leaves the former subject and list as they were, with no refresh and no
    // message.
    if (node == kOtherSubjectsNode || !nodeTest(node, parts_.aspects.AspectResultFields)) return;
    subject_ = node;
    refresh();
}

void EvidencePage::refresh() {
    const std::optional<AspectTest> test = nodeTest(subject_, parts_.aspects.AspectResultFields);
    items_ = itemsOf(pupilItems(), std::to_string(year_), test ? *test : AspectTest{});
    // Keeps the position where it can: with the last of five items deleted, 4 becomes 3. A page
    // that was empty (-1) selects its first item once there is one.
    current_ = items_.empty() ? -1 : std::clamp(current_, 0, static_cast<int>(items_.size()) - 1);
    changed();
}

// Out-of-range indexes go to the nearest item, and an empty list gives -1. onChange is not called,
// since action() depends on whether there are items and not on which is current.
void EvidencePage::setCurrent(int index) {
    current_ = items_.empty() ? -1 : std::clamp(index, 0, static_cast<int>(items_.size()) - 1);
}

// The pointer leads into `items_` and dies with the next refresh(), so actions must finish with it
// before evidenceWritten().
const EvidenceItem *EvidencePage::currentItem() const {
    return current_ >= 0 && current_ < static_cast<int>(items_.size()) ? &items_[static_cast<std::size_t>(current_)]
                                                                       : nullptr;
}

void EvidencePage::changed() {
    if (onChange) onChange();
}

void EvidencePage::evidenceWritten() {
    // The list is rebuilt first, so the host finds the new items if it asks the page when told.
    refresh();
    if (host_) host_->evidenceChanged();
}

// After the evidence dialog: a row it left in edit is given up; a saved one is shown.
bool EvidencePage::formClosed(core::TableComponent &t, bool saved) {
    // Must come before evidenceWritten(): pupilItems() returns nothing while the table is in edit,
    // and the refreshed page would be empty.
    if (editing(t)) t.cancel();
    if (saved) evidenceWritten();
    return saved;
}

// Visibility follows the window's mode and the services supplied, enabling follows the data. In
// View mode Display takes the place of Add, Edit and Delete.
ActionState EvidencePage::action(EvidenceAction a) const {
    const bool view = modes_.PupilDataAccess == "View";
    const bool rows = !items_.empty();
    switch (a) {
    // Adding is open only at the top node of the subject tree and with a year set; it needs no
    // existing items.
    case EvidenceAction::Add: return {!view && bool(services_.form), subject_ == 0 && year_ > 0};
    case EvidenceAction::Edit: return {!view && bool(services_.form), rows};
    case EvidenceAction::Delete: return {!view, rows};
    case EvidenceAction::Display: return {view && bool(services_.form), rows};
    case EvidenceAction::Launch: return {true, rows};
    case EvidenceAction::Print:
    case EvidenceAction::Save: return {bool(services_.report), rows};
    }
    return {};
}

bool EvidencePage::positionOn(const EvidenceItem &item) {
    core::TableComponent &t = parts_.pupilData.taEvidence;
    if (!t.isOpen() || item.recno == 0) return false;
    t.goTo(item.recno);
    // The record number is read back, so a move that ended elsewhere stops the action before it
    // touches another row.
    return t.recno() == item.recno;
}

bool EvidencePage::acAddEvidenceExecute() {
    // Visible also implies that a form opener exists, so services_.form can be called below.
    if (!action(EvidenceAction::Add).visible || !action(EvidenceAction::Add).enabled) return false;
    ResyncPause pause(host_);
    const std::string year = std::to_string(year_);
    const std::optional<std::string> file = chooseEvidenceFile(ui_, year);
    core::TableComponent &t = parts_.pupilData.taEvidence;
    // A cancelled file choice stops here before a row is appended, and the order of the tests
    // keeps `*file` from being read when empty.
    if (!file || !appendNewEvidenceRow(parts_, ui_, t, year,
                                       parts_.pupilData.taMinus0.field(Y::PUPIL_ID.name).asNumber(), *file))
        return false;
    const bool saved = services_.form("Add", year, *file);
    // Runs while the re-read is still paused; `pause` ends only after the row is settled and the
    // page refreshed.
    return formClosed(t, saved);
}

bool EvidencePage::acEditEvidenceExecute() {
    const EvidenceItem *item = currentItem();
    if (!item || !action(EvidenceAction::Edit).visible || !positionOn(*item)) return false;
    ResyncPause pause(host_);
    core::TableComponent &t = parts_.pupilData.taEvidence;
    try {
        // An edit the table refuses is shown to the user and changes nothing; the pause ends with
        // the return.
        t.edit();
    } catch (const dbf::DbfError &e) {
        ui_.inform(ui::MessageKind::Error, e.what());
        return false;
    }
    const bool saved = services_.form("Edit", std::to_string(year_), {});
    return formClosed(t, saved);
}

bool EvidencePage::acDeleteEvidenceExecute() {
    const EvidenceItem *item = currentItem();
    if (!item || !action(EvidenceAction::Delete).visible) return false;
    const std::string question =
        "Are you sure you wish to delete '" + item->summary + "' as an item of evidence for " + pupilName() + "?";
    if (ui_.ask(ui::MessageKind::Confirmation, question, ui::Button::Yes | ui::Button::No) != ui::Button::Yes)
        return false;
    // The stored file stays: the pack removes files no row names any more.
    try {
        if (!positionOn(*item)) return false;
        parts_.pupilData.taEvidence.deleteRecord();
    } catch (const dbf::DbfError &e) {
        ui_.inform(ui::MessageKind::Error, e.what());
        return false;
    }
    // Reached only after a successful delete. `item` must not be used beyond this point, as the
    // refresh replaces the list.
    evidenceWritten();
    return true;
}

void EvidencePage::acEvidenceDetailsExecute() {
    const EvidenceItem *item = currentItem();
    // Asks for the opener itself and not for action(), so it does not depend on the mode. The
    // form's answer is ignored, and neither formClosed() nor a refresh follows.
    if (!item || !services_.form || !positionOn(*item)) return;
    ResyncPause pause(host_);
    services_.form("Display", std::to_string(year_), {});
}

void EvidencePage::acLaunchEvidenceExecute() {
    // Works from the item alone, without moving the table to its row.
    if (const EvidenceItem *item = currentItem(); item && services_.launch) services_.launch(*item);
}

void EvidencePage::acPrintEvidenceExecute() {
    if (services_.report && action(EvidenceAction::Print).enabled) services_.report(core::Year(year_), true);
}

void EvidencePage::acSaveEvidenceRprtExecute() {
    if (services_.report && action(EvidenceAction::Save).enabled) services_.report(core::Year(year_), false);
}

void EvidencePage::panelDoubleClick(int index, int y, int panelHeight) {
    setCurrent(index);
    if (!action(EvidenceAction::Launch).enabled) return;
    // On a panel 200 high, y up to 130 opens the file and 131 onwards opens the details. These go
    // to the edit form where editing is offered, else to the display form.
    if (y < panelHeight - 69) {
        acLaunchEvidenceExecute();
        return;
    }
    const ActionState edit = action(EvidenceAction::Edit);
    if (edit.visible && edit.enabled)
        acEditEvidenceExecute();
    else if (action(EvidenceAction::Display).visible)
        acEvidenceDetailsExecute();
}

}  // namespace tarlo::pupils::evidence
