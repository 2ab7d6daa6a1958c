#pragma once
// Uninstall: removes an installation, exactly the files the installer listed in Til.dbf (the
// application files, then the data files) and the folders that this leaves empty inside the two
// installed folders. It refuses an installation that was moved since it was installed, and one
// that a program is using; from its check to its end it holds the tree, so that no program starts
// on it meanwhile. A log is written only when something listed could not be removed.

#include <chrono>
#include <string>
#include <vector>

#include "core/lock/PresenceLock.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::setup {

// The values of one run.
struct UninstallRun {
    std::string LogStamp;       // the start time, "dd-mm-yyyy hh-mm-ss"
    std::string ProgramFolder;  // the uninstaller's folder, without a trailing "/"
    std::string IniDataDir;     // TARLO.INI [TARLO] "Data Directory"
    std::string ListAppDir, ListDataDir;
    std::vector<std::string> AppFiles, DataFiles;
    std::string UninstallTitle;  // set by the window's FormCreate
    std::string tablePassword;   // TARLO.INI [TARLO] "Table Password"
};

struct SkippedFile {
    std::string path;
    std::string reason;
};

// What became of the listed files of one phase.
struct PhaseResult {
    std::vector<std::string> deleted, failed, missing;
    std::vector<SkippedFile> skipped;  // listed, but not the installer's to remove
};

// The file-system steps of the removal (tests inject failures).
class FileRemover {
public:
    virtual ~FileRemover() = default;
    // Removes the directory entry itself, a link and never its target. False with the reason.
    virtual bool removeFile(const std::string &path, std::string &error);
    // Removes a folder only when it is empty.
    virtual bool removeEmptyFolder(const std::string &path);
};

// What the window shows while the files are removed.
class UninstallView {
public:
    virtual ~UninstallView() = default;
    // The page, its texts and the buttons' states changed.
    virtual void pageChanged() = 0;
    virtual void setStatus(const std::string &text) = 0;
    virtual void setBar(int position) = 0;
    // Lets pending events be handled, then waits.
    virtual void pause(int milliseconds) = 0;
    virtual void closeWindow() = 0;
};

// Prints the log: the Qt side asks for the printer.
class LogPrinter {
public:
    enum class Outcome { Printed, Cancelled, NoPrinter, Failed };
    virtual ~LogPrinter() = default;
    virtual Outcome print(const std::string &title, const std::string &text) = 0;
};

// "dd-mm-yyyy hh-mm-ss" in local time.
std::string logStampOf(std::chrono::system_clock::time_point t);

// `RunUninstaller` up to showing the window: finds Til.dbf and TARLO.INI beside the uninstaller
// (any case), reads the data directory and the installation list, and checks that both folders
// are where they were installed (comparing canonical paths). False after the refusal's box.
bool CheckInstallation(UninstallRun &run, const std::string &programFolder, ui::UserInterface &ui,
                       std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The bar before the file `i` (from 0) of `n`, `m` of them found missing so far: counts down
// from 100 over the files still there, within 0..100.
int progressPosition(int i, int n, int m);

// The logic of the uninstaller's window `TfmUninstallerMainForm`.
class UninstallerMainForm {
public:
    enum Page { tsFirst = 0, tsInstall = 1, tsDone = 2 };

    UninstallerMainForm(UninstallRun run, ui::UserInterface &ui, UninstallView &view, FileRemover &remover,
                        LogPrinter &printer);

    // Reads the system settings exclusively and takes the tree; false after the box (the program
    // ends). Then shows page 0.
    bool FormCreate();

    const UninstallRun &run() const { return run_; }
    std::string caption() const { return run_.UninstallTitle + " - Uninstaller"; }

    // ---- what the window shows
    Page page() const { return page_; }
    const std::string &heading() const { return heading_; }
    const std::string &introduction() const { return introduction_; }
    const std::string &nextCaption() const { return nextCaption_; }
    bool nextEnabled() const { return nextEnabled_; }
    bool cancelEnabled() const { return cancelEnabled_; }
    // Page 0, top to bottom.
    std::string firstPageText() const;
    static const char *noteText();
    static const char *backupText();
    // Page 2.
    const std::string &doneText() const { return doneText_; }
    bool memoVisible() const { return memoVisible_; }
    const std::vector<std::string> &memoLines() const { return memoLines_; }

    // ---- handlers
    void btNextClick();
    void btCancelClick();
    void btPrintClick();

    // ---- steps
    bool RemoveInstalledFiles();
    void WriteUninstallLog();
    // The uninstall log's path (it exists only when something could not be removed).
    std::string logPath() const;
    const PhaseResult &appResult() const { return app_; }
    const PhaseResult &dataResult() const { return data_; }

private:
    void showPage(Page page);
    void PageControl1Change();
    PhaseResult removePhase(const std::vector<std::string> &files);
    void tidyUp(const std::vector<std::string> &deleted);
    std::vector<std::string> logLines() const;

    UninstallRun run_;
    ui::UserInterface &ui_;
    UninstallView &view_;
    FileRemover &remover_;
    LogPrinter &printer_;
    core::PresenceLock presence_;
    std::vector<std::string> roots_;  // the two installed folders, canonical

    Page page_ = tsFirst;
    std::string heading_, introduction_, nextCaption_ = "Next >";
    bool nextEnabled_ = true, cancelEnabled_ = true;
    std::string doneText_ = "The TARLO uninstaller has completed";
    bool memoVisible_ = true;
    std::vector<std::string> memoLines_;
    PhaseResult app_, data_;
};

}  // namespace tarlo::setup
