/*
 * Lets the diagnostics window run without the main program. RunDiagnostics has the window built
 * first; that calls back into the host, which reads TARLO.INI, fills the shared context with
 * folders, password and lowest year, and takes the presence lock. Only when this worked and the
 * program files are in place does the window run. A failure travels back as false with a message.
 */
#include "diagnostics/DiagnosticsProgram.h"

#include <optional>

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/IniFile.h"
#include "core/base/Text.h"
#include "core/base/Year.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/EffectiveYear.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"
#include "core/ui/UserInterface.h"

namespace tarlo::diagnostics {

namespace {

// Adds the slash only where it is lacking: "/app" and "/app/" both give "/app/TARLO.INI".
std::string inFolder(const std::string &folder, const std::string &name) {
    return folder + (folder.ends_with('/') ? "" : "/") + name;
}

// A table of the tree, found in any case, opened read-only.
void openReadOnly(dbf::Cursor &c, const std::string &path, const std::string &password) {
    dbf::CursorOptions o;
    o.readOnly = true;
    o.password = password;
    o.naturalOrder = true;
    // When no file matches in any case, the path goes on as given, so the failure comes from
    // open() itself.
    c.open(dbf::os::resolveExisting(path).value_or(path), o);
}

// Takes the year from the first record. An empty table or a table error gives no year, and the
// caller then leaves LowestYear as it was. `settingsFolder` must end with a slash.
std::optional<core::Year> systemYear(const std::string &settingsFolder, const std::string &password) {
    try {
        dbf::Cursor t;
        openReadOnly(t, settingsFolder + "SystemSettings.dbf", password);
        t.first();
        if (t.eof()) return std::nullopt;
        return core::Year::fromText(core::trimmed(t.field(fields::SystemSettings::TEST_YEAR.name).asText()));
    } catch (const dbf::DbfError &) {
        return std::nullopt;
    }
}

}  // namespace

bool ReadDiagnosticsDataDirectory(core::AppContext &ctx, core::PresenceLock &presence, std::string &message) {
    core::DataFolders &f = ctx.folders;
    f.PreviousInstallDirectory.clear();
    f.DataDirectory.clear();
    // The new root may be another tree, so the old lock goes first; after a failure none is held.
    presence.release();

    const auto iniPath = dbf::os::resolveExisting(inFolder(f.IniDirectory, "TARLO.INI"));
    if (!iniPath) {
        message = "The TARLO.INI file cannot be found.";
        return false;
    }
    std::string root;
    try {
        const core::IniFile ini = core::IniFile::load(*iniPath);
        root = ini.readString("TARLO", "Data Directory");
        f.PreviousInstallDirectory = ini.readString("TARLO 2009", "Directory");
        // Must be set before the tables below are opened, as they take the password from the
        // context.
        ctx.setTablePassword(core::tablePasswordOf(ini));
    } catch (const std::exception &) {
        message = "A problem occurred trying to read TARLO.INI file.";
        return false;
    }
    // Tested before the join below, which would turn an empty root into the folder of TARLO.INI
    // itself.
    if (root.empty()) {
        message = "The TARLO Data directory specified is not specified in the TARLO.INI file.";
        return false;
    }
    // The root is used as written; only a relative one needs the folder it is relative to.
    if (!root.starts_with('/')) root = inFolder(f.IniDirectory, root);
    // With TARLO.INI in "/opt/t", a root "tree" has become "/opt/t/tree" and its settings lie in
    // "/opt/t/tree/Data/SET/". The folders stay set even when a later step returns false.
    f.DataDirectory = root;
    const std::string settingsFolder = root + "/Data/SET/";
    ctx.dmSettings.setDatabasePath(settingsFolder);
    f.EvidenceFolder = root + "/Evidence";
    f.ThumbnailsFolder = root + "/Thumbnails";
    f.BackupsFolder = root + "/Backups";
    f.SavedReportsFolder = root + "/Saved reports";
    f.InboxFolder = root + "/Inbox";
    f.OutboxFolder = root + "/Outbox";
    f.ArchiveFolder = root + "/Archive";
    f.SupportFolder = root + "/Support";

    // Opening one table tests the folder and the password together; the cursor goes at the end of
    // the block.
    try {
        dbf::Cursor test;
        openReadOnly(test, settingsFolder + "LocalSettings.dbf", ctx.tablePassword());
    } catch (const dbf::DbfError &) {
        message = "TARLO.INI file settings are incorrect.";
        return false;
    } catch (const std::exception &e) {
        message = e.what();
        return false;
    }
    // The year list of the import log runs down to the main program's lowest year.
    if (const auto year = systemYear(settingsFolder, ctx.tablePassword()))
        ctx.years.LowestYear = core::lowestYearOf(year->number());

    try {
        // Comes last, so a tree that failed the test is never locked. Only a refusal stops the
        // program; other outcomes count as success.
        if (presence.holdShared(root) == core::PresenceLock::Outcome::Refused) {
            message = core::kBeingUninstalledText;
            return false;
        }
    } catch (const dbf::DbfError &) {
        // A lock table this user cannot read: the tree is still readable, and only looked at.
    }
    return true;
}

bool DiagnosticsProgram::readDataDirectory(std::string &message) {
    return ReadDiagnosticsDataDirectory(ctx_, presence_, message);
}

const core::DataFolders &DiagnosticsProgram::folders() const { return ctx_.folders; }

std::string DiagnosticsProgram::tablePassword() const { return ctx_.tablePassword(); }

core::Year DiagnosticsProgram::lowestYear() const { return core::Year(ctx_.years.LowestYear); }

// Looks beside the running program, whereas the main program's host uses the AppDirectory of its
// folders.
std::string DiagnosticsProgram::programVersion() const { return installedProgramVersion(programFolder_); }

// `program` must outlive the call; the window is destroyed on return.
void RunDiagnostics(DiagnosticsProgram &program, ui::UserInterface &ui, const DiagnosticsWindowFactory &makeWindow) {
    const std::unique_ptr<DiagnosticsWindow> window = makeWindow(program);
    if (!window || !window->created() || program.terminated()) return;
    if (!dbf::os::resolveExisting(inFolder(program.programFolder(), "Tarlo")) ||
        !dbf::os::resolveExisting(inFolder(program.folders().IniDirectory, "TARLO.INI"))) {
        ui.inform(ui::MessageKind::Information, kNotInApplicationFolderText);
        return;
    }
    window->run();
}

}  // namespace tarlo::diagnostics
