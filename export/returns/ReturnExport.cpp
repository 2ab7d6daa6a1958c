/*
 * Makes the LA return, the anonymised return or both in one run, and records each in the export
 * log. ExportDbfData clears the previous results and calls run(), which settles the questions to
 * the user first, then opens and prepares the tables, gathers the selected pupils, writes the
 * archives and finally commits and logs them. The lists pupils_ and usage_ are filled before
 * writing and read by the file writers. Both archives stay pending until commitAndLog, so a
 * failure while writing leaves the log untouched. The anonymised return is made only inside the
 * collection window, also as a companion to the LA return.
 */
#include "export/returns/ReturnExport.h"

#include <algorithm>
#include <filesystem>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmPupilData.h"
#include "core/audit/ExportLog.h"
#include "core/base/Format.h"
#include "core/catalogue/TableFields.h"
#include "core/pupildata/ContextBinding.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/os/File.h"
#include "core/modules/TableAccess.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "export/common/ExportFailure.h"
#include "export/common/ExportPreparation.h"
#include "export/returns/AnonymisedReturn.h"
#include "export/returns/LaReturnFiles.h"

namespace tarlo::exports {

namespace {

using ui::Button;
using ui::MessageKind;
namespace Y = fields::Year;

// Ends with an open quotation mark; run() appends the path and the closing one.
constexpr const char *kLaSuccessText =
    "TARLO data for transfer to LA has been successfully exported; for information on submitting this data to "
    "your LA, see below\r===========================================================================\r\rPlease "
    "make a note of the name and location of the exported data file, shown below, and refer to the notes "
    "provided by your LA for instructions on how the exported data should be submitted to your LA.\r\r- if your "
    "LA uses an automated file transfer system, such as AVCO or WebXChange, then the export file should "
    "automatically have been created in the appropriate outbox directory.\r\r- in all other circumstances, your "
    "export file should be submitted to your LA via S2S; your export file will be named in accordance with S2S "
    "requirements for transfer of generic files from your school to your LA and complies with the latest DfE "
    "requirements for 256-bit AES encryption of generic files.\r\r      Exported data file: '";

constexpr const char *kNoEmailText =
    "Your export of anonymised TARLO data for analysis has been created and is ready to be submitted.\r\rYou have "
    "indicated that there is no email system available on this machine, so we suggest that you log on to TARLO "
    "using a machine from which you can send emails.  TARLO will automatically detect that your export of "
    "anonymised data is ready and will guide you through the process of submitting it by email.";

// The name is tested first because a slot may have no table name at all, and then there is no path
// worth resolving.
bool tableExists(const core::TableComponent &table) {
    return !table.fileName().empty() && dbf::os::resolveExisting(table.filePath()).has_value();
}

}  // namespace

// Used when the user keeps an earlier LA archive, and by SubmitExportForLea; a fresh export shows
// kLaSuccessText instead.
void ShowLaSubmissionInstructions(ui::UserInterface &ui, const std::string &file) {
    ui.inform(MessageKind::Information,
              "Instructions for submitting your export of TARLO data for transfer to "
              "LA\r============================================\r\rPlease make a note of the name and location of "
              "the exported data file, shown below, and refer to any notes provided by your LA for specific "
              "instructions on how the exported data file should be submitted to your LA.\r\r- if your LA uses an "
              "automated file transfer system, such as AVCO or WebXChange, then the exported data file should "
              "automatically have been created in the appropriate outbox directory.\r\r- in all other "
              "circumstances, your exported data file should be submitted to your LA via S2S; your exported data "
              "file will be named in accordance with S2S requirements for transfer of generic files from your "
              "school to your LA and complies with the latest DfE requirements for 256-bit AES encryption of "
              "generic files.\r\r      Exported data file: '" +
                  file + "'");
}

// The base is initialised first and gets services unmoved, so the two callbacks are still there to
// be moved into their members afterwards.
ReturnExport::ReturnExport(ReturnExportParts parts, ui::UserInterface &ui, ReturnSubmission &submission,
                           ReturnExportServices services)
    : Exporter(parts.exporter, ui, services), files_(std::move(parts.files)), targetChecks_(parts.targetChecks),
      submission_(submission), unverifiedDialog_(std::move(services.unverifiedTargetsDialog)),
      configureMainMenus_(std::move(services.configureMainMenus)) {}

// A blank start date means there is no window. Otherwise it opens on the start day itself and
// lasts for as long as the effective year is the system year.
bool ReturnExport::inCollectionWindow() const {
    return parts_.years.EffectiveYear == parts_.years.SystemYear && !files_.settings.KsAraDate.isBlank() &&
           !(today() < files_.settings.KsAraDate);
}

// Returns true when the export should go on and false when the user keeps what exists. An export
// that is missing from the log, no longer on disk or older than the start of collection raises no
// question.
bool ReturnExport::offerEarlierExport(bool lea, std::string_view type) {
    const std::optional<core::ExportLogRow> row = core::NewestExport(files_.exportLog, parts_.years.yearText(), type);
    if (!row || !core::loggedFileExists(*row) || row->timeStamp < core::dayNumberOf(files_.settings.KsAraDate))
        return true;
    const std::string lines = core::loggedExportLines(files_.audit, *row);
    // Sends an existing anonymised return, then marks its row and thanks the user, both only if
    // the submission succeeded.
    auto offer = [this](const core::ExportLogRow &anon) {
        if (!submission_.submitAnonExport(anon.fileName, true)) return;
        core::MarkExportSent(files_.exportLog, anon.recno, now());
        submission_.showReturnThanks();
    };
    if (lea) {
        if (ui_.ask(MessageKind::Confirmation,
                    "An export of TARLO data for transfer to your Local Authority has already been created:\r\r" +
                        lines + "\r\rAre you sure you wish to overwrite this existing export file?",
                    Button::Yes | Button::No) == Button::Yes)
            return true;
        // The user keeps the LA archive, so the run ends here after the instructions and perhaps
        // an offer to send the anonymised return.
        ShowLaSubmissionInstructions(ui_, row->fileName);
        // The anonymised return made by the same run carries the same stamp.
        const auto anon = core::ExportWithStamp(files_.exportLog, parts_.years.yearText(), core::kAnonExportType, row->timeStamp);
        // Offered only if the companion file is still there, belongs to this collection and has
        // not been sent; without the last test it could go out twice.
        if (anon && core::loggedFileExists(*anon) && anon->timeStamp > core::dayNumberOf(files_.settings.KsAraDate) &&
            !anon->sent)
            offer(*anon);
        return false;
    }
    // A return already submitted is not offered again: the answer alone decides whether a new one
    // is made.
    if (row->sent)
        return ui_.ask(MessageKind::Confirmation,
                       "An export of anonymised TARLO data has already been submitted for analysis:\r\r" + lines +
                           "\r\r    Submitted on: " + core::exportStampText(row->sentStamp) +
                           "\r    Submitted by: " + core::listedName(files_.audit.UserNameList, row->sentUser) +
                           "\r    Computer: " + core::listedName(files_.audit.ComputerNameList, row->sentComp) +
                           "\r\rAre you sure you wish to create and submit a new anonymised export file?",
                       Button::Yes | Button::No) == Button::Yes;
    if (ui_.ask(MessageKind::Confirmation,
                "An export of anonymised TARLO data has already been created but does not appear to have been "
                "submitted for analysis:\r\r" +
                    lines + "\r\rAre you sure you wish to overwrite your existing anonymised export file?",
                Button::Yes | Button::No) == Button::Yes)
        return true;
    // Declining to overwrite an unsent return leads to sending that one instead. The export stops
    // either way.
    offer(*row);
    return false;
}

// run() calls this twice, so the tables are opened and ordered only where that is still to be
// done.
void ReturnExport::openTables() {
    core::TdmPupilData &pd = parts_.pupilData;
    openYearTables(parts_.years.YearsSince2000);
    // Read only, and shared: the current-year table's lookup fields read the register through a
    // cursor of their own (the validation reads them), and the system lock keeps other users out.
    if (!pd.taPupils.isOpen()) pd.taPupils.open();
    if (pd.taPupils.order() != "PUPIL_ID") pd.taPupils.setOrder("PUPIL_ID");
    // Detached from any master, so that the table no longer follows another table's record and can
    // be read by its own PUPIL_ID order.
    pd.taGcse.clearMaster();
    // This table and the history are optional. If the file does not exist the table stays closed,
    // and later code has to test isOpen.
    if (!pd.taGcse.isOpen() && tableExists(pd.taGcse)) pd.taGcse.open();
    if (pd.taGcse.isOpen() && pd.taGcse.order() != "PUPIL_ID") pd.taGcse.setOrder("PUPIL_ID");
    core::TableComponent &history = files_.auditTables.taHistoryMinus(0);
    if (!history.isOpen() && tableExists(history)) history.open();
    if (history.isOpen() && history.order() != "PUPSUBDATM") history.setOrder("PUPSUBDATM");
}

// Takes a snapshot of id, record number and roll status, so that the writers work from a fixed
// list. The SELECTED filter and the name order stay on the table afterwards.
void ReturnExport::collectSelectedPupils() {
    core::TableComponent &current = parts_.pupilData.taMinus0;
    pupils_.clear();
    current.setFilter("SELECTED");
    current.setOrder("SCHNAMEPUP");
    // The move's result and eof are both tested, so an empty selection leaves pupils_ empty, which
    // run() reports.
    for (bool on = current.first(); on && !current.eof(); on = current.next())
        pupils_.push_back({current.field(Y::PUPIL_ID.name).asNumber(), current.recno(),
                           core::logicalField(current, Y::ON_ROLL.name)});
    current.first();
}

// Fills the pending archives but commits neither. The two counts are set only for the LA return
// and otherwise keep the caller's values. The anonymised part runs second and reuses the same
// progress form with new texts.
bool ReturnExport::writeArchives(bool lea, bool anonymised, PendingArchive *la, PendingArchive *anon, int &laPupils,
                                 int &laUnverified) {
    ui::Progress &progress = ui_.progress();
    ui::ProgressScope shown(
        progress, {.caption = lea ? "Exporting TARLO data for transfer to LA"
                                  : "Exporting anonymised TARLO data for aggregated analysis",
                   .status = lea ? "Exporting TARLO data for transfer to LA" : "Exporting anonymised TARLO data",
                   .barVisible = true});
    const auto bar = [&progress](int percent) { progress.SetProgressPosition(percent); };
    try {
        if (lea) {
            progress.SetProgressPosition(0);
            // The unverified count comes back from the writer and is kept for the question run()
            // asks before committing the LA archive.
            const LaReturnFiles files = writeLaReturnFiles(files_, runFolder().path(), pupils_, tableMaker(), bar);
            laPupils = files.pupils;
            laUnverified = files.pupilsWithUnverifiedTargets;
            if (!writeArchive(*la, files.entries, "Adding export files to AES-256 bit encrypted archive")) return false;
        }
        if (anonymised) {
            progress.SetProgressCaption("Exporting anonymised TARLO data for aggregated analysis");
            progress.setStatus("Exporting anonymised TARLO data");
            progress.SetProgressPosition(0);
            const std::vector<std::string> entries =
                writeAnonymisedReturnFiles(files_, runFolder().path(), pupils_, usage_, today(), tableMaker(), bar);
            // The LA archive above uses the default layer, whereas this one is written with
            // ArchiveLayer::None, a plain zip archive.
            if (!writeArchive(*anon, entries, "Adding anonymised export files to zip archive", ArchiveLayer::None))
                return false;
        }
    } catch (const ExportFailure &e) {
        // The exception carries text meant for the user, so it is shown unchanged.
        ui_.inform(MessageKind::Error, e.what());
        return false;
    }
    return true;
}

// Passes a freshly logged anonymised return on for sending. Without e-mail the row simply stays
// unsent, so a later run can find it through the log and offer it.
void ReturnExport::handOver(bool noEmail, std::uint32_t recno, const std::string &archive) {
    if (noEmail) {
        ui_.inform(MessageKind::Information, kNoEmailText);
        return;
    }
    // Passes false where an earlier return passes true, since the user has already chosen how to
    // submit in chooseBeforeExport.
    if (!submission_.submitAnonExport(archive, false)) return;
    core::MarkExportSent(files_.exportLog, recno, now());
    submission_.showReturnThanks();
}

// Commits first and logs second, so that no row is added for an archive that was never put in
// place. On success recno identifies the new row, which handOver needs to mark it as sent.
bool ReturnExport::commitAndLog(PendingArchive &archive, std::string_view type, double stamp, std::uint32_t &recno) {
    std::string error;
    if (!archive.commit(stamp, error)) {
        ui_.inform(MessageKind::Error, "Unable to create export file " + archive.target() + "\r\r" + error);
        return false;
    }
    try {
        recno = core::AppendExport(files_.exportLog, parts_.years.yearText(), type, stamp, archive.target());
    } catch (const dbf::DbfError &e) {
        // The archive is already in place at this point and stays there; the message says so, and
        // false stops the run.
        ui_.inform(MessageKind::Error, "The export file " + archive.target() +
                                           " has been created, but TARLO could not record it in its export log:\r\r" +
                                           e.what());
        return false;
    }
    return true;
}

// Any mode other than kExportLea is treated as anonymised. In the window, LA mode makes both
// returns and anonymised mode one; outside it, LA mode makes only the LA return and anonymised
// mode stops with a message. Returns true only when everything asked for was committed and logged.
bool ReturnExport::run(std::string_view mode) {
    const bool lea = mode == kExportLea;
    const std::string_view type = lea ? core::kLaExportType : core::kAnonExportType;
    const bool window = inCollectionWindow();
    submission_.findDefaultMailClient();
    if (!lea && !window) {
        // Outside the window there is nothing this mode could make; say so rather than end in silence.
        ui_.inform(MessageKind::Information,
                   "An export of anonymised TARLO data for analysis can only be created while TARLO is running as " +
                       parts_.years.systemYearText() + ", from " + core::ukDateText(files_.settings.KsAraDate) +
                       " onwards.");
        return false;
    }
    // Earlier exports matter only in the system year; for another effective year the user is not
    // asked.
    if (parts_.years.EffectiveYear == parts_.years.SystemYear && !offerEarlierExport(lea, type)) return false;
    bool noEmail = false;
    if (window) {
        // Asked before the long work begins, so cancelling costs nothing. The window always brings
        // an anonymised return, so the choice is needed in LA mode too.
        const SubmissionChoice choice = submission_.chooseBeforeExport();
        if (choice == SubmissionChoice::Cancel) return false;
        noEmail = choice == SubmissionChoice::NoEmail;
    }
    if (!checkIntegrity("Pre-export")) return false;

    // Lives until run() returns, so its clean-up follows the last table access on every path
    // below.
    ClosesAllModules closeAll(parts_.modules);
    try {
        openTables();
        PrepareExportData(parts_.preparation, parts_.years.YearsSince2000, today());
        int unverified = 0;
        // The count needs the history table; without it unverified stays 0. The filter is cleared
        // so that the check sees all pupils, not just a selection.
        if (files_.auditTables.taHistoryMinus(0).isOpen()) {
            parts_.pupilData.taMinus0.clearFilter();
            unverified = core::CountUnverifiedAutoTargets(targetChecks_);
        }
        // Only the anonymised writer reads these counts, so they are not gathered outside the
        // window.
        if (window) usage_ = gatherUsageCounts(files_, unverified);
        // Has to follow the target check, because it puts the SELECTED filter back on the table
        // that was just cleared.
        collectSelectedPupils();
    } catch (const dbf::DbfError &) {
        // Every engine error in this block, whether from opening, preparing or counting, is
        // reported with this one text.
        ui_.inform(MessageKind::Error, kTablesNotExclusive);
        return false;
    }
    if (pupils_.empty()) {
        ui_.inform(MessageKind::Error, kNoPupilsForExport);
        return false;
    }
    if (services_.validate && !services_.validate(mode)) return false;

    // The LA folder is the suggestion if one is set, else the Outbox. An empty answer ends the
    // run.
    std::string folder = exportFolder(mode, parts_.folders.LaExportFolder.empty() ? parts_.folders.OutboxFolder
                                                                                  : parts_.folders.LaExportFolder);
    if (folder.empty()) return false;
    // The log keeps the archive's canonical path, which later runs and the reminders look for.
    std::error_code ec;
    // Resolves the path even where its last parts do not exist yet. If that fails, the folder is
    // kept as chosen.
    if (const auto canonical = std::filesystem::weakly_canonical(folder, ec); !ec) folder = canonical.string();
    // Both objects are created whatever the mode; one that is never written is never committed.
    PendingArchive la(folder + "/" + laArchiveName(files_));
    PendingArchive anon(folder + "/" + anonymisedArchiveName(files_));
    // Checked before anything is written, since a path the log cannot hold would leave an archive
    // that later runs could not find. Both names are tested, whichever return is being made.
    for (const PendingArchive *archive : {&la, &anon})
        if (!core::fitsExportLog(archive->target())) {
            ui_.inform(MessageKind::Error, "The path of the export file " + archive->target() +
                                               " is too long for TARLO to record; please choose a folder with a "
                                               "shorter path.");
            return false;
        }
    int laPupils = 0, laUnverified = 0;
    try {
        // Repeated because the validation and the folder dialog have run since the first call;
        // tables that are still open are not opened again.
        openTables();
    } catch (const dbf::DbfError &) {
        ui_.inform(MessageKind::Error, kTablesNotExclusive);
        return false;
    }
    if (!writeArchives(lea, window, &la, &anon, laPupils, laUnverified)) return false;

    // One stamp serves both log rows. offerEarlierExport relies on this to find the anonymised
    // return that belongs to an LA archive.
    const double stamp = now();
    if (window) {
        std::uint32_t recno = 0;
        // The anonymised return is committed, logged and handed over before the LA archive, so it
        // stays in place even if the LA part stops below.
        if (!commitAndLog(anon, core::kAnonExportType, stamp, recno)) return false;
        anonArchive_ = anon.target();
        handOver(noEmail, recno, anon.target());
    }
    if (lea) {
        // Asked only if targets were left out and a dialog is supplied. With 3 of 40 pupils
        // affected, the text names both numbers. A false answer ends the run with the LA archive
        // uncommitted and unlogged.
        if (laUnverified > 0 && unverifiedDialog_ &&
            !unverifiedDialog_("Unverified targets have been found for " + std::to_string(laUnverified) +
                               " out of the " + std::to_string(laPupils) +
                               " pupils included in your export of TARLO data for transfer to your LA.  These "
                               "unverified targets have been excluded from the export file that TARLO has "
                               "created."))
            return false;
        std::uint32_t recno = 0;
        if (!commitAndLog(la, core::kLaExportType, stamp, recno)) return false;
        laArchive_ = la.target();
        ui_.inform(MessageKind::Information, kLaSuccessText + la.target() + "'");
    }
    return true;
}

// Resets everything an earlier call left, so that the archive paths describe this call alone.
void ReturnExport::ExportDbfData(std::string_view mode) {
    laArchive_.clear();
    anonArchive_.clear();
    pupils_.clear();
    usage_ = {};
    const bool completed = run(mode);
    // run() has many early returns, so the run folder is dropped here, after all of them.
    dropRunFolder();
    // The menus are set up again only after a full run; a cancelled or failed one leaves them as
    // they were.
    if (completed && configureMainMenus_) configureMainMenus_();
}

}  // namespace tarlo::exports
