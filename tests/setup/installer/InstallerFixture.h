/*
 * Runs the installer's logic from start-up to the installed folders without a real window or
 * desktop. Payload::get builds the shared folder at its first use, and each InstallerRun works on
 * its own copy of it. start() must succeed before any wizard step, because it creates the form and
 * the installation steps; toFolders, chooseFolder and finish then follow in that order, as
 * install() calls them. What the installer shows or opens is kept in the recording view and opener
 * for the tests to compare.
 */
#pragma once
// A payload folder as the setup package unpacks it, made once per test program: the installer's
// tables, TARLOApp.zip (stand-in programs, VERSION 2.6.0.0, an empty Til.dbf) and TARLOData.zip
// (the shipped data tree), and the licence. Each test copies it into a scratch folder of its own
// with a home folder, and drives the wizard's logic through a whole installation.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/archive/Archiver.h"
#include "core/desktop/DesktopOpener.h"
#include "setup/installer/Installation.h"
#include "setup/installer/InstallerMainForm.h"
#include "setup/installer/InstallerState.h"
#include "setup/installer/InstallerTables.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "TarloTestPaths.h"

namespace tarlo::setup::test {

namespace fs = std::filesystem;

inline const std::string kPassword = "k#r#vbo";

// A file that cannot be opened gives an empty text and no error, so a test cannot tell it from an
// empty file by this alone.
inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string &path, const std::string &text, mode_t mode = 0644) {
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary and is closed at the end of this statement, so the text is on its
    // way to the file before the mode is set.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
}

inline std::string scratchFolder(const std::string &what) {
    // mkdtemp replaces the six X's in this very string with letters that make the name unique, and
    // creates the folder. The string is therefore both the pattern and the result.
    std::string pattern = (fs::temp_directory_path() / ("tarlo-" + what + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Writes a zip of root/top with the package's own writer (Unix modes stored).
inline void zipTree(const std::string &zip, const std::string &root, const std::string &top) {
    // The three paths follow the script as arguments 1 to 3, in single quotes so that spaces do
    // not split them. The package folder is put first in Python's search path so that the import
    // finds the writer.
    const std::string command = std::string(TARLO_SYSTEM_PYTHON) + " -c \"import sys; sys.path.insert(0, '" +
                                TARLO_SOURCE_DIR +
                                "/setup/installer/package'); import make_setup_package as m; "
                                "m.zip_tree(sys.argv[1], sys.argv[2], sys.argv[3])\" '" +
                                zip + "' '" + root + "' '" + top + "'";
    // Throws on a failed run, so no test goes on with an archive that was not written.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("zip failed: " + command);
}

// The payload, made once.
class Payload {
public:
    static const Payload &get() {
        // Built by the first caller and kept until the program ends, when the destructor removes
        // its folder. Callers get it as const and have to copy what they want to change.
        static Payload p;
        return p;
    }
    ~Payload() {
        // With an error code remove_all reports a failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string root, folder;                      // folder: the payload itself
    std::vector<std::string> appFiles, dataFiles;  // entry names of the archives' files, in archive order

private:
    Payload() {
        root = scratchFolder("payload");
        folder = root + "/payload";
        mkdemo::DemoOptions o;
        o.shipped = true;
        o.year = mkdemo::kShippedYear;
        // The number of years between the first shipped year and the shipped one, which is the
        // form the demo writer asks for.
        o.historyYears = mkdemo::kShippedYear - mkdemo::kShippedFirstYear;
        o.outDir = root + "/data/TARLOData";
        o.installerTablesDir = folder;
        mkdemo::writeDemoTree(o);
        const std::string app = root + "/app/TARLOApp";
        for (const char *program : {"Tarlo", "Diagnostics", "Uninstall"})
            writeFile(app + "/" + program, "#!/bin/sh\nexit 0\n", 0755);
        writeFile(app + "/VERSION", "2.6.0.0\n");
        // The demo writer puts this table among the installer's tables, but it belongs to the
        // application. It has to be moved before the application folder is zipped.
        fs::rename(folder + "/Til.dbf", app + "/Til.dbf");
        zipTree(folder + "/TARLOApp.zip", root + "/app", "TARLOApp");
        zipTree(folder + "/TARLOData.zip", root + "/data", "TARLOData");
        writeFile(folder + "/TARLO licence agreement.html", "<p>Licence</p>");
        // The lists are read back from the finished archives and not from the folders, so their
        // order is that of the entries. Directory entries are left out.
        for (const char *zip : {"/TARLOApp.zip", "/TARLOData.zip"}) {
            core::ZipReader r;
            std::string error;
            r.open(folder + zip, error);
            for (const core::ZipEntry &e : r.entries())
                if (!e.directory) (std::string(zip) == "/TARLOApp.zip" ? appFiles : dataFiles).push_back(e.name);
        }
    }
};

class RecordingView : public InstallerView {
public:
    void refresh() override {
        ++refreshes;
        // A page is noted only when it differs from the last one noted: refreshes on pages 1, 1,
        // 2, 1 give 1, 2, 1. Until start() sets the form, refreshes are counted but no page is
        // noted.
        if (form && (shown.empty() || shown.back() != form->page())) shown.push_back(form->page());
    }
    void setStatus(const std::string &text) override { statuses.push_back(text); }
    void setBar(int position) override { bars.push_back(position); }
    void processEvents() override {}
    void closeWindow() override { closed = true; }
    bool printLicence(const std::string &title) override {
        // Reports success without printing anything.
        printed.push_back(title);
        return true;
    }
    bool startProgram(const std::string &program, const std::string &folder) override {
        started.push_back(program);
        return true;
    }
    // Not owned; it points to the form held by the InstallerRun.
    const InstallerMainForm *form = nullptr;
    std::vector<int> shown;  // every page shown, in order
    int refreshes = 0;
    bool closed = false;
    std::vector<std::string> statuses, printed, started;
    std::vector<int> bars;
};

class RecordingOpener : public core::DesktopOpener {
public:
    bool openFile(const std::string &path) override {
        // Files and web addresses go into the same list, in the order they were opened.
        opened.push_back(path);
        return result;
    }
    bool openUrl(const std::string &address) override {
        opened.push_back(address);
        return result;
    }
    std::vector<std::string> opened;
    // Set to false by a test to make each opening fail.
    bool result = true;
};

// One run of the installer in a scratch folder: the payload copy, a home folder, the state, the
// wizard's logic and the installation steps.
class InstallerRun {
public:
    InstallerRun() {
        scratch = scratchFolder("installer");
        // A full copy, so a test may change or remove payload files without touching those of the
        // other tests.
        fs::copy(Payload::get().folder, scratch + "/setup", fs::copy_options::recursive);
        home = scratch + "/home";
        fs::create_directories(home + "/Desktop");
        env.installerFolder = scratch + "/setup";
        env.setupPackage = scratch + "/Tarlo2020Setup.run";
        env.home = home;
        env.applicationsFolder = home + "/.local/share/applications";
        env.directoriesFolder = home + "/.local/share/desktop-directories";
        env.menusFolder = home + "/.config/menus/applications-merged";
        env.desktopFolder = home + "/Desktop";
        // The same major and minor number as the VERSION file in the payload, 2.6.0.0.
        env.versionMajor = 2;
        env.versionMinor = 6;
        // The list of denied folders is asked first, because a test run as root can write almost
        // anywhere and access() alone would not refuse.
        env.canWrite = [this](const std::string &path) { return !denied(path) && ::access(path.c_str(), W_OK) == 0; };
        // Moves the file or folder into a trash folder under the home folder. Setting trashWorks
        // to false makes it fail before anything is moved.
        env.moveToTrash = [this](const std::string &path) {
            if (!trashWorks) return false;
            fs::create_directories(home + "/trash");
            std::error_code ec;
            fs::rename(path, home + "/trash/" + fs::path(path).filename().string(), ec);
            return !ec;
        };
    }
    ~InstallerRun() {
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }
    // Not copied, because the functions in env hold a pointer to this object and a second
    // destructor would remove the same scratch folder.
    InstallerRun(const InstallerRun &) = delete;
    InstallerRun &operator=(const InstallerRun &) = delete;

    // Start-up and the wizard's window opened.
    bool start() {
        // On a refused start the form stays null, so no wizard step may be called afterwards.
        if (!StartInstaller(state, env, ui)) return false;
        tables = InstallerTables::load(env.installerFolder, kPassword);
        // The order matters: the installation needs the choices held by the form, and the form
        // then gets the steps. The view is told of the form before FormCreate, so that the first
        // page can be noted.
        form = std::make_unique<InstallerMainForm>(state, env, tables, ui, opener, view);
        installation = std::make_unique<Installation>(state, env, tables, form->choices(), ui, view);
        form->setInstallationSteps(installation.get());
        view.form = form.get();
        form->FormCreate();
        return true;
    }

    void next() { form->btNextClick(); }

    // Through the wizard up to the folders page with these answers.
    void toFolders(const std::string &code, Module module, const std::string &school, SystemType type,
                   const std::string &year = {}) {
        form->btNewInstallClick();
        form->chkInfoClick(true);
        next();
        form->edLaNumChange(code);
        next();
        // The wizard leaves out pages the earlier answers make needless, so each optional page is
        // answered only if it is the current one. Answering it regardless would press Next on a
        // different page.
        if (form->page() == InstallerMainForm::tsType) {
            form->InstallTypeRadiobuttonClick(module);
            next();
        }
        if (form->page() == InstallerMainForm::tsSchl) {
            form->edSchoolNumChange(school);
            next();
        }
        form->SystemTypeRadiobuttonClick(type);
        next();
        if (form->page() == InstallerMainForm::tsMis) {
            form->MisTypeRadiobuttonClick(MisType::Sims);
            next();
        }
        if (form->page() == InstallerMainForm::tsYear) {
            // Without a year from the caller 2026 is chosen.
            form->cbSystemYearChange(year.empty() ? "2026" : year);
            next();
        }
        if (form->page() == InstallerMainForm::tsHist) {
            // Takes the seventh year offered; at() throws if there are fewer.
            form->cbLowHistYearChange(form->historicYears().at(6));
            next();
        }
    }

    // On the folders page: both parents set to `parent` by the application row.
    void chooseFolder(const std::string &parent) {
        // The button is pressed twice: once to open the row for editing and once to take the text
        // entered in between.
        form->btAppDirClick();
        form->setEditorText(parent);
        form->btAppDirClick();
    }

    // From the folders page through to the end.
    void finish() {
        next();  // folders checked
        form->chkLicenceClick(true);
        next();
        next();  // Install: the install page runs
    }

    void install(const std::string &code, Module module, const std::string &school, SystemType type,
                 const std::string &year = {}) {
        // A failed ASSERT leaves only this method. The calling test goes on, with no form if the
        // start was refused.
        ASSERT_TRUE(start());
        toFolders(code, module, school, type, year);
        chooseFolder(scratch + "/inst");
        finish();
    }

    // The name is joined on directly, so the parent kept in the state has to end in a slash.
    std::string app() const { return state.AppParentSlash + "TARLOApp"; }
    std::string data() const { return state.DataParentSlash + "TARLOData"; }
    bool denied(const std::string &path) const {
        for (const std::string &d : deniedFolders)
            if (path == d) return true;
        return false;
    }

    std::string scratch, home;
    InstallerEnvironment env;
    InstallerState state;
    InstallerTables tables;
    tarlo::test::ScriptedUserInterface ui;
    RecordingOpener opener;
    RecordingView view;
    // Declared after the state, tables, view and other members they are built from. Members are
    // destroyed in reverse order, so these two go before what they refer to.
    std::unique_ptr<InstallerMainForm> form;
    std::unique_ptr<Installation> installation;
    bool trashWorks = true;
    std::vector<std::string> deniedFolders;
};

}  // namespace tarlo::setup::test
