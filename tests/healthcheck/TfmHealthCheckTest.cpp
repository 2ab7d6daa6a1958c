// The health check's dialog offscreen: which panels and labels show for the findings, the link
// running the report, and pictures in test-output/healthcheck to look at.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "healthcheck/TfmHealthCheck.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::healthcheck {
namespace {

// Findings filled in by hand, so the dialog is tested without a tree or a database. The pupil data
// is old and the results are fresh, which puts a warning label and an OK label in the same dialog.
HealthCheckResults schoolFindings() {
    HealthCheckResults r;
    r.caption = "Tarlo 2011 health check results...";
    r.pupilLine = true;
    r.pupilIntro = "Last refresh of pupil data by import from SIMS .net export file";
    r.pupilTimeStamp = "15/06/2011 11:00:00";
    r.pupilFileStamp = "16/05/2011 08:00:00";
    r.pupilWarning = "Pupil records in TARLO do not reflect any changes in your school in the past 30 days";
    // Taken from the real rule so that level and warning agree with the 30 days in the text:
    // Caution, with the warning shown. The 2 days of the results give Ok and no warning.
    r.pupilAge = ageOf(30);
    r.resultsImported = true;
    r.resultsRefreshIntro =
        "Last refresh of current results for 2010/2011 by import from SIMS .net Assessment Manager 7 file";
    r.resultsTimeStamp = "14/06/2011 09:00:00";
    r.resultsFileStamp = "13/06/2011 09:30:00";
    r.resultsUpdateIntro = "Last manual update of current results for 2010/2011";
    r.manualUpdateShown = true;
    r.manualUpdateTimeStamp = "01/06/2011 10:00:00";
    r.resultsWarning = "Results last update 2 days ago";
    r.resultsAge = ageOf(2);
    r.unverifiedPupils = 3;
    r.unverifiedText = "Unverified targets found for 3 pupils";
    return r;
}

// isVisibleTo takes hidden parents into account, so a label in a hidden panel counts as not shown.
// A name that is not found also gives false.
bool shown(QWidget &dialog, const char *name) {
    auto *w = dialog.findChild<QWidget *>(QString::fromUtf8(name));
    return w && w->isVisibleTo(&dialog);
}

TEST(TfmHealthCheck, ShowsThePanelsOfTheFindings) {
    // Qt needs its application object before the first widget is made.
    test::offscreenApp();
    int reports = 0;
    TfmHealthCheck dialog(schoolFindings(), [&reports] { ++reports; });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tarlo 2011 health check results..."));
    for (const char *name : {"paTop", "paLastPupilImport", "paLastResultUpdate", "paUnverifiedTargets",
                             "lblLastPupilImportWarning", "lblLastResultOk", "lblLastResultUpdateTimeStamp",
                             "lblLastResultsRefreshIntro"})
        EXPECT_TRUE(shown(dialog, name)) << name;
    for (const char *name : {"lblLastPupilImportOk", "lblLastResultWarning"}) EXPECT_FALSE(shown(dialog, name)) << name;
    EXPECT_EQ(dialog.findChild<QLabel *>("lblUnverifiedTargets")->text(),
              QStringLiteral("Unverified targets found for 3 pupils"));
    test::saveShot(dialog, "healthcheck", "health-check-school");
    // The label's signal is sent directly, which runs the report callback without having to find
    // the link's place on the label.
    emit dialog.findChild<QLabel *>("lblViewUnverifiedTargets")->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(reports, 1);
}

TEST(TfmHealthCheck, HidesWhatTheFindingsLack) {
    test::offscreenApp();
    {
        SCOPED_TRACE("a new installation: no import, no history");
        // Starts from the full findings and takes parts away, so each hidden widget answers to a
        // field changed here. resultsAge still says 2 days, yet neither lblLastResultOk nor
        // lblLastResultWarning may show.
        HealthCheckResults r = schoolFindings();
        r.pupilLine = false;
        r.resultsImported = false;
        r.manualUpdateShown = false;
        r.resultsUpdateIntro = "No current results for 2010/2011 logged";
        r.resultsUpdateIntroAlarm = r.resultsNeverUpdated = true;
        r.unverifiedPupils = 0;
        // No report callback is given; with no unverified pupils the panel that holds its link is
        // hidden.
        TfmHealthCheck dialog(r, {});
        dialog.show();
        for (const char *name : {"paLastPupilImport", "paUnverifiedTargets", "lblLastResultOk", "lblLastResultWarning",
                                 "lblLastResultsRefreshIntro", "lblLastResultUpdateTimeStamp"})
            EXPECT_FALSE(shown(dialog, name)) << name;
        EXPECT_TRUE(shown(dialog, "imgLastResultUpdate"));
        // The alarm on the introduction shows as bold type.
        EXPECT_TRUE(dialog.findChild<QLabel *>("lblLastResultsUpdateIntro")->font().bold());
        test::saveShot(dialog, "healthcheck", "health-check-new-installation");
    }
    {
        SCOPED_TRACE("an LA installation: the three checks only");
        HealthCheckResults r;
        r.caption = "Tarlo 2011 health check results...";
        r.lowerPanels = false;
        TfmHealthCheck dialog(r, {});
        dialog.show();
        EXPECT_TRUE(shown(dialog, "paTop"));
        // Asked with findChild because shown() gives false for a hidden widget as well as for a
        // missing one, and here the panel must not exist at all.
        EXPECT_EQ(dialog.findChild<QWidget *>("paLastResultUpdate"), nullptr);
        EXPECT_TRUE(shown(dialog, "bbOK"));
        test::saveShot(dialog, "healthcheck", "health-check-la");
    }
}

}  // namespace
}  // namespace tarlo::healthcheck
