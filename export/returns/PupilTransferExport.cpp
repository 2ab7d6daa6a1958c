/*
 * Exports one pupil's records from the year tables and the notes into a single archive.
 * OpenPupilTransferTables has to come first: it opens the tables and ties the earlier years and
 * the notes to the current-year table, which run() then relies on. ExportPupilTransfer calls
 * run(), which filters the current-year table to the pupil, copies table after table into the run
 * folder, packs the copies and commits the archive. Results reach the members only after the
 * commit, so an empty archive_ means that nothing was written. The run folder is dropped whether
 * run() succeeded or not.
 */
#include "export/returns/PupilTransferExport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>

#include "core/GlobalVariables.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/os/File.h"
#include "core/modules/CatalogueSchema.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/YearTables.h"
#include "core/ui/UserInterface.h"

namespace tarlo::exports {

namespace {

using ui::MessageKind;

// Strips repeated separators too, so "D:/Out//" becomes "D:/Out". The size test keeps a lone "/"
// from turning into an empty string, which callers would read as no folder.
std::string withoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

// The comparison is exact, so a full path that merely ends in Outbox does not count.
bool isOutbox(const std::string &folder) { return folder == "Outbox" || folder == "Outbox\\" || folder == "Outbox/"; }

// A field of the current-year record, or the register's value it looks up.
std::string pupilText(const core::TableComponent &t, std::string_view field) {
    // A field the table has itself is read directly. Otherwise the value comes through lookupField
    // and is trimmed here: for "  A12 " the first non-space is at 2 and the last at 4, giving a
    // length of 3. A value of spaces only gives an empty string.
    if (t.schema().indexOf(field) >= 0) return core::trimmedText(t, field);
    const dbf::Value v = t.lookupField(field);
    std::string text = v.asText();
    const auto a = text.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

// Shows only one pupil's records of a table for as long as it lives: a table that follows the
// current-year table's pupil already does; any other is scoped to the pupil on its PUPIL_ID
// tag and given its order back afterwards.
class PupilRows {
public:
    PupilRows(core::TableComponent &t, const core::TableComponent &current, double pupilId) : t_(t) {
        // Nothing is changed here for a closed table or one that already follows the current-year
        // table, and scoped_ stays false so that the destructor leaves it alone. The current-year
        // table is given no master, so in slot 0 it takes the scoped path below.
        if (!t.isOpen() || t.master() == &current) return;
        order_ = t.order();
        t.setOrder("PUPIL_ID");
        const std::string key = core::pupilKey(pupilId);
        // The same key as lower and upper bound limits the scope to this one pupil.
        t.setScope(key, key);
        scoped_ = true;
    }
    ~PupilRows() {
        if (!scoped_) return;
        // An exception leaving a destructor would end the program, so engine errors are swallowed
        // here.
        try {
            t_.clearScope();
            t_.setOrder(order_);
        } catch (...) {}
    }
    // A copy would clear the scope and reset the order a second time, possibly while the other
    // object still needs them.
    PupilRows(const PupilRows &) = delete;
    PupilRows &operator=(const PupilRows &) = delete;

private:
    core::TableComponent &t_;
    std::string order_;
    bool scoped_ = false;
};

}  // namespace

std::string pupilTransferArchiveName(const core::InstallationFlags &installation, const core::YearGlobals &years,
                                     std::string_view upn) {
    return installation.SchoolNumber + "_" + std::string(upn) + "_TARLO_PUPILTXF_" + installation.SchemeNumber + "_" +
           years.yearText() + ".zip";
}

std::string pupilTransferComment(const core::InstallationFlags &installation) {
    return installation.SchoolNumber + "PupilTransfer,DS_1.0";
}

bool isTransferableUpn(std::string_view upn) {
    // The UPN becomes part of file names, so a separator, space or dot must fail, as does an empty
    // value through the length test. The cast is needed because isalnum is undefined for negative
    // char values.
    return upn.size() == 13 &&
           std::all_of(upn.begin(), upn.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string pupilTransferFolder(const core::DataFolders &f) {
    // A folder made up of spaces only counts as unset and falls through to the next choice.
    if (!core::trimmedRight(f.ExportFolder).empty()) return withoutTrailingSeparator(f.ExportFolder);
    if (!f.LaExportFolder.empty() && !isOutbox(f.LaExportFolder)) return withoutTrailingSeparator(f.LaExportFolder);
    return withoutTrailingSeparator(f.OutboxFolder);
}

void OpenPupilTransferTables(core::YearTableSet yearTables, core::TableComponent &toPrint) {
    core::TdmPupilData &pd = yearTables.pupilData;
    // The exclusive flags are set before the open calls below, which depend on them.
    core::SetYearTablesExclusive(yearTables, true);
    pd.taNotes.setExclusive(true);
    toPrint.setExclusive(true);
    if (!toPrint.isOpen()) toPrint.open();
    toPrint.first();
    if (!pd.taMinus0.isOpen()) pd.taMinus0.open();
    pd.taMinus0.setOrder("SCHNAMEPUP");
    if (!pd.taPupils.isOpen()) pd.taPupils.open();
    // Keeps the slot within the range of taMinus. With YearsSince2000 at 11 and enough slots, the
    // loops cover 1 to 11; a negative value gives 0 and they do not run.
    const int last = std::clamp(yearTables.years.YearsSince2000, 0, core::kSlotCount - 1);
    for (int slot = 1; slot <= last; ++slot) {
        core::TableComponent &t = pd.taMinus(slot);
        if (t.isOpen()) continue;
        if (t.fileName().empty() || !dbf::os::resolveExisting(t.filePath())) continue;  // no table that year
        t.open();
    }
    if (!pd.taNotes.isOpen() && !pd.taNotes.fileName().empty() && dbf::os::resolveExisting(pd.taNotes.filePath()))
        pd.taNotes.open();
    // Linked in a second pass, once the current-year table and the earlier years are open. Years
    // without a table stay closed, and run() writes an empty table for them.
    for (int slot = 1; slot <= last; ++slot)
        if (core::TableComponent &t = pd.taMinus(slot); t.isOpen()) t.setMaster(pd.taMinus0, "PUPIL_ID", "PUPIL_ID");
    if (pd.taNotes.isOpen()) pd.taNotes.setMaster(pd.taMinus0, "PUPIL_ID", "PUP_DATE");
    pd.taMinus0.first();
}

PupilTransferExport::PupilTransferExport(ExporterParts parts, ui::UserInterface &ui, ExporterServices services)
    : Exporter(std::move(parts), ui, std::move(services)) {}

void PupilTransferExport::ExportPupilTransfer() {
    // Cleared first, so that a failed call does not leave the previous archive's path behind.
    archive_.clear();
    const bool done = run();
    dropRunFolder();
    // Once the progress form is gone and the pupil list shows every pupil again.
    if (done)
        ui_.inform(MessageKind::Information,
                   "TARLO data for " + forename_ + " " + surname_ + " exported to file\r'" + archive_ +
                       "'\rfor transfer to another school.",
                   kPupilTransferHelpContext);
}

bool PupilTransferExport::run() {
    core::TdmPupilData &pd = parts_.pupilData;
    core::TableComponent &current = pd.taMinus0;
    if (!current.isOpen() || current.isEmpty() || current.eof()) return false;

    // The current-year table goes back to its record and its condition on every path.
    struct Restore {
        core::TableComponent &t;
        std::uint32_t recno;
        std::string filter;
        ~Restore() {
            // The filter is put back before the record, so that goTo has the last word on the
            // position.
            try {
                if (filter.empty())
                    t.clearFilter();
                else
                    t.setFilter(filter);
                t.goTo(recno);
            } catch (...) {}
        }
    } restore{current, current.recno(), current.filter()};

    // The pupil's details are read before the filter and the moves below can change the current
    // record. The id goes into the filter as a whole number, because std::to_string of the double
    // 1234 would give "1234.000000".
    const double pupilId = current.field(fields::Year::PUPIL_ID.name).asNumber();
    const std::string upn = pupilText(current, fields::Pupils::UPN.name);
    const std::string surname = core::trimmedText(current, fields::Year::SURNAME.name);
    const std::string forename = core::trimmedText(current, fields::Year::FORENAME.name);
    if (!isTransferableUpn(upn)) {
        ui_.inform(MessageKind::Error, kInvalidTransferUpn, kPupilTransferHelpContext);
        return false;
    }

    // The pupil's id is a number read from the table, so the condition holds no outside text.
    current.setFilter("PUPIL_ID=" + std::to_string(static_cast<long long>(pupilId)));
    current.first();
    // Only a suggestion at first; the folder returned by exportFolder replaces it below, and an
    // empty answer ends the export.
    folder_ = pupilTransferFolder(parts_.folders);
    if (services_.validate && !services_.validate(kTransferPupilExport)) return false;
    const std::string chosen = exportFolder(kTransferPupilExport, folder_);
    if (chosen.empty()) return false;
    folder_ = withoutTrailingSeparator(chosen);
    // Returns to the pupil's record whatever the validation and the folder choice did to the
    // position.
    current.first();

    ui::Progress &progress = ui_.progress();
    const std::string status =
        "Exporting TARLO data for " + (parts_.installation.VornModule ? surname : surname + ", " + forename);
    ui::ProgressScope shown(
        progress, {.caption = "Exporting TARLO data for transfer to new school", .status = status, .barVisible = true});
    progress.SetProgressPosition(0);

    // The year slots from the oldest to the current year, then the notes (slot -1).
    const int last = std::clamp(parts_.years.YearsSince2000, 0, core::kSlotCount - 1);
    std::vector<std::string> entries;
    // Slots last down to 0 make last + 1 entries and the notes one more. With last at 11 that is
    // 13 entries, so the bar shows 7 after the first and 100 after the final one.
    const int total = last + 2;
    for (int slot = last; slot >= -1; --slot) {
        core::TableComponent &table = slot >= 0 ? pd.taMinus(slot) : pd.taNotes;
        // Slot 0 is the effective year itself: with 2011 as EffectiveYear, slot 11 is labelled
        // "2000".
        const std::string label = slot >= 0 ? std::to_string(parts_.years.EffectiveYear - slot) : "Notes";
        const std::string name = upn + "_" + label + ".dbf";
        const std::string path = runFolder().file(name);
        try {
            if (services_.beforeTableCreated) services_.beforeTableCreated(path);
            if (table.isOpen()) {
                // Lives just for the copy, so scope and order are back before the next table, and
                // also before the error message if copyTo throws.
                PupilRows rows(table, current, pupilId);
                table.copyTo(path, parts_.tablePassword);
            } else {
                // A closed table still yields an entry, with the table's fields and no records, so
                // the set of entries does not depend on which years exist.
                createExportTable(path, core::engineFields(table.table()), parts_.tablePassword);
            }
        } catch (const std::exception &) {
            // One failed table ends the whole export, since an archive lacking an entry would
            // break the agreed set.
            ui_.inform(MessageKind::Error,
                       "Could not export data for " + std::to_string(slot) + " to file \r" + path +
                           "\r - export aborted",
                       kPupilTransferHelpContext);
            return false;
        }
        entries.push_back(name);
        progress.SetProgressPosition(static_cast<int>(entries.size() * 100 / static_cast<std::size_t>(total)));
    }

    PendingArchive archive(folder_ + "/" + pupilTransferArchiveName(parts_.installation, parts_.years, upn));
    archive.setComment(kTransferCommentWhileWriting);
    if (!writeArchive(archive, entries, status)) return false;
    std::string error;
    // The final comment must be set before the commit, as it replaces the corruption warning. The
    // || stops at the first failure, so error holds the text of the step that failed.
    if (!archive.setFinalComment(pupilTransferComment(parts_.installation), error) || !archive.commit(now(), error)) {
        ui_.inform(MessageKind::Error, "Unable to create export file " + archive.target() + "\r\r" + error,
                   kPupilTransferHelpContext);
        return false;
    }
    // Set only once the archive is in place, for the message in ExportPupilTransfer.
    archive_ = archive.target();
    forename_ = forename;
    surname_ = surname;
    return true;
}

}  // namespace tarlo::exports
