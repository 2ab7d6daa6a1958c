/*
 * Decides which note and qualification actions are shown and enabled, and runs them for the pupil
 * on show. The answers come from cached flags, not from the tables: ShowAdditionalDataActions sets
 * the view-only flag, UpdateAdditionalDataActions reads the tables into the row and pupil flags,
 * and visible and enabled look at nothing else. After a table changes elsewhere, the flags are
 * stale until one of those two is called. execute tests both answers, then passes the action to an
 * editor, a deletion or the report service. Adding, editing and deleting refresh the flags
 * afterwards.
 */
#include "pupils/additional/AdditionalData.h"

#include "core/GlobalVariables.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"

namespace tarlo::pupils {

namespace {

// Both tables must keep the order of ListAction, because listActionText uses the enumerator's
// value as the index: Delete is 2 and finds the third row.
constexpr ListActionText kNoteActions[kListActionCount] = {
    {"acAddNote", "Add", "Add a note for this pupil"},
    {"acEditNote", "Edit", "Edit the currently selected note"},
    {"acDeleteNote", "Delete", "Delete the currently selected note"},
    {"acPrintNotes", "Print", "Print a report listing all notes for this pupil to your default printer"},
    {"acSaveNotes", "Save", "Save a report listing all notes for this pupil in electronic form"},
};
constexpr ListActionText kQualActions[kListActionCount] = {
    {"acAddAddQual", "Add", "Add an additional qualification for this pupil"},
    {"acEditAddQual", "Edit", "Edit the currently selected additional qualification"},
    {"acDeleteAddQual", "Delete", "Delete the currently selected additional qualification"},
    {"acPrintQualifications", "Print",
     "Print a report listing all additional qualifications for this pupil to your default printer"},
    {"acSaveQualifications", "Save",
     "Save a report listing all additional qualifications for this pupil in electronic form"},
};

std::size_t at(AdditionalList list) { return list == AdditionalList::Notes ? 0 : 1; }

}  // namespace

const ListActionText &listActionText(AdditionalList list, ListAction action) {
    const ListActionText *texts = list == AdditionalList::Notes ? kNoteActions : kQualActions;
    return texts[static_cast<int>(action)];
}

AdditionalData::AdditionalData(PupilRecordParts parts, ui::UserInterface &ui, AdditionalDataServices services)
    : parts_(parts), ui_(ui), services_(std::move(services)) {}

core::TableComponent &AdditionalData::table(AdditionalList list) const {
    return list == AdditionalList::Notes ? parts_.lists.dmPupilData.taNotes : parts_.lists.dmPupilData.taAddQuals;
}

void AdditionalData::ShowAdditionalDataActions(const PupilWindowModes &modes) {
    // Just the value View hides Add, Edit and Delete; with another value they are shown.
    viewOnly_ = modes.PupilDataAccess == "View";
    UpdateAdditionalDataActions();
}

bool AdditionalData::hasRows(AdditionalList list) const {
    const core::TableComponent &t = table(list);
    // The order matters: isEmpty is asked only of an open table, and a closed one counts as having
    // no rows.
    return t.isOpen() && !t.isEmpty();
}

void AdditionalData::UpdateAdditionalDataActions() {
    rows_[at(AdditionalList::Notes)] = hasRows(AdditionalList::Notes);
    rows_[at(AdditionalList::Qualifications)] = hasRows(AdditionalList::Qualifications);
    const core::TableComponent &pupil = parts_.lists.dmPupilData.taMinus0;
    pupil_ = pupil.isOpen() && !pupil.isEmpty();
}

// The list plays no part, so both tool bars show the same actions.
bool AdditionalData::visible(AdditionalList, ListAction action) const {
    switch (action) {
    case ListAction::Add:
    case ListAction::Edit:
    case ListAction::Delete: return !viewOnly_;
    case ListAction::Print:
    case ListAction::Save: return true;
    }
    return false;
}

bool AdditionalData::enabled(AdditionalList list, ListAction action) const {
    // Something to add to only while a pupil is shown.
    if (action == ListAction::Add) return pupil_;
    // Edit and Delete need a row to work on, Print and Save a list with something in it.
    return rows_[at(list)];
}

void AdditionalData::execute(AdditionalList list, ListAction action, const ScreenBounds &grid) {
    // A double click on a grid comes straight here without passing a button, so this test is what
    // keeps a view-only user out of the editors.
    if (!visible(list, action) || !enabled(list, action)) return;
    switch (action) {
    case ListAction::Add: addOrEdit(list, EditorMode::Add, grid); break;
    case ListAction::Edit: addOrEdit(list, EditorMode::Edit, grid); break;
    case ListAction::Delete: deleteRow(list); break;
    case ListAction::Print: output(list, ReportOutput::Print); break;
    case ListAction::Save: output(list, ReportOutput::Save); break;
    }
}

void AdditionalData::addOrEdit(AdditionalList list, EditorMode mode, const ScreenBounds &grid) {
    if (list == AdditionalList::Notes) {
        NoteEditor editor(parts_.lists.dmPupilData.taMinus0, parts_.lists.dmPupilData.taNotes, ui_, mode, grid,
                          services_.clock);
        // The editor object lives only for this call, so the dialog must be finished with it on
        // return. Its result is not needed, as the flags are read again either way.
        if (services_.showNoteEditor) services_.showNoteEditor(editor);
    } else {
        AddQualsEditor editor(parts_, ui_, mode, grid, services_.showQualTypeDialog);
        if (services_.showAddQualsEditor) services_.showAddQualsEditor(editor);
    }
    UpdateAdditionalDataActions();
}

void AdditionalData::deleteRow(AdditionalList list) {
    const char *question = list == AdditionalList::Notes ? kDeleteNoteQuestion : kDeleteQualQuestion;
    if (ui_.ask(ui::MessageKind::Confirmation, question, ui::Button::Yes | ui::Button::No) == ui::Button::Yes) {
        try {
            table(list).deleteRecord();
        } catch (const dbf::DbfError &e) {
            // A record held by another user is only a warning. An exception that is not a DbfError
            // leaves the method before the flags are refreshed.
            ui_.inform(e.code() == dbf::ErrorCode::Locked ? ui::MessageKind::Warning : ui::MessageKind::Error,
                       e.what());
        }
    }
    UpdateAdditionalDataActions();
}

void AdditionalData::output(AdditionalList list, ReportOutput kind) {
    // Called without a test for an unset function, unlike the editors' runners: an empty
    // std::function throws std::bad_function_call.
    services_.output(list, kind);
}

}  // namespace tarlo::pupils
