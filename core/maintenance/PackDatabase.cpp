#include "core/maintenance/PackDatabase.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/base/Text.h"
#include "core/base/WriteFailure.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmPupilData.h"
#include "core/ui/Progress.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace fs = std::filesystem;
using ui::MessageKind;

namespace {

std::string exclusiveRefusal(std::string_view what) {
    return "Cannot open " + std::string(what) +
           " in exclusive mode - process aborted. Please ensure no other users are running TARLO";
}

// Clears the table's exclusive setting whatever happens.
struct ExclusiveSetting {
    TableComponent &table;
    ~ExclusiveSetting() { table.setExclusive(false); }
};

// Opens the table on its own, packs it and closes it again. False (after the message) when it
// cannot be had exclusively.
bool packTable(TableComponent &table, ui::UserInterface &ui, bool withProgress, std::string_view refusalName) {
    if (table.isOpen()) table.close();
    ExclusiveSetting setting{table};
    table.setExclusive(true);
    try {
        table.open();
    } catch (const dbf::DbfError &) {
        ui.inform(MessageKind::Error, exclusiveRefusal(refusalName));
        return false;
    }
    try {
        if (withProgress) {
            ui.progress().SetProgressPosition(0);
            table.pack(ui.progress().engineProgress());
        } else {
            table.pack();
        }
        table.close();
    } catch (const std::exception &e) {
        // The engine packs into a new file that replaces the table whole, so its records are as
        // before or packed; what may be left behind is its index, rebuilt here when the disk allows.
        std::string why = e.what();
        bool reindexed = false;
        try {
            if (table.isOpen()) table.reindex();
            reindexed = true;
        } catch (...) {
        }
        try {
            table.close();
        } catch (...) {
            reindexed = false;
        }
        const WriteFailure cause = writeFailureOf(e);
        std::string text = "The pack stopped at " + std::string(refusalName) + ": " + why +
                           "\r\rNo record has been lost: the tables packed before it stay packed, the others are "
                           "as they were.";
        if (cause == WriteFailure::DiskFull)
            text = "The disk holding the TARLO data is full: the pack stopped at " + std::string(refusalName) +
                   ". No record has been lost: the tables packed before it stay packed, the others are as they "
                   "were. Free some space and pack again.";
        else if (cause == WriteFailure::AccessRefused)
            text = "TARLO may not write to its data files (" + why + "): the pack stopped at " +
                   std::string(refusalName) +
                   ". No record has been lost. Ask whoever looks after this computer to give you the right to "
                   "write to the TARLO data folder, then pack again.";
        if (!reindexed)
            text += "\r\rThe index of " + std::string(refusalName) +
                    " may be out of step with its records: TARLO checks it when it next starts; or reindex the "
                    "database files from the System menu once the cause is put right.";
        ui.inform(MessageKind::Error, text);
        return false;
    }
    return true;
}

// Removes one evidence or thumbnail file when it is there; a missing file is no fault, and
// one without write permission goes too.
void removeFile(const std::string &folder, const std::string &name) {
    const fs::path path = fs::path(folder) / name;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status)) return;
    if (!fs::is_symlink(status)) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove(path, ec);
}

// How many evidence records, deleted or not, name this file.
int recordsNaming(TableComponent &byName, const std::string &fileName) {
    int count = 0;
    if (!byName.seek(dbf::Value::text(fileName))) return 0;
    while (!byName.eof() && trimmedRight(byName.field("FILENAME").asText()) == fileName) {
        ++count;
        byName.next();
    }
    return count;
}

// The files of deleted evidence records that no other record names. Runs before EVIDENCE.DBF is
// packed, so that a failure there leaves the records for the next pack.
void removeOrphanEvidenceFiles(const TdmPupilData &dmPupilData, const DataFolders &folders, ui::UserInterface &ui) {
    TableComponent &records = dmPupilData.taEvidence;
    TableComponent &byName = dmPupilData.taEvidence2;
    struct Closer {
        TableComponent &a, &b;
        ~Closer() {
            for (TableComponent *t : {&a, &b}) {
                try {
                    t->setShowDeleted(false);
                    if (t->isOpen()) t->close();
                } catch (...) {}
            }
        }
    } closer{records, byName};
    for (TableComponent *t : {&records, &byName}) {
        t->setExclusive(false);
        if (!t->isOpen()) t->open();
        t->setShowDeleted(true);
    }
    records.setOrder("");
    byName.setOrder("FILENAME");
    ui::Progress &progress = ui.progress();
    progress.SetProgressPosition(0);
    const double total = records.count();
    std::uint32_t number = 0;
    for (bool on = records.first(); on; on = records.next()) {
        ++number;
        if (total > 0) progress.SetProgressPosition(static_cast<int>(std::lround(number * 100.0 / total)));
        if (!records.isDeleted()) continue;
        const std::string fileName = trimmedRight(records.field("FILENAME").asText());
        const std::string thumbnail = trimmedRight(records.field("THUMBNAIL").asText());
        // Only bare names may be joined to their folders: a record naming anything else keeps
        // both its files.
        if (!isBareFileName(fileName) || (!thumbnail.empty() && !isBareFileName(thumbnail)) ||
            recordsNaming(byName, fileName) != 1)
            continue;
        removeFile(folders.EvidenceFolder, fileName);
        if (!thumbnail.empty()) removeFile(folders.ThumbnailsFolder, thumbnail);
    }
}

}  // namespace

bool isBareFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

void PackDatabase(TdmPupilData &pupilData, const DataFolders &folders, ui::UserInterface &ui) {
    ui::Progress &progress = ui.progress();
    const ui::ProgressHandle shown = progress.ShowProgress({.caption = "Packing pupils database",
                                                            .status = "Removing deleted records and reindexing",
                                                            .barVisible = true});
    struct Hide {
        ui::Progress &progress;
        ui::ProgressHandle handle;
        ~Hide() { progress.HideProgress(handle); }
    } hide{progress, shown};
    progress.SetProgressPosition(0);

    TdmPupilData &pd = pupilData;
    if (!packTable(pd.taMinus0, ui, true, "pupil data") || !packTable(pd.taPupils, ui, true, "PUPILS.DBF") ||
        !packTable(pd.taClassList, ui, false, "CLASSES.DBF"))
        return;
    removeOrphanEvidenceFiles(pd, folders, ui);
    if (!packTable(pd.taEvidence, ui, true, "EVIDENCE.DBF") || !packTable(pd.taAddQuals, ui, true, "ADDQUALS.DBF") ||
        !packTable(pd.taNotes, ui, true, "NOTES.DBF"))
        return;
    ui.inform(MessageKind::Information, "All deleted records now removed");
}

}  // namespace tarlo::core
