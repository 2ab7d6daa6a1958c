/*
 * Holds the values of one additional qualification while it is edited and writes them to
 * taAddQuals on OK. The constructor copies the choice lists and, in Edit, the current record; the
 * setters and cbAcadYearChange then alter only these copies. bbOKClick checks them and hands the
 * write to writeRecord. The pupil's year group, read once at the start, limits the years offered
 * and gives the NC year for a chosen academic year. Both tables must therefore stand on the right
 * records when the editor is made, and still do so on OK.
 */
#include "pupils/additional/AddQualsEditor.h"

#include <algorithm>

#include "core/GlobalVariables.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"
#include "pupils/additional/EditorWrite.h"

namespace tarlo::pupils {

namespace AddQuals = fields::AddQuals;

// Nursery and reception lie below year 1 as -2, -1 and 0. One-digit years are padded, so 7 gives
// "Y07" and 11 gives "Y11"; outside -2 to 14 the text is empty.
std::string ncYearText(int yearGroup) {
    switch (yearGroup) {
    case -2: return "N1";
    case -1: return "N2";
    case 0: return "R";
    default: break;
    }
    if (yearGroup >= 1 && yearGroup <= 9) return "Y0" + std::to_string(yearGroup);
    if (yearGroup >= 10 && yearGroup <= 14) return "Y" + std::to_string(yearGroup);
    return {};
}

AddQualsEditor::AddQualsEditor(PupilRecordParts parts, ui::UserInterface &ui, EditorMode mode, ScreenBounds bounds,
                               QualTypeDialogRunner typeDialog)
    : parts_(parts), ui_(ui), mode_(mode), bounds_(bounds), typeDialog_(std::move(typeDialog)) {
    core::TableComponent &pupil = parts_.lists.dmPupilData.taMinus0;
    yearGroup_ = core::integerField(pupil, fields::Year::YEAR_GRP.name);
    caption_ = modeText(mode) + " additional qualification for " + core::fieldText(pupil, fields::Year::FORENAME.name) +
               " " + core::fieldText(pupil, fields::Year::SURNAME.name);
    types_ = parts_.lists.lookups.QualificationTypes;
    levels_ = parts_.lists.lookups.NqfLevels;
    years_ = parts_.years.AcademicYearList;
    // The earliest year offered is the pupil's first nursery year.
    const int offered = std::max(0, yearGroup_ + 3);
    if (years_.size() > static_cast<std::size_t>(offered)) years_.resize(static_cast<std::size_t>(offered));
    // In Add the fields stay empty, so each required one has to be filled before OK succeeds.
    if (mode != EditorMode::Edit) return;
    core::TableComponent &quals = parts_.lists.dmPupilData.taAddQuals;
    acadYear_ = core::fieldText(quals, AddQuals::ACAD_YEAR.name);
    ncYear_ = core::fieldText(quals, AddQuals::QUAL_NCYR.name);
    qualType_ = core::fieldText(quals, AddQuals::QUAL_TYPE.name);
    nqfLevel_ = core::fieldText(quals, AddQuals::NQF_LEVEL.name);
    note_ = core::fieldText(quals, AddQuals::QUAL_NOTE.name);
    // A year no longer offered (earlier than the years the program keeps) stays choosable, so
    // that editing the details does not force another year on the qualification.
    if (!acadYear_.empty() && std::find(years_.begin(), years_.end(), acadYear_) == years_.end())
        years_.push_back(acadYear_);
}

int AddQualsEditor::noteBytes() { return AddQuals::QUAL_NOTE.width; }

// An index outside the list, such as -1 for no selection, changes nothing.
void AddQualsEditor::cbAcadYearChange(int index) {
    if (index < 0 || index >= static_cast<int>(years_.size())) return;
    acadYear_ = years_[static_cast<std::size_t>(index)];
    // Years back from the effective year, read from the year itself ("2008/2009" ends in 2009);
    // for the years listed that is the item's index.
    int back = index;
    // With an effective year of 2012, "2008/2009" is 2012 - 2009 = 3 years back, so year group 9
    // gives "Y06". This matters for the year the constructor may append, whose index does not tell
    // its distance. Without a slash or a usable number, the index stands.
    const auto slash = acadYear_.find('/');
    if (slash != std::string::npos && parts_.years.EffectiveYear > 0) {
        const int end = core::integerOf(std::string_view(acadYear_).substr(slash + 1));
        if (end > 0) back = parts_.years.EffectiveYear - end;
    }
    const std::string text = ncYearText(yearGroup_ - back);
    // A year group with no text leaves the previous NC year in place.
    if (!text.empty()) ncYear_ = text;
}

// With no runner, or when the dialog is not accepted, the list and the chosen type stay as they
// were. After OK the list is copied again, since types_ is the editor's own copy, and the new type
// becomes the chosen one.
bool AddQualsEditor::sbNewUserQualTypeClick() {
    UserQualTypeDlg dialog(parts_, ui_, EditorMode::Add);
    if (!typeDialog_ || !typeDialog_(dialog)) return false;
    types_ = parts_.lists.lookups.QualificationTypes;
    qualType_ = dialog.NewQualType();
    return true;
}

// Always returns false, so a check in bbOKClick can record the control, tell the user and leave in
// one statement.
bool AddQualsEditor::refuse(Control control, const char *text) {
    focus_ = control;
    ui_.inform(ui::MessageKind::Error, text, helpContext());
    return false;
}

bool AddQualsEditor::bbOKClick() {
    // Clears the control named by an earlier refusal, so focusControl() reflects this attempt
    // only.
    focus_ = Control::None;
    if (acadYear_.empty()) return refuse(Control::AcadYear, kNoYearAchieved);
    if (qualType_.empty()) return refuse(Control::QualType, kNoQualType);
    if (nqfLevel_.empty()) return refuse(Control::NqfLevel, kNoNqfLevel);
    // Details of blanks alone count as empty. Trimming serves the check only; the note is stored
    // as typed.
    if (core::trimmed(note_).empty()) return refuse(Control::Note, kNoQualDetails);
    core::TableComponent &quals = parts_.lists.dmPupilData.taAddQuals;
    const double pupil = parts_.lists.dmPupilData.taMinus0.field(fields::Year::PUPIL_ID.name).asNumber();
    // The lambda opens the record with append or edit, sets the fields and posts, in that order.
    // The pupil's id is written in Edit as well, taken from taMinus0. The result of writeRecord is
    // what the caller gets as success or failure.
    return writeRecord(
        ui_, quals,
        [&] {
            if (mode_ == EditorMode::Add)
                quals.append();
            else
                quals.edit();
            core::CursorRecord row(quals);
            row.set(AddQuals::PUPIL_ID, pupil);
            row.set(AddQuals::ACAD_YEAR, acadYear_);
            row.set(AddQuals::QUAL_NCYR, ncYear_);
            row.set(AddQuals::QUAL_TYPE, qualType_);
            row.set(AddQuals::NQF_LEVEL, nqfLevel_);
            row.set(AddQuals::QUAL_NOTE, note_);
            quals.post();
        },
        helpContext());
}

}  // namespace tarlo::pupils
