// The installer's windows offscreen: the wizard taken through a School Main and an LA
// installation with a picture of every page, and the exit dialog's variants.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "setup/installer/TfmInstallerExitDialog.h"
#include "setup/installer/TfmInstallerMainForm.h"
#include "tests/setup/installer/InstallerFixture.h"
#include "TarloTestPaths.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::setup::test {
namespace {

using tarlo::test::offscreenApp;

// mkpath() creates missing parents and succeeds when the folder already exists, so callers can ask
// for the path right before saving and neither test depends on the other having run first.
QString pictureFolder() {
    const QString folder = QStringLiteral(TARLO_BINARY_DIR "/test-output/installer-pages");
    QDir().mkpath(folder);
    return folder;
}

// Pictures the install page while the installation runs, then runs it.
class PicturedSteps : public InstallationSteps {
public:
    // Keeps references, so the window and the wrapped steps must outlive this object; the test
    // declares both before it.
    PicturedSteps(QWidget &window, InstallationSteps &steps) : window_(window), steps_(steps) {}
    // The installation runs inside the click that leaves the summary page, and that click returns
    // with the done page showing, so the test itself has no moment to grab the page in between.
    // The picture is taken here before handing over, and the wrapped result is passed back
    // unchanged. Both passes use the same file name, so the LA picture replaces the school one.
    bool PerformInstallation() override {
        window_.grab().save(pictureFolder() + "/12-install.png");
        return steps_.PerformInstallation();
    }
    void RollBackInstallation() override { steps_.RollBackInstallation(); }

private:
    QWidget &window_;
    InstallationSteps &steps_;
};

// Drives the form's handlers directly and reads the outcome off the real widgets. The school pass
// takes most of the pictures; the LA pass adds the ones that differ, such as the system year and
// its own summary.
TEST(InstallerWindow, EveryPageOfASchoolAndAnLaInstallation) {
    offscreenApp();
    for (const bool la : {false, true}) {
        InstallerRun run;
        ASSERT_TRUE(StartInstaller(run.state, run.env, run.ui));
        run.tables = InstallerTables::load(run.env.installerFolder, kPassword);
        TfmInstallerMainForm window(run.state, run.env, run.tables, run.ui,
                                    QStringLiteral("<h2>Licence</h2><p>Terms</p>"));
        // The installation works from the window's own choices and view, so the window has to
        // exist first; the steps are then handed back to it by pointer.
        Installation installation(run.state, run.env, run.tables, window.logic().choices(), run.ui, window.view());
        PicturedSteps steps(window, installation);
        window.setInstallationSteps(&steps);
        window.show();
        InstallerMainForm &f = window.logic();
        // Pending events are processed first so that the grab shows the page after its last
        // change. The page number is padded to two digits to keep the files in page order: a page
        // numbered 3 would give 03-customer.png.
        auto picture = [&](const char *name) {
            QApplication::processEvents();
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(pictureFolder())
                                     .arg(int(f.page()), 2, 10, QLatin1Char('0'))
                                     .arg(QLatin1String(name));
            EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        };
        EXPECT_EQ(window.windowTitle(), QStringLiteral("TARLO Installer Wizard"));
        EXPECT_FALSE(window.nextButton()->isVisible());
        if (!la) picture("welcome");
        f.btNewInstallClick();
        f.chkInfoClick(true);
        if (!la) picture("information");
        f.btNextClick();
        f.edLaNumChange(la ? "998" : "999");
        EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblLaName"))->text().toStdString(),
                  la ? "Westmere Borough Council" : "Tarlo Demonstration Authority");
        if (!la) picture("customer");
        f.btNextClick();
        f.InstallTypeRadiobuttonClick(la ? Module::La : Module::School);
        if (!la) picture("module");
        f.btNextClick();
        if (!la) {
            f.edSchoolNumChange("9991234");
            picture("school");
            f.btNextClick();
        }
        f.SystemTypeRadiobuttonClick(SystemType::Main);
        if (!la) picture("installation-type");
        f.btNextClick();
        // The two passes part here: an LA is asked for its system year, a school for its MIS. They
        // meet again on the historic data page.
        if (la) {
            f.cbSystemYearChange("2026");
            EXPECT_TRUE(window.findChild<QComboBox *>(QStringLiteral("cbSystemYear"))->currentText() == "2026");
            picture("system-year");
        } else {
            f.MisTypeRadiobuttonClick(MisType::Sims);
            picture("mis");
        }
        f.btNextClick();
        f.cbLowHistYearChange("2020");
        // The number of years offered is the same in both passes, although only the LA pass has
        // picked a system year.
        EXPECT_EQ(window.findChild<QComboBox *>(QStringLiteral("cbLowHistYear"))->count(), 17);
        if (!la) picture("historic-data");
        f.btNextClick();
        ASSERT_EQ(f.page(), InstallerMainForm::tsDirs);
        // The same button opens the editor and saves it. After this first click it reads Save and
        // Next is locked; the second click below takes over the edited folder, which lies in the
        // run's scratch folder.
        f.btAppDirClick();
        EXPECT_TRUE(window.findChild<QLineEdit *>(QStringLiteral("edAppDir"))->isVisible());
        EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("btAppDir"))->text(), QStringLiteral("Save"));
        EXPECT_FALSE(window.nextButton()->isEnabled());
        if (la) picture("folders-editing");
        f.setEditorText(run.scratch + "/inst");
        f.btAppDirClick();
        if (!la) picture("folders");
        f.btNextClick();
        f.chkLicenceClick(true);
        if (!la) picture("licence");
        f.btNextClick();
        EXPECT_EQ(window.nextButton()->text(), QStringLiteral("Install"));
        picture(la ? "summary-la" : "summary");
        f.btNextClick();
        ASSERT_EQ(f.page(), InstallerMainForm::tsDone) << run.ui.messages().size();
        EXPECT_EQ(window.nextButton()->text(), QStringLiteral("Finish"));
        EXPECT_FALSE(window.cancelButton()->isEnabled());
        if (!la) picture("done");
        window.close();
    }
}

TEST(InstallerWindow, TheExitDialogsVariants) {
    offscreenApp();
    InstallerState s;
    s.InstallYear = "2026";
    struct Case {
        const char *name;
        std::function<void(InstallerState &)> set;
        const char *caption;
    };
    const Case cases[] = {
        {"error", [](InstallerState &) {}, "TARLO 2026 installer error"},
        {"cancelled", [](InstallerState &x) { x.CancelConfirmed = true; }, "TARLO 2026 installer cancelled"},
        {"warning", [](InstallerState &x) { x.RollBackIncomplete = true; }, "TARLO 2026 installer warning"},
        {"information", [](InstallerState &x) { x.InstallationComplete = true; }, "TARLO 2026 installer information"},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh copy, otherwise the cancelled flag would still be set when
        // the warning and information cases are tried.
        InstallerState state = s;
        c.set(state);
        const ExitDialogText text = exitDialogText(state, "/home/user/TarloInstallLog 01-02-2026 10-11-12.txt");
        EXPECT_EQ(text.caption, c.caption);
        EXPECT_NE(text.message.find("A copy of the log has been saved to the file: /home/user/TarloInstallLog "
                                    "01-02-2026 10-11-12.txt\r\r"),
                  std::string::npos);
        TfmInstallerExitDialog dialog(text);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption);
        dialog.grab().save(pictureFolder() + "/exit-" + QLatin1String(c.name) + ".png");
    }
}

}  // namespace
}  // namespace tarlo::setup::test
