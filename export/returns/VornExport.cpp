/*
 * Writes the selected pupils on roll to a set of DBF files under substitute identifiers and packs
 * them into one encrypted archive. The run collects the pupils as id and record number first, then
 * makes all its checks and asks its questions, and creates files only after the last of them. The
 * files go to the run folder, and the archive takes its final name only when it is committed.
 * Failures while writing travel as ExportFailure to the run, which reports them. The data modules
 * have to stay open until the files are written, because the rows are copied straight from their
 * current records.
 */
#include "export/returns/VornExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "core/GlobalVariables.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableComponent.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "export/common/ExportFailure.h"
#include "export/common/ExportPreparation.h"
#include "export/common/ExportTables.h"
#include "export/returns/ReturnExport.h"

namespace tarlo::exports {

namespace {

using dbf::store::Record;
using dbf::store::Table;
using ui::Button;
using ui::MessageKind;

namespace P = fields::Pupils;
namespace Y = fields::Year;

// Copied into the return under their own names, and skipped where a file lacks one: named through
// the catalogue so that a misspelt name fails to compile instead of leaving its column empty.
constexpr std::string_view kPupilFields[] = {P::SEX.name,       P::DOB.name, P::FIRST_LANG.name,
                                             P::ETHNICITY.name, P::DOA.name, P::DOL.name};
// The pupil identifier, surname, LA number, year group, ON_ROLL and SELECTED are absent here
// because writeFiles sets them itself. A name added to this list leaves the LA with each year row,
// so it must not identify a pupil.
constexpr std::string_view kYearFields[] = {
    Y::SCHOOL_NUM.name, Y::CLASS.name,      Y::SEN_STATUS.name, Y::FSM.name,        Y::IN_CARE.name,
    Y::PLASCNEED1.name, Y::PLASCNEED2.name, Y::PLASCNEED3.name, Y::LEARN_DIFF.name, Y::OTHERNEED1.name,
    Y::OTHERNEED2.name, Y::PROVISION.name,  Y::ASSESSED.name,   Y::TGT1_VERFD.name, Y::TGT2_VERFD.name};

// Pupil ids are held as doubles; rounding to a whole number keeps decimals out of the text, so
// 100123.0 gives "100123".
std::string idText(double pupilId) { return std::to_string(static_cast<long long>(std::llround(pupilId))); }

std::string vornFileName(const std::string &la, const std::string &what) { return la + "_Tarlo_Data_" + what + ".DBF"; }

// Fields are matched by name, since two tables can hold the same field at different positions.
// When either side lacks it, the target column keeps the value a new record starts with.
void copyNamed(const Record &from, Record &to, std::string_view name) {
    const int f = from.schema().indexOf(name), t = to.schema().indexOf(name);
    if (f >= 0 && t >= 0) to.setValue(t, from.value(f));
}

}  // namespace

std::string vornArchiveName(const core::InstallationFlags &installation, const core::YearGlobals &years) {
    return installation.LaNumber + "_VORN_TARLODATA" + years.yearText() + ".ZIP";
}

// With LA number 999, pupil id 100123 becomes "99900123"; an id of five digits or fewer is used
// whole and not padded, so 42 gives "99942". The shortening means that different ids can give one
// identifier, which run() checks before it writes anything.
std::string vornPupilId(const std::string &laNumber, double pupilId) {
    const std::string text = idText(pupilId);
    return laNumber + (text.size() > 5 ? text.substr(text.size() - 5) : text);
}

// Keeps the whole id, so the LA can trace a row back to its pupil: LA 999 and id 100123 give
// "999-100123".
std::string vornSurname(const std::string &laNumber, double pupilId) { return laNumber + "-" + idText(pupilId); }

VornExport::VornExport(ExporterParts parts, ui::UserInterface &ui, ExporterServices services,
                       std::function<void()> configureMainMenus)
    : Exporter(std::move(parts), ui, std::move(services)), configureMainMenus_(std::move(configureMainMenus)) {}

// The results of an earlier run are cleared first, so archive() is empty after a run that fails or
// is cancelled. The run folder is dropped whether or not the run completed, but the menus are
// configured again only after a completed one.
void VornExport::ExportVornData() {
    archive_.clear();
    pupils_.clear();
    const bool completed = run();
    dropRunFolder();
    if (completed && configureMainMenus_) configureMainMenus_();
}

// Returns false as soon as a check fails or the user declines, and true only once the archive is
// committed. Nothing is written to the export folder before the overwrite questions are answered.
bool VornExport::run() {
    if (!checkIntegrity("Pre-export")) return false;
    const std::string la = parts_.installation.LaNumber;
    const std::string name = vornArchiveName(parts_.installation, parts_.years);

    // Declared after the integrity check and before the first table is opened, so it covers each
    // later return from this method.
    ClosesAllModules closeAll(parts_.modules);
    core::TdmPupilData &pd = parts_.pupilData;
    core::TableComponent &current = pd.taMinus0;
    try {
        openYearTables(parts_.years.YearsSince2000);
        if (!pd.taPupils.isOpen()) pd.taPupils.open();
        // writeFiles looks pupils up in this table by their key, which needs this order to be
        // active.
        pd.taPupils.setOrder("PUPIL_ID");
        // Has to come before the filter and the loop below, so that pupils are collected from
        // prepared data.
        PrepareExportData(parts_.preparation, parts_.years.YearsSince2000, today());
        current.setFilter("SELECTED.and.ON_ROLL");
        current.setOrder("SCHNAMEPUP");
        // The record number is kept beside the id so that the pupil's current-year record can be
        // reached directly later, after the filter is gone. The order of this walk is also the
        // order of the rows in the files.
        for (bool on = current.first(); on && !current.eof(); on = current.next())
            pupils_.push_back({current.field(Y::PUPIL_ID.name).asNumber(), current.recno()});
    } catch (const dbf::DbfError &) {
        // A database error anywhere in the block, whether in opening, preparing or reading, ends
        // the run with this one message.
        ui_.inform(MessageKind::Error, kTablesNotExclusive);
        return false;
    }
    if (pupils_.empty()) {
        ui_.inform(MessageKind::Error, "There are no pupils that meet the criteria for export. The export has been "
                                       "aborted");
        return false;
    }
    // Identifiers keep five digits of the pupil id: two pupils must not share one.
    std::map<std::string, std::vector<const Pupil *>> byId;
    // The map holds pointers into pupils_, so pupils_ must not grow or shrink while byId is in
    // use. With LA 999, ids 100123 and 200123 both land under "99900123" and form a list of two.
    for (const Pupil &p : pupils_) byId[vornPupilId(la, p.id)].push_back(&p);
    std::string clashes;
    for (const auto &[id, list] : byId) {
        if (list.size() < 2) continue;
        for (const Pupil *p : list) {
            // The names are read from the table here because pupils_ holds only ids and record
            // numbers.
            current.goTo(p->recno);
            clashes += "\r" + id + ": " + core::rightTrimmedText(current, Y::SURNAME.name) + ", " +
                       core::rightTrimmedText(current, Y::FORENAME.name) + " (pupil id " + idText(p->id) + ", DfE " +
                       core::rightTrimmedText(current, Y::SCHOOL_NUM.name) + ")";
        }
    }
    // All clashes are gathered before the message, so the user sees every affected pupil at once.
    if (!clashes.empty()) {
        ui_.inform(MessageKind::Error,
                   "The Vorn Module identifies each pupil by the LA number followed by the last five digits of the "
                   "pupil's TARLO id, and these pupils would share an identifier:\r" +
                       clashes + "\r\rThe export has been aborted.");
        return false;
    }
    // A missing validate service counts as passed; a validation that returns false ends the run
    // without a further message from here.
    if (services_.validate && !services_.validate("ExportAnon")) return false;

    // The LA export folder is preferred, and the outbox is passed only when none is set. An empty
    // result ends the run.
    const std::string folder =
        exportFolder("ExportVorn", parts_.folders.LaExportFolder.empty() ? parts_.folders.OutboxFolder
                                                                         : parts_.folders.LaExportFolder);
    if (folder.empty()) return false;
    // The questions look where the archive is about to go.
    const std::string target = folder + "/" + name;
    // With an error code the test does not throw; a path that cannot be examined counts as not
    // existing, and the questions are skipped.
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) {
        if (ui_.ask(MessageKind::Confirmation,
                    "Data for analysis has already been exported to the file '" + target +
                        "'.\r\rAre you sure you wish to proceed, and overwrite your existing LA export file?",
                    Button::Yes | Button::No) != Button::Yes)
            return false;
        // Overwriting needs two separate confirmations; anything but Yes to either ends the run
        // with the existing file untouched.
        if (ui_.ask(MessageKind::Confirmation,
                    "This process will overwrite the existing LA export file '" + target +
                        "'.\r\rAre you sure you wish to proceed?",
                    Button::Yes | Button::No) != Button::Yes)
            return false;
    }

    ui::Progress &progress = ui_.progress();
    ui::ProgressScope shown(progress, {.caption = "Exporting TARLO data for transfer to Vorn Module",
                                       .status = "Exporting TARLO data",
                                       .barVisible = true});
    progress.setStatus("Exporting TARLO data for transfer to Vorn Module");
    std::vector<std::string> entries;
    try {
        if (!writeFiles(runFolder().path(), entries)) return false;
    } catch (const ExportFailure &e) {
        ui_.inform(MessageKind::Error, e.what());
        return false;
    }
    // Built under a temporary name until commit, so a failure in writeArchive does not replace an
    // archive already at the target.
    PendingArchive archive(target);
    if (!writeArchive(archive, entries, "Adding export files to AES-256 bit encrypted archive")) return false;
    std::string error;
    if (!archive.commit(now(), error)) {
        ui_.inform(MessageKind::Error, "Unable to create export file " + target + "\r\r" + error);
        return false;
    }
    // Set only after the commit, so a name in archive_ stands for a finished file.
    archive_ = target;
    ui_.inform(MessageKind::Information,
               "Anonymised TARLO data for transfer to Vorn module successfully exported.  Please make a note of the "
               "name and location of the data export file, shown below:\r\r'" +
                   target +
                   "'\r\rPlease submit this anonymised data file for analysis in accordance with the instructions "
                   "supplied by the administrator of the appropriate Vorn Module of TARLO.  The export file contains "
                   "no pupil names, UPNs or addresses and is also encrypted to AES-256 standard, and is therefore "
                   "suitable for transmission via e-mail in accordance with DfE/BECTA guidelines.");
    return true;
}

// Creates all files first, then fills them pupil by pupil. The names added to entries follow the
// order of creation, pupils first and then the years from the newest back, and that is the list
// handed to the archive.
bool VornExport::writeFiles(const std::string &folder, std::vector<std::string> &entries) {
    core::TdmPupilData &pd = parts_.pupilData;
    core::TableComponent &current = pd.taMinus0;
    const std::string la = parts_.installation.LaNumber;
    // Slot 0 is the current year. The clamp keeps the slot numbers within the year tables that
    // exist, and leaves at least slot 0.
    const int lastSlot = std::clamp(parts_.years.YearsSince2000, 0, core::kSlotCount - 1);
    const TableMaker make = tableMaker();

    std::optional<Table> pupilFile;
    const std::string pupilName = vornFileName(la, "PUPILS");
    try {
        // The file takes the full layout of the Pupils table, names and addresses included, but
        // only the columns set further down receive values.
        pupilFile.emplace(make(folder + "/" + pupilName, pd.taPupils.fields()));
    } catch (const std::exception &) {
        throw ExportFailure("Unable to create export file for pupil data");
    }
    entries.push_back(pupilName);
    std::vector<std::optional<Table>> years(static_cast<std::size_t>(lastSlot) + 1);
    for (int n = 0; n <= lastSlot; ++n) {
        // With an effective year of 2024, slot 0 is named 2024 and slot 3 is named 2021.
        const std::string year = std::to_string(parts_.years.EffectiveYear - n);
        try {
            years[static_cast<std::size_t>(n)].emplace(make(folder + "/" + vornFileName(la, year), current.fields()));
        } catch (const std::exception &) {
            throw ExportFailure("Unable to create export file for " + year);
        }
        entries.push_back(vornFileName(la, year));
    }
    // The results and targets: every field from READING to RE_T2 of the current year's layout.
    std::vector<std::string> results;
    bool in = false;
    for (const auto &f : current.fields()) {
        if (f.name == "READING") in = true;
        // Placed between the two tests so that both READING and RE_T2 are themselves included. A
        // new field laid out between them is exported without a change here.
        if (in) results.push_back(f.name);
        if (f.name == "RE_T2") break;
    }

    ui::Progress &progress = ui_.progress();
    try {
        // The records are reached by number or key from here on, so the filter used for collecting
        // is no longer needed.
        current.clearFilter();
        // At least 1, because the progress calculation divides by it. The total is the table's
        // count and not the number of exported pupils, so the bar can end below 100.
        const std::uint32_t total = std::max<std::uint32_t>(1, current.count());
        pupilFile->beginBulk();
        for (auto &y : years) y->beginBulk();
        std::uint32_t k = 0;
        for (const Pupil &p : pupils_) {
            progress.SetProgressPosition(static_cast<int>(++k * 100 / total));
            // The lookup key comes from the real id; the shortened identifier is only for the
            // output.
            const std::string key = core::pupilKey(p.id);
            const dbf::Value id = dbf::Value::number(std::stod(vornPupilId(la, p.id)));
            const dbf::Value surname = dbf::Value::text(vornSurname(la, p.id));
            // A pupil without a Pupils record gets no row in the pupil file, but the year rows
            // below are still written.
            if (pd.taPupils.seek(key)) {
                Record row = pupilFile->newRecord();
                row.setValue("LEA_NUM", dbf::Value::text(la));
                copyNamed(pd.taPupils.record(), row, P::SCHOOL_NUM.name);
                row.setValue("PUPIL_ID", id);
                row.setValue("SURNAME", surname);
                for (std::string_view f : kPupilFields) copyNamed(pd.taPupils.record(), row, f);
                pupilFile->append(row);
            }
            // A year whose table is not open is passed over, as is an earlier year in which the
            // pupil has no record. Its file is still part of the archive, with fewer rows or none.
            for (int n = 0; n <= lastSlot; ++n) {
                core::TableComponent &table = pd.taMinus(n);
                if (!table.isOpen()) continue;
                if (n == 0)
                    table.goTo(p.recno);
                else if (!table.seek(key))
                    continue;
                const Record &from = table.record();
                Table &file = *years[static_cast<std::size_t>(n)];
                Record row = file.newRecord();
                // Written as true instead of copied, so rows of earlier years carry the flags
                // whatever that year's record says.
                row.setValue("ON_ROLL", dbf::Value::logical(true));
                row.setValue("SELECTED", dbf::Value::logical(true));
                // Only the whole part is exported: 7.5 becomes 7.
                if (const int yg = from.schema().indexOf(Y::YEAR_GRP.name); yg >= 0)
                    row.setValue("YEAR_GRP", dbf::Value::number(std::trunc(from.value(yg).asNumber())));
                row.setValue("LEA_NUM", dbf::Value::text(la));
                row.setValue("PUPIL_ID", id);
                row.setValue("SURNAME", surname);
                for (std::string_view f : kYearFields) copyNamed(from, row, f);
                // The field list comes from the current year's layout; a field that an older table
                // lacks is left empty in that year's row.
                for (const std::string &f : results) copyNamed(from, row, f);
                file.append(row);
            }
        }
        // Each file has to be committed and closed before the method returns, because the caller
        // packs them into the archive next.
        pupilFile->commitBulk();
        pupilFile->close();
        for (auto &y : years) {
            y->commitBulk();
            y->close();
        }
    } catch (const dbf::DbfError &) {
        throw ExportFailure("Unable to export files in exclusive mode");
    }
    return true;
}

}  // namespace tarlo::exports
