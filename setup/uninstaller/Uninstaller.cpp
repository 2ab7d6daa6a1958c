/*
 * Removes an installed program tree by its own list of files and reports what stayed behind.
 * CheckInstallation fills an UninstallRun from TARLO.INI and Til.dbf and has to succeed before a
 * form is built from it. FormCreate then takes the presence lock and fixes the two canonical roots
 * that bound the later removals. After that the page drives the work: entering the second page
 * runs both removal phases and the folder clean-up in one call, then moves on to the last page,
 * which builds the log from the two phase results. Window, removal and printing are reached
 * through interfaces.
 */
#include "setup/uninstaller/Uninstaller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/DataPaths.h"
#include "core/GlobalVariables.h"
#include "core/IniFile.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"
#include "core/ui/UserInterface.h"

namespace tarlo::setup {

namespace {

namespace fs = std::filesystem;
using ui::Button;
using ui::MessageKind;

// Shared by the two refusals at the end of CheckInstallation, one for the application folder and
// one for the database folder.
constexpr const char *kMovedParagraph =
    "The TARLO uninstaller cannot uninstall installations of TARLO that have been moved from their original "
    "installation location.";

// Adds a slash only where the folder has none: "/" and "TARLO.INI" give "/TARLO.INI", not
// "//TARLO.INI". An empty folder gives a path from the root, so callers need a real folder.
std::string inFolder(const std::string &folder, const std::string &name) {
    return folder + (folder.ends_with('/') ? "" : "/") + name;
}

// The path with every link and "." or ".." resolved, as far as it exists.
std::string canonical(const std::string &path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // If the path cannot be resolved, it is only tidied as text, with its links left in, and
    // comparisons then go by the spelling. The loop below drops trailing slashes, because
    // "/opt/tarlo/" and "/opt/tarlo" have to compare equal; a lone "/" stays.
    std::string out = ec ? fs::path(path).lexically_normal().string() : p.string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// The slash is part of the comparison: with the folder /opt/tarlo, the path /opt/tarlo/Til.dbf is
// inside, while /opt/tarlo2/x and /opt/tarlo itself are not. This is a plain text test, so both
// arguments need to be canonical already.
bool strictlyInside(const std::string &path, const std::string &folder) {
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return path.size() > prefix.size() && path.starts_with(prefix);
}

// Only shows the box; each caller returns false itself.
void refuse(ui::UserInterface &ui, const std::string &text) { ui.inform(MessageKind::Error, text); }

}  // namespace

bool FileRemover::removeFile(const std::string &path, std::string &error) {
    if (::unlink(path.c_str()) == 0) return true;
    // Read straight after the failed call, before another library call can change errno. On
    // success the caller's string is left untouched.
    error = std::strerror(errno);
    return false;
}

// rmdir fails on a folder that still has entries, and that failure is the emptiness test itself. A
// separate look beforehand could be out of date by the time the folder is removed.
bool FileRemover::removeEmptyFolder(const std::string &path) { return ::rmdir(path.c_str()) == 0; }

// The time is written with hyphens because the stamp also becomes part of the log's file name.
std::string logStampOf(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // The stamp takes 19 characters for a four-digit year, plus the terminator.
    char buf[32];
    std::strftime(buf, sizeof buf, "%d-%m-%Y %H-%M-%S", &tm);
    return buf;
}

// Four files with none missing give 100, 75, 50 and 25 for the indexes 0 to 3; the caller sets the
// closing 0 after its loop. With one of the four missing the divisor is 3, so index 2 gives 100 -
// 66 = 34.
int progressPosition(int i, int n, int m) {
    // The count of the files still to come can reach 0 when all but the last are missing.
    const int remaining = n - m;
    if (remaining <= 0) return 0;
    // The index counts missing files too, so the raw value can drop below 0: n = 4, m = 2 and i =
    // 3 give 100 - 150 = -50, which becomes 0.
    return std::clamp(100 - 100 * i / remaining, 0, 100);
}

// Fills run step by step and stops at the first check that fails, so after false it holds only
// part of the values. The order matters: TARLO.INI supplies the table password for opening
// Til.dbf, and the folders can be compared only when both sources have been read.
bool CheckInstallation(UninstallRun &run, const std::string &programFolder, ui::UserInterface &ui,
                       std::chrono::system_clock::time_point now) {
    // Starts from empty values, because the file lists are appended to and a second call on the
    // same run would double them.
    run = UninstallRun{};
    run.LogStamp = logStampOf(now);
    run.ProgramFolder = programFolder;
    while (run.ProgramFolder.size() > 1 && run.ProgramFolder.back() == '/') run.ProgramFolder.pop_back();
    const std::string &folder = run.ProgramFolder;

    const auto til = dbf::os::resolveExisting(inFolder(folder, "Til.dbf"));
    const auto ini = dbf::os::resolveExisting(inFolder(folder, "TARLO.INI"));
    // Both files are looked up before refusing, so that one box can name both.
    if (!til || !ini) {
        std::string text = "The following files required by the TARLO uninstaller cannot be found in the directory "
                           "where the TARLO uninstaller is running:\r" +
                           folder + "\r";
        if (!til) text += "\r     Til.dbf";
        if (!ini) text += "\r     TARLO.INI";
        refuse(ui, text + "\r\rThe TARLO uninstaller will now exit.");
        return false;
    }

    try {
        const core::IniFile file = core::IniFile::load(*ini);
        run.IniDataDir = file.readString("TARLO", "Data Directory");
        run.tablePassword = core::tablePasswordOf(file);
    } catch (const std::exception &) {
        // A file that cannot be loaded takes the same way out as one without a data directory: the
        // test below finds the value empty.
        run.IniDataDir.clear();
    }
    if (run.IniDataDir.empty()) {
        refuse(ui, "The TARLO uninstaller cannot read the DataDirectory value from TARLO.INI file located at:\r\t" +
                       folder + "\r\rThe TARLO uninstaller will now exit");
        return false;
    }
    // A relative value counts from the uninstaller's folder and not from the working directory, so
    // "Tables" beside /opt/tarlo/TARLO.INI becomes /opt/tarlo/Tables.
    if (!run.IniDataDir.starts_with('/')) run.IniDataDir = inFolder(folder, run.IniDataDir);

    try {
        dbf::Cursor list;
        dbf::CursorOptions o;
        o.mode = dbf::OpenMode::Exclusive;
        o.password = run.tablePassword;
        o.naturalOrder = true;
        list.open(*til, o);
        // The flags let the first AppDir row and the first DataDir row win, even with an empty
        // item. A later duplicate matches no branch and is ignored.
        bool appDir = false, dataDir = false;
        for (list.first(); !list.eof(); list.next()) {
            const std::string type = core::trimmedText(list, "DATA_TYPE");
            // Trimmed on the right only, so a blank at the start of a listed path is kept.
            const std::string item = core::trimmedRight(list.field("DATA_ITEM").asText());
            if (type == "AppDir" && !appDir) {
                run.ListAppDir = item;
                appDir = true;
            } else if (type == "DataDir" && !dataDir) {
                run.ListDataDir = item;
                dataDir = true;
            } else if (type == "AppFile") {
                // Rows keep their order and duplicates are not filtered out: a file listed twice
                // is deleted once and then counted as missing.
                run.AppFiles.push_back(item);
            } else if (type == "DataFile") {
                run.DataFiles.push_back(item);
            }
        }
    } catch (const std::exception &e) {
        refuse(ui, std::string("The following error occurred when attempting to read Til.dbf:\r\r") +
                       "   Uninstaller location: " + folder + "\r" + "   Error message: " + e.what() + "\r\r" +
                       "The TARLO uninstaller will now close.");
        return false;
    }

    // Both sides are made canonical, so an installation reached through a symbolic link still
    // counts as unmoved. A list without a usable AppDir row is refused in the same way as a move.
    if (run.ListAppDir.empty() || canonical(folder) != canonical(run.ListAppDir)) {
        refuse(ui, std::string("The current location of your TARLO application files is different to the location "
                               "where they were originally installed.\r\r") +
                       kMovedParagraph + "\r\rThe TARLO uninstaller will now exit");
        return false;
    }
    // The listed data folder is held against the one in TARLO.INI and not against the program's
    // folder, since the two folders may lie apart.
    if (run.ListDataDir.empty() || canonical(run.ListDataDir) != canonical(run.IniDataDir)) {
        refuse(ui, std::string("The current location of your TARLO database directory is different to the location "
                               "specificied when TARLO was originally installed.\r\r") +
                       kMovedParagraph + "\r\rThe TARLO uninstaller will now exit");
        return false;
    }
    // The run keeps its paths as they were read. The canonical forms served only the comparisons
    // and are worked out again in FormCreate.
    return true;
}

// Keeps references to the four services, which therefore have to outlive the form; the run becomes
// its own. Nothing is read or shown until FormCreate is called.
UninstallerMainForm::UninstallerMainForm(UninstallRun run, ui::UserInterface &ui, UninstallView &view,
                                         FileRemover &remover, LogPrinter &printer)
    : run_(std::move(run)), ui_(ui), view_(view), remover_(remover), printer_(printer) {}

// Any failure, whether thrown or returned as a refused lock, ends up in error, so that one place
// gives up the lock and shows the box. The title and the roots are set only after that test has
// passed.
bool UninstallerMainForm::FormCreate() {
    std::string error;
    std::string year, leaNumber;
    bool laModule = false;
    try {
        dbf::Cursor settings;
        dbf::CursorOptions o;
        o.mode = dbf::OpenMode::Exclusive;
        o.password = run_.tablePassword;
        o.naturalOrder = true;
        const std::string path = inFolder(run_.IniDataDir, "Data/SET/SystemSettings.dbf");
        settings.open(dbf::os::resolveExisting(path).value_or(path), o);
        settings.first();
        // A table without a record is no error: the year stays empty and no module name is added
        // to the title.
        if (!settings.eof()) {
            year = core::trimmedText(settings, "TEST_YEAR");
            laModule = core::logicalField(settings, "HQ_VERSION");
            leaNumber = core::trimmedText(settings, "LEA_NUM");
        }
        // The table is given back before the tree is taken, so the form holds no cursor on a file
        // that may be on the list.
        settings.close();
        // The tree stays held to the end: a program that starts meanwhile stops.
        if (presence_.holdExclusive(run_.IniDataDir) == core::PresenceLock::Outcome::Refused)
            error = "TARLO is in use.";
    } catch (const std::exception &e) {
        error = e.what();
    }
    if (!error.empty()) {
        // Released before the box appears, so a box left open does not keep the tree held.
        presence_.release();
        refuse(ui_, "The following error occurred when attempting to read the system settings record.\r\r"
                    "   Error message: " +
                        error + "\r\rPlease ensure that TARLO is not in use.\r\rThe TARLO uninstaller will now close.");
        return false;
    }
    run_.UninstallTitle = "TARLO " + year;
    if (laModule) {
        // The first character of LEA_NUM decides the suffix: "H12" gives " HQ Module", while "301"
        // or an empty number gives " LA Module".
        const bool digit = !leaNumber.empty() && leaNumber[0] >= '0' && leaNumber[0] <= '9';
        run_.UninstallTitle += !leaNumber.empty() && !digit ? " HQ Module" : " LA Module";
    }
    // Resolved once, before anything is removed, and used by both removePhase and tidyUp as the
    // limits of what may go.
    roots_ = {canonical(run_.ListAppDir), canonical(run_.ListDataDir)};
    memoLines_.clear();
    showPage(tsFirst);
    return true;
}

std::string UninstallerMainForm::firstPageText() const {
    return "The TARLO Uninstaller will permanently remove the " + run_.UninstallTitle +
           " components installed by the TARLO installer to the following locations:";
}

const char *UninstallerMainForm::noteText() {
    return "Please note that only files that were originally installed by the TARLO installer will be removed; any "
           "files created in the above locations subsequent to the installation of TARLO will be unaffected.";
}

const char *UninstallerMainForm::backupText() {
    return "If you wish to create a backup of any data held in this TARLO installation, please exit the Uninstaller "
           "now by clicking the 'Cancel' button, then start the TARLO installation you intend to uninstall and run "
           "the menu option 'System | Back up TARLO database files'.";
}

// The page is set first because the handler switches on it. For tsInstall this call returns only
// when the removal is done and the last page has been shown.
void UninstallerMainForm::showPage(Page page) {
    page_ = page;
    PageControl1Change();
}

// Each case fills the fields that the view reads back through the getters and then calls
// pageChanged. A field set after that call would not reach the window with it.
void UninstallerMainForm::PageControl1Change() {
    switch (page_) {
    case tsFirst:
        heading_ = "Welcome to the TARLO Uninstaller";
        introduction_ = "Please read the following information carefully";
        nextCaption_ = "Uninstall";
        view_.pageChanged();
        break;
    case tsInstall:
        heading_ = "Uninstalling TARLO";
        introduction_ = "TARLO is being uninstalled... please wait";
        // Both buttons go off before the removal starts, because its pauses let pending events
        // through and a click could otherwise be handled halfway.
        nextEnabled_ = false;
        cancelEnabled_ = false;
        view_.pageChanged();
        RemoveInstalledFiles();
        showPage(tsDone);
        break;
    case tsDone:
        heading_ = "TARLO uninstallation complete";
        introduction_ = "The TARLO uninstaller has completed";
        nextCaption_ = "Close";
        nextEnabled_ = true;
        cancelEnabled_ = false;
        // Comes before pageChanged, as it decides the closing text and whether the memo is
        // visible.
        WriteUninstallLog();
        view_.pageChanged();
        break;
    }
}

void UninstallerMainForm::btNextClick() {
    if (page_ == tsFirst) {
        const std::string question = "You are about to permanently delete the " + run_.UninstallTitle +
                                     " installation located at:\r\t" + run_.ProgramFolder +
                                     "\rand the associated TARLO database files located at:\r\t" + run_.IniDataDir +
                                     "\r\rAre you sure you wish to proceed with permanently deleting this TARLO "
                                     "installation?";
        // Only Yes goes on. Any other answer ends the uninstaller with nothing removed, instead of
        // returning to the first page.
        if (ui_.ask(MessageKind::Confirmation, question, Button::Yes | Button::No) == Button::Yes)
            showPage(tsInstall);
        else
            view_.closeWindow();
    } else if (page_ == tsDone) {
        view_.closeWindow();
    } else {
        showPage(static_cast<Page>(page_ + 1));
    }
}

// There is nothing to undo here: cancelEnabled_ is true only on the first page, before any file is
// removed.
void UninstallerMainForm::btCancelClick() { view_.closeWindow(); }

// The phases keep separate results so that the log can tell application files from database files.
// The return value is true even when files failed; what happened is in app_ and data_.
bool UninstallerMainForm::RemoveInstalledFiles() {
    view_.setStatus("Removing TARLO application files");
    view_.setBar(100);
    view_.pause(100);
    app_ = removePhase(run_.AppFiles);
    view_.setBar(0);
    view_.pause(100);
    view_.setStatus("Removing TARLO database files");
    view_.setBar(100);
    view_.pause(100);
    data_ = removePhase(run_.DataFiles);
    view_.setBar(0);
    view_.setStatus("Tidying up");
    // Folders are tidied once, after both phases, because a folder holding files of both kinds
    // becomes empty only then.
    std::vector<std::string> deleted = app_.deleted;
    deleted.insert(deleted.end(), data_.deleted.begin(), data_.deleted.end());
    tidyUp(deleted);
    return true;
}

// Puts each listed item into exactly one of the four groups. The deleted group holds resolved
// paths, which tidyUp compares with the roots; the others keep the path as listed.
PhaseResult UninstallerMainForm::removePhase(const std::vector<std::string> &files) {
    PhaseResult r;
    const int n = static_cast<int>(files.size());
    for (int i = 0; i < n; ++i) {
        view_.setBar(progressPosition(i, n, static_cast<int>(r.missing.size())));
        const std::string &listed = files[std::size_t(i)];
        struct stat st {};
        // lstat looks at the entry itself, so a link whose target is gone still counts as present
        // and can be removed. Missing items only speed up the bar and do not appear in the log.
        if (listed.empty() || ::lstat(listed.c_str(), &st) != 0) {
            r.missing.push_back(listed);
            continue;
        }
        // The entry itself, reached through its folder's real location: a link is removed as a
        // link, and a folder that links elsewhere shows where the entry really lies.
        const fs::path p(listed);
        // Only the folder part is resolved, so if /opt/tarlo/lib links to /usr/lib, the item
        // /opt/tarlo/lib/a.txt becomes /usr/lib/a.txt and is skipped as outside. A path ending in
        // a slash, "." or ".." has no name of its own to keep and is resolved whole.
        const std::string name = p.filename().string();
        const std::string entry = name.empty() || name == "." || name == ".."
                                      ? canonical(listed)
                                      : inFolder(canonical(p.parent_path().string()), name);
        // Either root will do in either phase, so a data file listed under the application folder
        // passes.
        const bool inside = std::any_of(roots_.begin(), roots_.end(),
                                        [&](const std::string &root) { return strictlyInside(entry, root); });
        if (!inside) {
            r.skipped.push_back({listed, "outside the TARLO application and database directories"});
            continue;
        }
        struct stat target {};
        // A listed directory is left to tidyUp, which takes it only if removed files lay in it and
        // it is now empty.
        if (::lstat(entry.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            r.skipped.push_back({listed, "a directory"});
            continue;
        }
        std::string error;
        // A failure does not stop the phase. Its reason is not kept, and the log gives the path
        // alone.
        if (remover_.removeFile(entry, error))
            r.deleted.push_back(entry);
        else
            r.failed.push_back(listed);
    }
    return r;
}

void UninstallerMainForm::tidyUp(const std::vector<std::string> &deleted) {
    // The folders of the removed files up to the installed folder, deepest first; only those now
    // empty go (a folder that holds anything else fails to be removed and stays).
    std::vector<std::string> folders;
    // Each file contributes its chain of folders: with the root /opt/tarlo,
    // /opt/tarlo/Data/SET/a.dbf gives Data/SET and Data. A root is not inside itself and so stays,
    // unless it lies within the other root.
    for (const std::string &file : deleted)
        for (fs::path p = fs::path(file).parent_path(); !p.empty(); p = p.parent_path()) {
            const std::string folder = p.string();
            const bool inside = std::any_of(roots_.begin(), roots_.end(),
                                            [&](const std::string &root) { return strictlyInside(folder, root); });
            // This also ends the loop at the top of the tree: the parent of "/" is "/" again, so
            // the test for an empty path would not stop it.
            if (!inside) break;
            folders.push_back(folder);
        }
    // The number of slashes is the depth. A parent removed before its child would still hold it
    // and fail. Sorting equal depths by name puts duplicates side by side, as unique needs.
    std::sort(folders.begin(), folders.end(), [](const std::string &a, const std::string &b) {
        const auto depth = [](const std::string &s) { return std::count(s.begin(), s.end(), '/'); };
        return depth(a) != depth(b) ? depth(a) > depth(b) : a < b;
    });
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string &folder : folders) {
        struct stat st {};
        // The result is ignored, because a folder that still holds something is expected to stay.
        if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remover_.removeEmptyFolder(folder);
    }
}

// The stamp was fixed when the run was checked, so the path named after a failed printout is the
// one WriteUninstallLog used.
std::string UninstallerMainForm::logPath() const {
    return inFolder(run_.ProgramFolder, "TARLO Uninstall Log - " + run_.LogStamp + ".txt");
}

std::vector<std::string> UninstallerMainForm::logLines() const {
    std::vector<std::string> lines = {"TARLO Uninstall Log - " + run_.LogStamp, ""};
    if (!app_.failed.empty()) {
        lines.push_back("The following TARLO application components could not be removed by the TARLO uninstaller, "
                        "possibly because the files were in use; these files can be removed manually.");
        lines.push_back("");
        for (const std::string &f : app_.failed) lines.push_back("\t" + f);
        lines.push_back("");
    }
    if (!data_.failed.empty()) {
        lines.push_back("The following TARLO database components could not be removed by the TARLO uninstaller, "
                        "possibly because the files were in use; these files can be removed manually.");
        lines.push_back("");
        for (const std::string &f : data_.failed) lines.push_back("\t" + f);
    }
    if (!app_.skipped.empty() || !data_.skipped.empty()) {
        // The application section ends with a blank line and the database section does not, so one
        // is added only where it lacks. back() is valid because the list starts with two lines.
        if (!lines.back().empty()) lines.push_back("");
        lines.push_back("The following entries of the TARLO installation list were not removed by the TARLO "
                        "uninstaller, because they are not files installed in the TARLO application or database "
                        "directories; they were left as they are.");
        lines.push_back("");
        for (const PhaseResult *phase : {&app_, &data_})
            for (const SkippedFile &s : phase->skipped) lines.push_back("\t" + s.path + " (" + s.reason + ")");
    }
    lines.push_back("");
    lines.push_back("Desktop and program group shortcuts to TARLO on this workstation can be removed manually; where "
                    "TARLO was installed to a network location, desktop and program group shortcuts can be removed "
                    "manually on any other workstations used to access the network installation of TARLO.");
    return lines;
}

void UninstallerMainForm::WriteUninstallLog() {
    // Missing files alone do not count, so a run whose only gaps were files already gone hides the
    // memo and keeps the plain closing text.
    const bool anything =
        !app_.failed.empty() || !data_.failed.empty() || !app_.skipped.empty() || !data_.skipped.empty();
    if (!anything) {
        memoVisible_ = false;
        memoLines_.clear();
        return;
    }
    doneText_ = "The TARLO uninstaller has completed.  The following log messages were raised during uninstallation:";
    memoVisible_ = true;
    // The same lines serve the memo, the file and the printout.
    memoLines_ = logLines();
    std::ofstream out(logPath(), std::ios::binary | std::ios::trunc);
    for (const std::string &line : memoLines_) out << line << '\n';
}

void UninstallerMainForm::btPrintClick() {
    std::string text;
    for (const std::string &line : memoLines_) text += line + "\n";
    const LogPrinter::Outcome outcome = printer_.print("TARLO Uninstall Log - " + run_.LogStamp, text);
    // Printed and Cancelled need no message; the other two outcomes lead to the box that points to
    // the file.
    if (outcome != LogPrinter::Outcome::NoPrinter && outcome != LogPrinter::Outcome::Failed) return;
    const std::string first =
        outcome == LogPrinter::Outcome::NoPrinter
            ? "The TARLO Uninstall Log cannot be printed because there is no printer installed on your computer."
            : "The TARLO Uninstall Log could not be printed.";
    ui_.inform(MessageKind::Error, first + "\r\rThe TARLO Uninstall Log has been saved to:\r    " + logPath() +
                                       "\rand can be viewed in any text editor.");
}

}  // namespace tarlo::setup
