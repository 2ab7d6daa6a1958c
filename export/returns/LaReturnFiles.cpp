/*
 * Writes the year files and the pupil file of the LA archive in one pass over the selected pupils.
 * writeLaReturnFiles first creates all the files and works out, slot by slot, which source field
 * goes to which file field; only then does it append rows in bulk, and it commits and closes the
 * files at the end. The pass moves the cursors of the open year tables and of Pupils.dbf. Failures
 * to create or write a table reach the caller as ExportFailure.
 */
#include "export/returns/LaReturnFiles.h"

#include <algorithm>
#include <optional>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmPupilData.h"
#include "core/dbf/DbfError.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/AuditMethods.h"
#include "export/common/ExportFailure.h"
#include "export/common/ExportTables.h"
#include "export/returns/ReturnTables.h"

namespace tarlo::exports {

namespace {

using dbf::store::Record;
using dbf::store::Table;

// One year slot's table and how its records go into the export file.
struct YearSlot {
    core::TableComponent *table = nullptr;  // null: the year has no table and its file stays empty
    // Field pairs from this year's own layout to the file's; stays empty when there is no table.
    std::vector<FieldCopy> copies;
    // Empty only until the file is created, which happens for every slot, with or without a table.
    std::optional<Table> file;
};

}  // namespace

std::string laArchiveName(const ReturnFileParts &parts) {
    return parts.installation.SchoolNumber + "_" + parts.settings.TransferDestination + "_TARLODATA" +
           parts.years.yearText() + ".ZIP";
}

// With an EffectiveYear of 2012, slot 0 gives 2012 and slot 2 gives 2010.
std::string laYearFileName(const ReturnFileParts &parts, int slot) {
    return parts.installation.SchoolNumber + "_Tarlo_Data_" + std::to_string(parts.years.EffectiveYear - slot) + ".DBF";
}

std::string laPupilFileName(const ReturnFileParts &parts) {
    return parts.installation.SchoolNumber + "_Tarlo_Data_PUPILS.DBF";
}

LaReturnFiles writeLaReturnFiles(const ReturnFileParts &parts, const std::string &folder,
                                 const std::vector<SelectedPupil> &pupils, const TableMaker &make,
                                 const std::function<void(int)> &progress) {
    core::TableComponent &current = parts.pupilData.taMinus0;
    // The trailing underscore is needed because `register` is a reserved word in C++.
    core::TableComponent &register_ = parts.pupilData.taPupils;
    core::TableComponent &history = parts.auditTables.taHistoryMinus(0);
    // A YearsSince2000 of 3 gives slots 0 to 3, so four year files. A negative value becomes 0, so
    // the current-year file is made in any case.
    const int lastSlot = std::clamp(parts.years.YearsSince2000, 0, core::kSlotCount - 1);
    const std::set<std::string> leftOut = unusedTargetFields(parts.aspects, parts.targets);
    const int autoTargets = core::auditMethodId(parts.audit, "AUD_AutoTargets");

    LaReturnFiles out;
    std::vector<YearSlot> slots(static_cast<std::size_t>(lastSlot) + 1);
    for (int n = 0; n <= lastSlot; ++n) {
        const std::string name = laYearFileName(parts, n);
        YearSlot &slot = slots[static_cast<std::size_t>(n)];
        try {
            slot.file.emplace(make(folder + "/" + name, current.fields()));
        } catch (const std::exception &) {
            throw ExportFailure("Unable to create export file for " + std::to_string(parts.years.EffectiveYear - n));
        }
        // Listed before the check for an open table, so a year without one still puts its empty
        // file in the archive.
        out.entries.push_back(name);
        core::TableComponent &table = parts.pupilData.taMinus(n);
        if (!table.isOpen()) continue;
        slot.table = &table;
        slot.copies = copiesByName(table.schema(), *slot.file->schema(), leftOut);
    }
    std::optional<Table> pupilFile;
    const std::string pupilName = laPupilFileName(parts);
    try {
        pupilFile.emplace(make(folder + "/" + pupilName, register_.fields()));
    } catch (const std::exception &) {
        throw ExportFailure("Unable to create export file for pupil data");
    }
    out.entries.push_back(pupilName);
    const std::vector<FieldCopy> pupilCopies = copiesByName(register_.schema(), *pupilFile->schema());

    // The current-year file's target fields, checked for automatic targets.
    std::set<int> targets;
    // Holds positions in the export file, not in the source table, because the copy check below
    // compares them with `FieldCopy::to`. Fields the file lacks and fields already left out are
    // skipped.
    for (const std::string &field : targetFields(parts.aspects))
        if (const int i = slots[0].file->schema()->indexOf(field); i >= 0 && !leftOut.count(field)) targets.insert(i);

    try {
        for (YearSlot &slot : slots) slot.file->beginBulk();
        pupilFile->beginBulk();
        std::size_t done = 0;
        for (const SelectedPupil &pupil : pupils) {
            const std::string key = core::pupilKey(pupil.pupilId);
            for (int n = 0; n <= lastSlot; ++n) {
                YearSlot &slot = slots[static_cast<std::size_t>(n)];
                if (!slot.table) continue;
                // The current year is reached by record number, so `recno` must still fit the open
                // table; this also relies on taMinus(0) being the same component as taMinus0.
                // Other years are searched by key, and a pupil not found there gets no row in that
                // year's file.
                if (n == 0)
                    current.goTo(pupil.recno);
                else if (!slot.table->seek(key))
                    continue;
                const Record &from = slot.table->record();
                Record row = slot.file->newRecord();
                bool unconfirmed = false;
                // The check returns true to copy a field and false to leave it empty. The cheap
                // tests come first, so History is searched only for a filled target field of the
                // current year.
                copyRecord(from, row, slot.copies, [&](const FieldCopy &c) {
                    if (n != 0 || !history.isOpen() || !targets.count(c.to)) return true;
                    const dbf::Value v = from.value(c.from);
                    if (v.isBlank() || !isUnconfirmedAutoTarget(history, pupil.pupilId, row.schema().field(c.to).name,
                                                                v.asNumber(), autoTargets))
                        return true;
                    unconfirmed = true;
                    return false;
                });
                slot.file->append(row);
                // Counts pupils, not targets: three unconfirmed targets of one pupil add 1. Only
                // slot 0 can set the flag, so no pupil is counted again for an older year.
                if (unconfirmed) ++out.pupilsWithUnverifiedTargets;
            }
            if (register_.seek(key)) {
                Record row = pupilFile->newRecord();
                copyRecord(register_.record(), row, pupilCopies);
                pupilFile->append(row);
            }
            ++done;
            // For three pupils this reports 33, 66 and 100. The division is by at least 1, since
            // the loop body runs only when there are pupils.
            if (progress) progress(static_cast<int>(done * 100 / pupils.size()));
        }
        for (YearSlot &slot : slots) {
            slot.file->commitBulk();
            slot.file->close();
        }
        pupilFile->commitBulk();
        pupilFile->close();
    } catch (const dbf::DbfError &) {
        // Only table errors are reworded here; any other exception passes through unchanged.
        throw ExportFailure("Unable to export files in exclusive mode");
    }
    // The number selected, which includes a pupil with no row in Pupils.dbf.
    out.pupils = static_cast<int>(pupils.size());
    return out;
}

}  // namespace tarlo::exports
