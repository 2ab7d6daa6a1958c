/*
 * Checks the stored settings at start-up, clears away files left by updates, puts newly delivered
 * system files in place and records the version that ran. MainFormStartup::FormCreateCode calls
 * the three steps in that order, and the order matters: the tidy-up relies on LAST_VER still
 * naming the previous run's version, which CheckUpdateCompletion then overwrites. Faulty settings
 * give a false return, and a failed rename throws StartupRefused, in both cases after a message to
 * the user. Files that cannot be deleted do not stop start-up.
 */
#include "shell/startup/StartupChecks.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TdmSettings.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/os/File.h"
#include "core/modules/CursorRecord.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/StartupRefused.h"
#include "core/modules/TableAccess.h"

namespace tarlo::shell {

namespace {

namespace Sys = fields::SystemSettings;
namespace Site = fields::SiteSettings;
namespace Local = fields::LocalSettings;

namespace fs = std::filesystem;
using ui::Button;
using ui::MessageKind;

constexpr const char *kTitle = "TARLO";

// The whole text must be one number that fits an int: "2011" gives 2011, while "", " 5", "12a" and
// an overflowing value give nullopt.
std::optional<int> numberOf(std::string_view text) {
    int n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

// ---- TidyUpAfterUpdate -------------------------------------------------------------------------

class Tidy {
public:
    Tidy(const core::DataFolders &folders, ui::UserInterface &ui) : folders_(folders), ui_(ui) {}

    std::string inProgram(std::string_view name) const { return folders_.AppDirectory + "/" + std::string(name); }
    std::string inData(std::string_view relative) const {
        return folders_.DataDirectory + "/" + std::string(relative);
    }

    // Deletes the file when it exists (its name matched without regard to case).
    void remove(const std::string &path) const {
        // The error code is dropped on purpose of the flow: a leftover that cannot be deleted is
        // simply tried again when a later run reaches the same call.
        if (const auto found = dbf::os::resolveExisting(path)) {
            std::error_code ec;
            fs::remove(*found, ec);
        }
    }

    // B + E becomes B + E + ".bak" and the delivered variant becomes B + E; false after the
    // message when a rename fails.
    void putInPlace(const std::string &base, const std::string &extension, const std::string &variant,
                    const std::string &existingFailure, const std::string &updatedFailure) const {
        // With no delivered variant there is nothing to install, so an ordinary start leaves the
        // current file and its backup alone.
        const auto delivered = dbf::os::resolveExisting(variant);
        if (!delivered) return;
        const std::string current = dbf::os::resolveForCreate(base + extension);
        std::error_code ec;
        if (fs::exists(current, ec)) {
            // Only one backup is kept: the older .bak goes first, then the current file takes its
            // name.
            remove(current + ".bak");
            fs::rename(current, current + ".bak", ec);
            if (ec) refuse(existingFailure);
        }
        // The current file has been moved aside by now, so a failure here leaves it as .bak and
        // the variant still under its delivered name. The next start finds no current file, skips
        // the backup step and tries this rename again.
        fs::rename(*delivered, current, ec);
        if (ec) refuse(updatedFailure);
    }

    // The message is shown before the throw because FormCreate catches StartupRefused without
    // showing anything more.
    [[noreturn]] void refuse(const std::string &text) const {
        ui_.inform(MessageKind::Error, text);
        throw StartupRefused(text);
    }

private:
    // Held by reference, so a Tidy must not outlive the folders and the user interface it was
    // given.
    const core::DataFolders &folders_;
    ui::UserInterface &ui_;
};

std::string fileName(const std::string &path) { return fs::path(path).filename().string(); }

std::string pleaseEnsure() {
    return std::string("during update of system files.  Please ") + "ensure no other users are running " + kTitle +
           " then " + "start " + kTitle + " again.";
}

// A system file that comes in one variant per scoring scheme. The scheme number goes between base
// and extension: "PData" and ".dbf" with scheme 3 make PData3.dbf, which is installed as
// PData.dbf.
struct SchemeFile {
    const char *base;
    const char *extension;
    bool inDataTree;  // Data/LKP; else the program folder
};

constexpr SchemeFile kSchemeFiles[] = {
    {"PData", ".dbf", true},
    {"PivatsXRef", ".dbf", true},
    {"TarloAspects", ".inc", false},
    {"BSquaredToTarloXRef", ".pdf", false},
    {"TARLO scoring scheme", ".pdf", false},
    {"PivatsToTarloXRef", ".pdf", false},
    {"Converting B Squared levels to TARLO levels", ".pdf", false},
    {"Converting PIVATS 4 levels to TARLO levels", ".pdf", false},
    {"Converting PIVATS 5 levels to TARLO levels", ".pdf", false},
    {"Pivats5OutcomeXRef", ".dbf", true},
};

}  // namespace

std::string versionDigits(std::string_view version) {
    std::string out;
    for (char c : version)
        if (c != '.') out += c;
    return out;
}

// Faults are gathered as lines of one text instead of stopping at the first, so the user can
// report them together. Each table has its own block, so one OpenedTable is destroyed before the
// next is made.
bool ValidateStartupSettings(core::TdmSettings &settingsTables, ui::UserInterface &ui) {
    std::string faults;
    {
        core::OpenedTable local(settingsTables.taLocalSettings);
        local->first();
        const std::string systemType = core::fieldText(*local, Local::SYS_TYPE.name);
        // The comparison is exact, so "main" in small letters is reported as invalid.
        if (systemType.empty())
            faults += "     - SystemType value missing\r";
        else if (systemType != "MAIN" && systemType != "CLASSROOM" && systemType != "GUEST")
            faults += "     - Invalid SystemType value: " + systemType + "\r";
        // The range test uses the integer, but the message quotes the stored text, so the user
        // sees what the field really holds.
        const int oldScheme = core::integerField(*local, Local::OLD_SCHNUM.name);
        if (oldScheme < 1 || oldScheme > 5)
            faults +=
                "     - Invalid OldScoringScheme value: " + core::fieldText(*local, Local::OLD_SCHNUM.name) + "\r";
    }
    bool laModule = false;
    {
        core::OpenedTable system(settingsTables.taSystemSettings);
        system->first();
        // Read before the site settings because it decides below whether a school number is
        // required.
        laModule = core::logicalField(*system, Sys::HQ_VERSION.name);
        if (core::fieldText(*system, Sys::TEST_YEAR.name).empty())
            faults += std::string("     - SystemYear value missing") + "\r";
        if (core::fieldText(*system, Sys::LEA_NUM.name).empty())
            faults += std::string("     - LA or Customer number missing") + "\r";
        if (core::fieldText(*system, Sys::LEA.name).empty())
            faults += std::string("     - LA or Customer name missing") + "\r";
        const std::string scheme = core::fieldText(*system, Sys::SCHEME_NUM.name);
        // A missing number and a wrong one get different messages: an empty field is "missing",
        // while 7 is reported as "Invalid SchemeNumber: 7".
        if (scheme.empty())
            faults += std::string("     - SchemeNumber missing") + "\r";
        else if (const int n = core::integerField(*system, Sys::SCHEME_NUM.name); n < 1 || n > 5)
            faults += "     - Invalid SchemeNumber: " + scheme + "\r";
    }
    {
        core::OpenedTable site(settingsTables.taSiteSettings);
        site->first();
        // An installation with HQ_VERSION set may start without a school number.
        if (core::fieldText(*site, Site::SCHOOL_NUM.name).empty() && !laModule)
            faults += std::string("     - SchoolNumber value missing") + "\r";
    }
    if (faults.empty()) return true;
    ui.inform(MessageKind::Error,
              "TARLO cannot start because the following configuration settings are either missing or invalid:\r\r" +
                  faults + "\r" + "Please make a note of these messages and contact your support provider for " +
                  "assistance.");
    return false;
}

// Works from values copied out of the settings tables, in three stages: delete leftovers by name,
// install the files for this LA, then install those for the scoring scheme.
void TidyUpAfterUpdate(const core::DataFolders &folders, core::TdmSettings &settingsTables, ui::UserInterface &ui,
                       std::string_view runningVersionText) {
    const Tidy tidy(folders, ui);
    std::string lastVersion;
    {
        // Both tables are read in blocks of their own, so their OpenedTable objects are gone
        // before any file is touched; SystemSettings.dbf is itself among the files that may be
        // renamed below.
        core::OpenedTable local(settingsTables.taLocalSettings);
        local->first();
        lastVersion = versionDigits(core::trimmedText(*local, Local::LAST_VER.name));
    }
    std::string laNumber, schemeNumber;
    bool laModule = false;
    int previousYear = 0;
    {
        core::OpenedTable system(settingsTables.taSystemSettings);
        system->first();
        // A year of "2013" gives 2012. An unreadable year counts as 0 and gives -1, which makes
        // the loop over yearly report files below do nothing.
        previousYear = numberOf(core::trimmedText(*system, Sys::TEST_YEAR.name)).value_or(0) - 1;
        laNumber = core::trimmedText(*system, Sys::LEA_NUM.name);
        schemeNumber = core::fieldText(*system, Sys::SCHEME_NUM.name);
        laModule = core::logicalField(*system, Sys::HQ_VERSION.name);
    }
    const std::string running = versionDigits(runningVersionText);
    const std::string previous = std::to_string(previousYear);

    // The notes of the running version stay until a different version starts, since LAST_VER
    // equals the running version on a repeat start.
    if (!lastVersion.empty() && lastVersion != running) {
        tidy.remove(tidy.inProgram("tarlowhatsnew" + lastVersion + ".txt"));
        tidy.remove(tidy.inProgram("TarloReleaseNote" + lastVersion + ".pdf"));
        tidy.remove(tidy.inProgram("TarloUpdate" + lastVersion + ".exe"));
    }
    // Outside the test above, so this file is removed on a repeat start too.
    tidy.remove(tidy.inProgram("TarloUpdate" + running + ".exe"));
    // Names from versions beginning with "10" also carry the year before the system year: year
    // 2011 and last version "1020" give Tarlo2010Update1020.exe.
    if (lastVersion.starts_with("10")) {
        tidy.remove(tidy.inProgram("tarlo" + previous + "whatsnew" + lastVersion + ".txt"));
        tidy.remove(tidy.inProgram("Tarlo" + previous + "ReleaseNote" + lastVersion + ".pdf"));
        tidy.remove(tidy.inProgram("Tarlo" + previous + "Update" + lastVersion + ".exe"));
    }
    if (lastVersion == "1100" || lastVersion == "1101")
        for (const char *name :
             {"TarloUpdate1100.exe", "PatchPre1100.exe", "Update1100.zip", "TarloDataFilesCommon.zip",
              "TarloDataFiles2011Only.zip", "SCHNM09_10.dbf", "FixUpdate1100.exe"})
            tidy.remove(tidy.inProgram(name));
    tidy.remove(tidy.inProgram("ApplyUpdate" + running + ".exe"));
    tidy.remove(tidy.inProgram("Update" + running + ".zip"));
    tidy.remove(tidy.inProgram("TarloDataFiles" + running + ".zip"));
    // Compared as a number, not as text: "1101" is below 1130 and starts the clean-up, while
    // "1130" and "2600" do not. A last version that is empty or not a number skips it.
    if (const auto last = numberOf(lastVersion); !lastVersion.empty() && last && *last < 1130) {
        for (const char *name :
             {"CTFResults.xtr", "CTF2010.xtr", "CTF2011.xtr", "CTF_IMPORT_XTR_6.0.xtr", "CTF_IMPORT_XTR_7.0.xtr",
              "CTF_IMPORT_XTR_8.0.xtr", "CTF_IMPORT_XTR_9.0.xtr", "CTF_IMPORT_XTR_10.0.xtr", "KSAspects10.inc"})
            tidy.remove(tidy.inProgram(name));
        for (const char *name :
             {"Data/AUD/Methods.dbf", "Data/AUD/Methods.nsx", "Data/IMP/BSquaredXRef.dbf", "Data/IMP/CTFXRef.dbf",
              "Data/IMP/CTFXRef.nsx", "Data/IMP/CTFStageXRef.dbf", "Data/IMP/CTFStageXRef.nsx"})
            tidy.remove(tidy.inData(name));
    }
    for (const char *name : {"Install TARLO for no-MIS users.pdf", "Install TARLO for non-SIMS users.pdf",
                             "Install TARLO for SIMS users.pdf", "Install TARLO LA Module.pdf",
                             "CSV pupil data specification for TARLO 2010.pdf"})
        tidy.remove(tidy.inProgram(name));
    // With system year 2013 this removes the files for 2010, 2011 and 2012, and leaves the one for
    // 2013.
    for (int year = 2010; year <= previousYear; ++year)
        tidy.remove(tidy.inProgram("Tarlo Pupil Data " + std::to_string(year) + ".RptDef"));
    tidy.remove(tidy.inProgram("Converting PIVATS levels to TARLO levels.pdf"));

    // System files delivered for one LA. Only the variant of this installation's LA is touched:
    // variants for other LAs are left where they are rather than matched by a wildcard.
    if (!laNumber.empty()) {
        // The LA number goes between base and extension, so with LA number 123 the file
        // Data/LKP/Schools123.dbf replaces Data/LKP/Schools.dbf.
        const struct {
            const char *base, *extension;
        } laFiles[] = {{"Data/SET/SystemSettings", ".dbf"}, {"Data/LKP/Schools", ".dbf"}, {"Data/LKP/Schools", ".nsx"}};
        for (const auto &f : laFiles) {
            const std::string base = tidy.inData(f.base);
            const std::string variant = base + laNumber + f.extension;
            if (!dbf::os::resolveExisting(variant)) continue;
            // With HQ_VERSION set, a delivered SystemSettings variant is discarded and the
            // existing table stays. The Schools files are still installed.
            if (std::string_view(f.base).ends_with("SystemSettings") && laModule) {
                tidy.remove(variant);
                continue;
            }
            const std::string b = fileName(base) + f.extension;
            tidy.putInPlace(base, f.extension, variant,
                            "Cannot rename existing LA-specific file '" + b + "' to '" + b + ".bak' " + pleaseEnsure(),
                            "Cannot rename updated LA-specific system file '" + fileName(variant) + "' to '" + b +
                                "' " + pleaseEnsure());
        }
    }

    // System files delivered for each scoring scheme.
    const auto scheme = numberOf(schemeNumber);
    // For scheme 3, PData3.dbf becomes PData.dbf, the old PData.dbf becomes PData.dbf.bak, and the
    // variants 1, 2, 4 and 5 are then deleted.
    for (const SchemeFile &f : kSchemeFiles) {
        const std::string base = f.inDataTree ? tidy.inData(std::string("Data/LKP/") + f.base) : tidy.inProgram(f.base);
        const std::string b = std::string(f.base) + f.extension;
        if (scheme && *scheme >= 1 && *scheme <= 5) {
            const std::string variant = base + schemeNumber + f.extension;
            tidy.putInPlace(base, f.extension, variant,
                            "Cannot rename existing file '" + b + "' to '" + b + ".bak' " + pleaseEnsure(),
                            "Cannot rename updated system file '" + fileName(variant) + "' to '" + b + "' " +
                                pleaseEnsure());
        }
        // Must come after putInPlace, which has renamed the wanted variant out of this loop's
        // reach; run earlier, the loop would delete the file before it could be installed. A
        // failed rename throws before reaching here, so the variant survives for the next start.
        for (int n = 1; n <= 5; ++n) tidy.remove(base + std::to_string(n) + f.extension);
    }
}

// Settles an update marked as started in the local settings, then records the running version
// whether or not one was marked.
void CheckUpdateCompletion(core::TdmSettings &settingsTables, ui::UserInterface &ui, std::string_view runningVersion) {
    try {
        core::OpenedTable local(settingsTables.taLocalSettings);
        local->first();
        const std::string lastVersion = core::trimmedText(*local, Local::LAST_VER.name);
        local->edit();
        if (core::logicalField(*local, Local::UPDATING.name)) {
            // Copied now because UPDSTARTED is blanked below, before the record is posted.
            const dbf::Value started = local->field(Local::UPDSTARTED.name);
            // A changed version proves the update went through, so the user is asked only when it
            // is the same. Both sides keep their dots here, unlike in TidyUpAfterUpdate.
            bool completed = lastVersion != runningVersion;
            if (!completed)
                completed =
                    ui.ask(
                        MessageKind::Confirmation,
                        "A manual update of TARLO was started last time TARLO was run, but the version number of the "
                        "TARLO executable has not changed.\r\rIf the manual update check was successful, for example "
                        "if your TARLO system was already up-to-date, or if a non-versioned file such as a Help system "
                        "was updated, please click 'Yes' below so that we know the check for updates succeeded and can "
                        "avoid unnecessary reminders to check for updates.\r\rIf the manual update was cancelled "
                        "before completion, please click 'No'",
                        Button::Yes | Button::No) == Button::Yes;
            core::CursorRecord row(*local);
            // LASTUPDATE receives the date the update was started, not today's. After a "No" it
            // keeps its old value, but the mark is still cleared, so the question is not repeated
            // at the next start.
            if (completed) row.setValue(fields::LocalSettings::LASTUPDATE, started);
            row.set(fields::LocalSettings::UPDATING, false);
            row.set(fields::LocalSettings::UPDSTARTED, dbf::Date{});
        }
        // TidyUpAfterUpdate reads this value at the next start to find the files of the version
        // that ran before.
        core::CursorRecord(*local).set(fields::LocalSettings::LAST_VER, runningVersion);
        local->post();
    } catch (const dbf::DbfError &) {
        // A table error ends this check only: the function returns normally and start-up goes on.
        // Other exceptions pass through to the trap in FormCreate.
        ui.inform(MessageKind::Error,
                  "Cannot open local settings table to check update completion  - process aborted.");
    }
}

}  // namespace tarlo::shell
