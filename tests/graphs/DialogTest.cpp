/*
 * Drives the two graph option dialogs as a user would and checks what each leaves in its options
 * object. The options and dialog are made first, the dialog is shown, pending Qt events are
 * processed, and child widgets are then found by object name and clicked or read. In the progress
 * test a scripted user interface takes the place of message boxes, so a refused choice can be read
 * back as text. Both tests also save a picture of the dialog to the graphs output folder.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "graphs/qt/TfmProgressGraphDialog.h"
#include "graphs/qt/TfmResultsGraphDialog.h"
#include "graphs/kinds/GraphOptions.h"
#include "tests/graphs/GraphTables.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/ScriptedUserInterface.h"
#include "TarloTestPaths.h"

namespace tarlo::graphs::test {
namespace {

std::string outputDir() { return tarlo::test::testOutputFolder("graphs"); }

TEST(GraphDialogs, ProgressDialogForAPrintedGraph) {
    GraphTables tables(2016, 2);
    GraphSettings settings;
    ProgressGraphOptions options(tables.years, tables.targets, settings);
    tarlo::test::ScriptedUserInterface ui;
    qt::TfmProgressGraphDialog dialog(options, ui);
    // Set after the dialog is built but before it is shown: the dialog works on this same options
    // object and has to pick the flags up when it appears.
    options.ProgressDialogForReport = true;
    options.ProgressDialogShowsDisplay = true;
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.findChild<QCheckBox *>("chkMinus1Active")->isChecked());
    EXPECT_TRUE(dialog.findChild<QCheckBox *>("chkMinus2Active")->isChecked());
    // The tables were made with two history years, so there is no third earlier year to offer.
    EXPECT_FALSE(dialog.findChild<QCheckBox *>("chkMinus3Active")->isVisible());
    EXPECT_TRUE(dialog.findChild<QPushButton *>("bbReport")->isVisible());
    EXPECT_FALSE(dialog.findChild<QPushButton *>("bbOK")->isVisible());
    dialog.grab().save(QString::fromStdString(outputDir() + "/TfmProgressGraphDialog.png"));

    // Custom graph with nothing ticked: the message, and the dialog stays.
    dialog.findChild<QWidget *>("rbCustomGraph")->setProperty("checked", true);
    for (const char *name : {"chkMinus1Active", "chkMinus2Active", "chkThisYearActive"})
        dialog.findChild<QCheckBox *>(name)->setChecked(false);
    dialog.findChild<QPushButton *>("bbReport")->click();
    EXPECT_EQ(ui.lastMessage().text, "You must select at least one year's data to show on the graph");
    EXPECT_TRUE(dialog.isVisible());
    dialog.findChild<QCheckBox *>("chkThisYearActive")->setChecked(true);
    dialog.findChild<QPushButton *>("bbReport")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(options.customGraph);
    EXPECT_EQ(options.tickedCount(), 1);
}

TEST(GraphDialogs, ResultsDialogTargetsBox) {
    GraphTables tables(2016, 0);
    ResultsGraphOptions options(tables.years, tables.targets);
    qt::TfmResultsGraphDialog dialog(options);
    dialog.show();
    QApplication::processEvents();
    auto *targets = dialog.findChild<QCheckBox *>("chkShowTargets");
    EXPECT_EQ(targets->text().toStdString(), "Display current targets for 2016 and 2017");
    EXPECT_TRUE(targets->isEnabled());
    // The radio button is reached as a plain QWidget, so its click slot is called by name through
    // the meta-object, which runs the same handlers as a real click.
    dialog.findChild<QWidget *>("rbComparison")
        ->metaObject()
        ->invokeMethod(dialog.findChild<QWidget *>("rbComparison"), "click");
    EXPECT_FALSE(targets->isEnabled());
    dialog.grab().save(QString::fromStdString(outputDir() + "/TfmResultsGraphDialog.png"));
}

}  // namespace
}  // namespace tarlo::graphs::test
