/*
 * Prepares the caption and starting text of a note, then checks the entered text and writes it
 * through writeRecord. The constructor and bbOKClick both use the tables' current records, so the
 * tables must stay where they are while the editor is open.
 */
#include "pupils/additional/NoteEditor.h"

#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"
#include "pupils/additional/EditorWrite.h"

namespace tarlo::pupils {

namespace Notes = fields::Notes;

NoteEditor::NoteEditor(core::TableComponent &taMinus0, core::TableComponent &taNotes, ui::UserInterface &ui,
                       EditorMode mode, ScreenBounds bounds, core::DayClock clock)
    : taMinus0_(taMinus0), taNotes_(taNotes), ui_(ui), mode_(mode), bounds_(bounds), clock_(std::move(clock)) {
    caption_ = modeText(mode) + " note for " + core::fieldText(taMinus0, fields::Year::FORENAME.name) + " " +
               core::fieldText(taMinus0, fields::Year::SURNAME.name);
    if (mode == EditorMode::Edit) initial_ = core::fieldText(taNotes, Notes::NOTE.name);
}

int NoteEditor::noteBytes() { return Notes::NOTE.width; }

bool NoteEditor::bbOKClick(const std::string &text) {
    // A note of blanks alone would be stored as an empty one.
    if (core::trimmed(text).empty()) {
        ui_.inform(ui::MessageKind::Error, kBlankNote, helpContext());
        return false;
    }
    // The clock is read once, so the dates written together cannot fall on either side of
    // midnight.
    const dbf::Date today = core::dateOfDayNumber(clock_());
    if (mode_ == EditorMode::Add) {
        const double pupil = taMinus0_.field(fields::Year::PUPIL_ID.name).asNumber();
        return writeRecord(
            ui_, taNotes_,
            [&] {
                taNotes_.append();
                core::CursorRecord row(taNotes_);
                row.set(Notes::PUPIL_ID, pupil);
                row.set(Notes::CREATED, today);
                row.set(Notes::INDEX_DATE, today);
                row.set(Notes::NOTE, text);
                taNotes_.post();
            },
            helpContext());
    }
    // Blanks added at the end do not count as a change: "Late" retyped as "Late  " closes with OK
    // and writes nothing, while a blank put in front is written.
    if (core::trimmedRight(text) == initial_) return true;
    return writeRecord(
        ui_, taNotes_,
        [&] {
            taNotes_.edit();
            core::CursorRecord row(taNotes_);
            // CREATED is left alone; INDEX_DATE moves to today along with UPDATED.
            row.set(Notes::UPDATED, today);
            row.set(Notes::INDEX_DATE, today);
            row.set(Notes::NOTE, text);
            taNotes_.post();
        },
        helpContext());
}

}  // namespace tarlo::pupils
