/*
 * Carries out the steps the exporters share, on the parts and services handed to the constructor.
 * The year tables are opened in place and left open here; closing them falls to ClosesAllModules
 * when its scope ends. Export tables and archive entries meet in one run folder, which
 * writeArchive() reads, so it must not be dropped before the archive is written. Failures the user
 * must see are shown here and come back as false, while engine errors pass through as exceptions.
 */
#include "export/common/Exporter.h"

#include <exception>
#include <filesystem>

#include "core/GlobalVariables.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSettings.h"
#include "core/dbf/os/File.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"

namespace tarlo::exports {

Exporter::Exporter(ExporterParts parts, ui::UserInterface &ui, ExporterServices services)
    : parts_(std::move(parts)), ui_(ui), services_(std::move(services)) {
    // A caller can pass an empty clock over the header's default, and calling an empty
    // std::function throws.
    if (!services_.clock) services_.clock = core::localDayNumberNow;
}

double Exporter::now() const { return services_.clock(); }

dbf::Date Exporter::today() const { return core::dateOfDayNumber(now()); }

bool Exporter::checkIntegrity(const std::string &caption) {
    std::string report;
    if (core::CheckDataIntegrity(parts_.maintenance, ui_, core::daPupilData | core::daAudit, caption, report))
        return true;
    ui_.inform(ui::MessageKind::Error, report);
    return false;
}

bool Exporter::yearTableExists(int slot) const {
    core::TableComponent &table = parts_.pupilData.taMinus(slot);
    if (table.fileName().empty()) return false;
    return dbf::os::resolveExisting(table.filePath()).has_value();
}

void Exporter::openYearTables(int lastSlot) {
    // lastSlot is included, but a value past the end is capped: slots run to kSlotCount - 1 at
    // most.
    for (int slot = 0; slot <= lastSlot && slot < core::kSlotCount; ++slot) {
        core::TableComponent &table = parts_.pupilData.taMinus(slot);
        if (slot > 0) table.clearMaster();
        // A table already open is used as it is; only its order is checked below.
        if (!table.isOpen()) {
            if (!yearTableExists(slot)) continue;
            table.setExclusive(true);
            table.open();
        }
        if (table.order() != "PUPIL_ID") table.setOrder("PUPIL_ID");
    }
}

std::string Exporter::exportFolder(std::string_view mode, const std::string &folder) {
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return folder;
    return chooseExportFolder(parts_.settingsTables, parts_.folders, ui_, mode, folder, services_.exportFolderDialog);
}

TableMaker Exporter::tableMaker() const {
    // Hook and password are copied into the maker, so it does not depend on this exporter's
    // lifetime and keeps the password as it was at this call.
    return [hook = services_.beforeTableCreated,
            password = parts_.tablePassword](const std::string &path, std::vector<dbf::store::FieldDef> fields) {
        if (hook) hook(path);
        return createExportTable(path, std::move(fields), password);
    };
}

core::RunFolder &Exporter::runFolder() {
    if (!run_) run_ = std::make_unique<core::RunFolder>(parts_.tempFolder, "export");
    return *run_;
}

bool Exporter::writeArchive(PendingArchive &archive, const std::vector<std::string> &entries,
                            const std::string &status, ArchiveLayer layer) {
    ui::Progress &progress = ui_.progress();
    progress.SetProgressPosition(0);
    progress.setStatus(status);
    // Set once a file's failure has been shown, so that the same failure does not bring up the
    // general message as well.
    bool reported = false;
    core::ArchiveEvents events;
    events.progress = [&progress](double percent) { progress.SetProgressPosition(static_cast<int>(percent)); };
    events.fileFailure = [this, &reported](const std::string &file, const std::string &message) {
        reported = true;
        ui_.inform(ui::MessageKind::Error, "Error processing file: " + file + "\r\r" + message);
    };
    std::string error;
    archive.setOpener(services_.archiveOpener);
    // An empty password makes PendingArchive::write() store the entries without encryption.
    const std::string password = layer == ArchiveLayer::ArchivePassword ? parts_.archivePassword : std::string();
    if (archive.write(runFolder().path(), entries, password, events, error)) {
        progress.SetProgressPosition(100);
        return true;
    }
    if (!reported)
        ui_.inform(ui::MessageKind::Error, "Unable to create export file " + archive.target() + "\r\r" + error);
    return false;
}

// Destructors are noexcept by default; without noexcept(false) the rethrow below would end the
// program.
ClosesAllModules::~ClosesAllModules() noexcept(false) {
    try {
        core::CloseAllDataModules(modules_);
    } catch (...) {
        // The exception caught here no longer counts as uncaught, so a number above zero means the
        // scope is being left by another one. Throwing a second during that unwinding would call
        // std::terminate.
        if (std::uncaught_exceptions() == 0) throw;
    }
}

}  // namespace tarlo::exports
