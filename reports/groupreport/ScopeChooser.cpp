/*
 * Holds the state behind the scope dialog, free of widgets, and runs the whole scope step. Typing,
 * list picks and focus events change a row's number, name and found flag, and OK is offered from
 * those. The choice itself is the record the lookup cursor stands on: typing seeks it, a list pick
 * goes to it, and bbOKClick copies the globals from it. The tables must therefore stay open, and
 * the cursor unmoved, from the choice until OK; chooseAnalysisScope keeps them open, then checks
 * the choice against the current year's pupils.
 */
#include "reports/groupreport/ScopeChooser.h"

#include "core/GlobalVariables.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/CursorReading.h"
#include "core/ui/UserInterface.h"

namespace tarlo::reports::groupreport {

ScopeChooser::ScopeChooser(core::TdmLookup &lookupTables, core::InstallationFlags &installation, bool vorn,
                           std::string caption)
    : lookupTables_(lookupTables), installation_(installation), vorn_(vorn), caption_(std::move(caption)) {}

// A kind other than Authority gets the schools table. The cursor is the shared one, so an order
// set through the result stays set.
ScopeChooser::Table ScopeChooser::table(ScopeKind which) const {
    if (which == ScopeKind::Authority) return {lookupTables_.taAuths, "LEA_NUM", "LEA", "LEA_NUM", "LEA", 3};
    return {lookupTables_.taSchools, "SCHOOL_NUM", "NAME", "SCHOOL_NUM", "NAME", 7};
}

void ScopeChooser::RadioButtonClick(ScopeKind kind) {
    if (kind == ScopeKind::Authority && !vorn_) return;
    kind_ = kind;
}

// The length is tested besides the flag because a number picked from the list comes from the
// table: a school stored with a 6-character number is found, yet OK stays off.
bool ScopeChooser::okEnabled() const {
    switch (kind_) {
    case ScopeKind::All: return true;
    case ScopeKind::Authority: return authorityFound_ && authority_.number.size() == 3;
    case ScopeKind::School: return schoolFound_ && school_.number.size() == 7;
    }
    return false;
}

bool ScopeChooser::takeDropDown(ScopeKind which) {
    Row &r = row(which);
    const bool drop = r.dropDown;
    r.dropDown = false;
    return drop;
}

// Clearing the flag first keeps OK off unless the seek hits. With "302" in the school row the
// length is 3, not 7, so the name is blanked and no seek is made.
void ScopeChooser::numberChanged(ScopeKind which, const std::string &text) {
    Row &r = row(which);
    bool &found = which == ScopeKind::Authority ? authorityFound_ : schoolFound_;
    const Table t = table(which);
    r.number = text;
    found = false;
    if (text.size() != t.numberLength) {
        r.name.clear();
        return;
    }
    t.cursor.setOrder(t.numberTag);
    // A typed seek: the number is looked for as it stands.
    if (t.cursor.seek(dbf::Value::text(text))) {
        r.name = core::trimmedText(t.cursor, t.nameField);
        found = true;
        return;
    }
    // No such number: the list is asked for. The typed number stays in the row, so enter() leaves
    // the row alone when the list takes focus.
    t.cursor.setOrder(t.nameTag);
    t.cursor.first();
    r.name.clear();
    r.dropDown = true;
}

void ScopeChooser::dropDown(ScopeKind which) {
    const Table t = table(which);
    Row &r = row(which);
    t.cursor.setOrder(t.nameTag);
    // Tested before the number is cleared: with a number in the row the cursor stays where it is.
    if (r.number.empty()) t.cursor.first();
    r.number.clear();
    (which == ScopeKind::Authority ? authorityFound_ : schoolFound_) = false;
}

void ScopeChooser::enter(ScopeKind which) {
    Row &r = row(which);
    if (!r.number.empty()) return;
    r.name.clear();
    r.dropDown = true;
    (which == ScopeKind::Authority ? authorityFound_ : schoolFound_) = false;
}

void ScopeChooser::comboChange(ScopeKind which) {
    const Table t = table(which);
    t.cursor.setOrder(t.nameTag);
}

// No record number means nothing was picked, and the row stays as dropDown left it. A record with
// a blank name returns before the flag is set.
void ScopeChooser::closeUp(ScopeKind which, std::optional<std::uint32_t> recno) {
    if (!recno) return;
    const Table t = table(which);
    t.cursor.goTo(*recno);
    Row &r = row(which);
    r.name = core::trimmedText(t.cursor, t.nameField);
    if (r.name.empty()) return;
    r.number = core::trimmedText(t.cursor, t.numberField);
    (which == ScopeKind::Authority ? authorityFound_ : schoolFound_) = true;
}

bool ScopeChooser::bbOKClick() {
    if (!okEnabled()) return false;
    core::InstallationFlags &inst = installation_;
    // On an LA module the LA fields are not part of the choice and keep what they held.
    if (vorn_) {
        inst.LaNumber.clear();
        inst.LaName.clear();
    }
    inst.SchoolNumber.clear();
    inst.SchoolName.clear();
    inst.SchoolType.clear();
    if (kind_ == ScopeKind::Authority) {
        core::TableComponent &a = lookupTables_.taAuths;
        inst.LaNumber = core::trimmedText(a, fields::Auths::LEA_NUM.name);
        inst.LaName = core::trimmedText(a, fields::Auths::LEA.name);
    } else if (kind_ == ScopeKind::School) {
        core::TableComponent &s = lookupTables_.taSchools;
        inst.SchoolNumber = core::trimmedText(s, fields::Schools::SCHOOL_NUM.name);
        inst.SchoolName = core::trimmedText(s, fields::Schools::NAME.name);
        inst.SchoolType = core::trimmedText(s, fields::Schools::TYPE.name);
    }
    return true;
}

namespace {

// Opens a lookup table for the chooser and leaves it as it was found.
class OpenedLookup {
public:
    OpenedLookup(core::TableComponent &t, const char *order) : t_(t), opened_(!t.isOpen()) {
        if (opened_) t_.open();
        t_.clearFilter();
        t_.setOrder(order);
        t_.first();
    }
    ~OpenedLookup() {
        // An exception leaving a destructor would end the program, so failures here are swallowed.
        try {
            if (!t_.isOpen()) return;
            t_.clearFilter();
            t_.setOrder("");
            if (opened_) t_.close();
        } catch (...) {}
    }
    OpenedLookup(const OpenedLookup &) = delete;
    OpenedLookup &operator=(const OpenedLookup &) = delete;

private:
    core::TableComponent &t_;
    bool opened_;
};

// True when the current year holds a record with `value` in the tag's field.
bool currentYearHolds(core::TdmPupilData &pupilData, const char *tag, const std::string &value) {
    core::TableComponent &m = pupilData.taLookupLists;
    const bool opened = !m.isOpen();
    if (opened) m.open();
    const std::string order = m.order();
    m.setOrder(tag);
    const bool found = m.seek(dbf::Value::text(value));
    if (opened)
        m.close();
    else
        m.setOrder(order);
    return found;
}

}  // namespace

bool chooseAnalysisScope(const ScopeParts &parts, ui::UserInterface &ui, const std::string &caption,
                         const RunScopeChooser &run) {
    core::InstallationFlags &inst = parts.installation;
    if (!inst.VornModule && !inst.LaModule) return true;
    // Declared before the chooser, so the tables outlive it and each return below closes those
    // opened here.
    std::optional<OpenedLookup> auths;
    if (inst.VornModule) auths.emplace(parts.lookupTables.taAuths, "LEA");
    OpenedLookup schools(parts.lookupTables.taSchools, "NAME");
    ScopeChooser chooser(parts.lookupTables, inst, inst.VornModule,
                         inst.VornModule ? kComparisonScopeCaption : caption);
    if (!run(chooser)) return false;
    // On a Vorn module bbOKClick has emptied both numbers, so at most one is filled: an LA meets
    // the first test, a school the second, and All passes both. On an LA module the LA number can
    // be filled without having been chosen, hence the VornModule test.
    if (inst.VornModule && !inst.LaNumber.empty()) {
        if (!currentYearHolds(parts.pupilData, "LEA_NUM", inst.LaNumber)) {
            ui.inform(ui::MessageKind::Warning,
                      "There are no records for Local Authority " + inst.LaNumber + ", " + inst.LaName);
            return false;
        }
    } else if (!inst.SchoolNumber.empty() && !currentYearHolds(parts.pupilData, "SCHOOL_NUM", inst.SchoolNumber)) {
        ui.inform(ui::MessageKind::Warning,
                  "There are no records for DfE " + inst.SchoolNumber + ", " + inst.SchoolName);
        return false;
    }
    return true;
}

}  // namespace tarlo::reports::groupreport
