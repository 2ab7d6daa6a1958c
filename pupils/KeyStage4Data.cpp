/*
 * Shows and changes a pupil's four GCSE grades directly in the GCSE table, keeping no copy of
 * them. The host and grade list come from initialise, and prepare must run before values can be
 * read or chosen. A choice is checked against the list, opens or adds the pupil's row if needed,
 * and stays pending there until the window saves.
 */
#include "pupils/KeyStage4Data.h"

#include <algorithm>

#include "pupils/EngineMessage.h"
#include "core/catalogue/TableFields.h"
#include "core/LookupLists.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/Text.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"

namespace tarlo::pupils {

namespace {

// Indexed by the numeric value of GcseBox, so the rows must stay in the order of that enum.
constexpr GcseBoxInfo kBoxes[kGcseBoxCount] = {
    {"cbEnglishPredicted", "ENG_PRED"},
    {"cbEnglishResult", "ENG_RES"},
    {"cbMathsPredicted", "MATHS_PRED"},
    {"cbMathsResult", "MATHS_RES"},
};

bool editing(const dbf::Cursor &t) {
    return t.isOpen() && (t.state() == dbf::CursorState::Edit || t.state() == dbf::CursorState::Insert);
}

}  // namespace

const GcseBoxInfo &gcseBoxInfo(GcseBox box) { return kBoxes[static_cast<int>(box)]; }

// Gives the first offending field in box order, or nothing when all pass. Blank grades pass, and
// the comparison is case-sensitive.
std::optional<std::string> invalidGcseField(const core::FieldReader &row, const std::vector<std::string> &grades) {
    for (const GcseBoxInfo &b : kBoxes) {
        const std::string grade = core::trimmed(core::fieldText(row(b.field)));
        if (!grade.empty() && std::find(grades.begin(), grades.end(), grade) == grades.end())
            return std::string(b.field);
    }
    return std::nullopt;
}

KeyStage4Data::KeyStage4Data(core::TdmPupilData &pupilData, const core::LookupLists &lookups, ui::UserInterface &ui)
    : pupilData_(pupilData), lookups_(lookups), ui_(ui) {}

void KeyStage4Data::initialise(PupilWindowHost &host) {
    host_ = &host;
    // The leading blank lets a grade be cleared; it also moves each lookup grade one place down,
    // so the first is item 1.
    items_.assign(1, std::string());
    items_.insert(items_.end(), lookups_.GcseGrades.begin(), lookups_.GcseGrades.end());
}

void KeyStage4Data::prepare(const PupilWindowModes &modes) {
    bound_ = true;
    readOnly_ = !modes.PupilDataEditable;
}

core::TableComponent &KeyStage4Data::gcse() const { return pupilData_.taGcse; }

bool KeyStage4Data::hasRow() const {
    const core::TableComponent &t = gcse();
    if (!t.isOpen()) return false;
    // A newly appended row counts before it is posted, even in an otherwise empty table; without
    // this its grades would read as blank.
    if (t.state() == dbf::CursorState::Insert || t.state() == dbf::CursorState::Edit) return true;
    return !t.isEmpty() && t.recno() != 0;  // (the last record is eof() after last())
}

std::string KeyStage4Data::value(GcseBox box) const {
    if (!bound_ || !hasRow()) return {};
    return core::trimmed(core::fieldText(gcse().field(gcseBoxInfo(box).field)));
}

bool KeyStage4Data::flagged(GcseBox box) const {
    const std::string v = value(box);
    return !v.empty() && std::find(items_.begin(), items_.end(), v) == items_.end();
}

bool KeyStage4Data::choose(GcseBox box, const std::string &typed) {
    if (!bound_ || readOnly_) return false;
    const std::string grade = core::upperAscii(core::trimmed(typed));
    if (!grade.empty() && std::find(items_.begin(), items_.end(), grade) == items_.end()) {
        ui_.inform(ui::MessageKind::Error, kGcseGradeRefused, helpContext());
        return false;
    }
    // Tested before any edit begins, so choosing the stored grade again leaves the record's state
    // alone.
    if (value(box) == grade) return true;  // nothing changes (also an empty choice for a pupil without a row)
    core::TableComponent &t = gcse();
    core::TableComponent &pupil = pupilData_.taMinus0;
    if (!t.isOpen() || !pupil.isOpen() || pupil.isEmpty() || pupil.recno() == 0) return false;
    try {
        // A second grade chosen before the save finds the table still in insert state and joins
        // the same row instead of appending another.
        if (!editing(t)) {
            if (hasRow()) {
                t.edit();
            } else {
                // The pupil's first grade: the pupil's row, written by the window's Save.
                t.append();
                core::CursorRecord(t).setValue(fields::Gcse::PUPIL_ID, pupil.field(fields::Year::PUPIL_ID.name));
            }
        }
        t.setField(gcseBoxInfo(box).field, dbf::Value::text(grade));
    } catch (const std::exception &e) {
        ui_.inform(ui::MessageKind::Error, userMessage(e), helpContext());
        // The edit or append may have begun before the failure, so the save state is refreshed
        // here too.
        if (host_) host_->UpdateSaveState();
        return false;
    }
    if (host_) host_->UpdateSaveState();
    return true;
}

}  // namespace tarlo::pupils
