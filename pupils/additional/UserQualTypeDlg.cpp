/*
 * Checks a qualification type's name and writes it, either as a new row or as a rename that also
 * reaches the qualifications using it. bbOKClick trims the text, refuses a blank, and then goes to
 * add() or, if the user typed something, to rename(). Both ask taken() first, which looks through
 * the standard and the school types. The scans use cursors of their own, so the school types table
 * stays on the row being edited.
 */
#include "pupils/additional/UserQualTypeDlg.h"

#include "core/GlobalVariables.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/lookups/ListLoaders.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"
#include "pupils/additional/EditorWrite.h"
#include "pupils/additional/SecondCursor.h"

namespace tarlo::pupils {

namespace Types = fields::UserQualTypes;
namespace AddQuals = fields::AddQuals;
using ui::MessageKind;

namespace {

// Trailing blanks are padding: "GCSE " is stored, and read back, as "GCSE".
bool sameType(const dbf::Cursor &table, std::string_view field, const std::string &type) {
    // Only the table's side is trimmed here, so type must arrive without trailing blanks. The
    // comparison is exact: "GCSE" and "gcse" are two names.
    return core::trimmedRight(table.field(field).asText()) == type;
}

}  // namespace

UserQualTypeDlg::UserQualTypeDlg(PupilRecordParts parts, ui::UserInterface &ui, EditorMode mode)
    : parts_(parts), ui_(ui), mode_(mode) {
    core::TableComponent &types = parts_.lists.dmPupilData.taUserQualTypes;
    // In Add, or with no current row, the original name stays empty.
    if (mode == EditorMode::Edit && types.isOpen() && !types.isEmpty())
        original_ = core::fieldText(types, Types::TYPE.name);
}

int UserQualTypeDlg::typeBytes() { return Types::TYPE.width; }

std::string UserQualTypeDlg::caption() const {
    return modeText(mode_) + " a school-maintained additional qualification type";
}

bool UserQualTypeDlg::bbOKClick(const std::string &text) {
    const std::string type = core::trimmedRight(text);
    if (type.empty()) {
        ui_.inform(MessageKind::Error, kBlankQualType, helpContext());
        return false;
    }
    if (mode_ == EditorMode::Add) {
        if (!add(type)) return false;
    } else if (typed_) {
        // OK in Edit without typing skips this branch, writes nothing and still closes the dialog.
        if (type == original_)
            ui_.inform(MessageKind::Information, kQualTypeUnchanged, helpContext());
        else if (!rename(type))
            return false;
    }
    // Reached on every path that closes with OK, so the loaded list is read again even when no
    // name changed.
    core::LoadQualificationTypes(parts_.lists);
    return true;
}

bool UserQualTypeDlg::taken(const std::string &type, std::uint32_t own) const {
    {
        core::TableComponent &standard = parts_.lists.dmLookup.taStdQualTypes;
        // Opened for this block alone. The scanning cursor is declared after it and is therefore
        // destroyed before it.
        core::OpenedTable open(standard);
        dbf::Cursor all;
        openBeside(all, standard, true);
        for (all.first(); !all.eof(); all.next())
            if (sameType(all, Types::TYPE.name, type)) return true;
    }
    dbf::Cursor all;
    openBeside(all, parts_.lists.dmPupilData.taUserQualTypes, true);
    // own is the record being renamed, which may match itself. Record numbers in a DBF file start
    // at 1, so the 0 passed by add() leaves no row out.
    for (all.first(); !all.eof(); all.next())
        if (all.recno() != own && sameType(all, Types::TYPE.name, type)) return true;
    return false;
}

bool UserQualTypeDlg::add(const std::string &type) {
    // Set before the checks, so it also holds a refused name; its value counts once OK has been
    // accepted.
    new_ = type;
    if (taken(type, 0)) {
        ui_.inform(MessageKind::Error, kQualTypeExists, helpContext());
        return false;
    }
    core::TableComponent &types = parts_.lists.dmPupilData.taUserQualTypes;
    core::OpenedTable open(types);
    // The append, the field and the post run inside writeRecord, whose false result keeps the
    // dialog open.
    return writeRecord(
        ui_, types,
        [&] {
            types.append();
            core::CursorRecord row(types);
            row.set(Types::TYPE, type);
            types.post();
        },
        helpContext());
}

bool UserQualTypeDlg::rename(const std::string &type) {
    core::TableComponent &types = parts_.lists.dmPupilData.taUserQualTypes;
    if (taken(type, types.recno())) {
        ui_.inform(MessageKind::Error, kQualTypeExists, helpContext());
        return false;
    }
    // Every qualification of the type, of every pupil and year, is found and locked first.
    dbf::Cursor quals;
    openBeside(quals, parts_.lists.dmPupilData.taAddQuals, false);
    // Record numbers are gathered in a first pass, so that locking and writing can go straight to
    // each row without searching again by the name being changed.
    std::vector<std::uint32_t> rows;
    for (quals.first(); !quals.eof(); quals.next())
        if (sameType(quals, AddQuals::QUAL_TYPE.name, original_)) rows.push_back(quals.recno());
    // With rows 3, 8 and 12, a lock refused on 8 ends the rename while neither the type nor a
    // qualification has been written.
    for (std::uint32_t r : rows)
        if (!quals.lockRecord(r)) {
            ui_.inform(MessageKind::Warning, kRecordLocked, helpContext());
            return false;  // closing the cursor releases the locks taken
        }
    // The type's own row is written before its qualifications. If that fails, the function returns
    // with the qualifications untouched.
    if (!writeRecord(
            ui_, types,
            [&] {
                types.edit();
                core::CursorRecord row(types);
                row.set(Types::TYPE, type);
                types.post();
            },
            helpContext()))
        return false;
    // The type is renamed: its qualifications follow, each under the lock already held.
    try {
        for (std::uint32_t r : rows) {
            quals.goTo(r);
            quals.edit();
            core::CursorRecord row(quals, AddQuals::Table{});
            row.set(AddQuals::QUAL_TYPE, type);
            quals.post();
        }
    } catch (const dbf::DbfError &e) {
        ui_.inform(MessageKind::Error, e.what(), helpContext());
    }
    return true;
}

}  // namespace tarlo::pupils
