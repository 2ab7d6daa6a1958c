/*
 * Shows the summary lines of the logic object with fixed advice below them, and passes each button
 * on to the logic. The constructor does all the work: it builds the widgets, fills the memo once
 * from the summary, and connects the four buttons. Viewing and printing leave the dialog open,
 * while the other two buttons tell the logic first and then close. The caller gets its answer from
 * the logic's flag, not from the dialog's result code.
 */
#include "analysis/TfmExpectedLevelsReportDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::analysis {

TfmExpectedLevelsReportDlg::TfmExpectedLevelsReportDlg(ExpectedLevelsReportDlg &logic, QWidget *parent)
    : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmExpectedLevelsReportDlg"));
    setWindowTitle(qt::toQString(ExpectedLevelsReportDlg::caption()));
    setProperty("helpContext", kExpectedLevelsHelpContext);
    auto *layout = new QVBoxLayout(this);

    auto *logButtons = new QHBoxLayout;
    auto *view = new QPushButton(tr("&View detailed log report"), this);
    view->setObjectName(QStringLiteral("btViewLog"));
    auto *print = new QPushButton(tr("&Print detailed log report"), this);
    print->setObjectName(QStringLiteral("btPrintLog"));
    logButtons->addWidget(view);
    logButtons->addWidget(print);
    logButtons->addStretch();
    layout->addLayout(logButtons);

    auto *heading = new QLabel(tr("Summary of generation of expected outcome levels::"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold"));
    layout->addWidget(heading);
    auto *memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    QString lines;
    // The summary is copied here once, so later changes to it in the logic do not reach the open
    // dialog.
    for (const std::string &l : logic_.summary()) lines += qt::toQString(l) + QLatin1Char('\n');
    memo->setPlainText(lines);
    // The memo keeps this height however long the summary is; further lines are reached by
    // scrolling.
    memo->setFixedHeight(90);
    layout->addWidget(memo);
    for (const char *text :
         {"Target fields for the selected years for the selected pupils have been populated with TARLO-generated "
          "expected outcome levels, as detailed in the log report available by clicking the buttons above.",
          "Please now review these levels and adjust them as necessary so they represent an appropriately "
          "challenging target; unchanged levels must be verified as being appropriate targets by right-clicking the "
          "appropriate target field on the main data entry screen and then selecting the relevant verification "
          "option from the popup menu.",
          "For further information, please press F1."}) {
        auto *l = new QLabel(tr(text), this);
        l->setWordWrap(true);
        layout->addWidget(l);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *more = new QPushButton(tr("&Generate more expected levels"), this);
    more->setObjectName(QStringLiteral("bbOK"));
    auto *close = new QPushButton(tr("&Close"), this);
    close->setObjectName(QStringLiteral("bbClose"));
    // Enter closes the dialog by default and does not start another generation.
    close->setDefault(true);
    buttons->addWidget(more);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    // The button is disabled while the call runs, so a second click cannot start the same action
    // again before the first has returned.
    connect(view, &QPushButton::clicked, this, [this, view] {
        view->setEnabled(false);
        logic_.btViewLogClick();
        view->setEnabled(true);
    });
    connect(print, &QPushButton::clicked, this, [this, print] {
        print->setEnabled(false);
        logic_.btPrintLogClick();
        print->setEnabled(true);
    });
    // The logic is told before the dialog closes, so its state is settled when exec returns and
    // the flag is read.
    connect(more, &QPushButton::clicked, this, [this] {
        logic_.bbOKClick();
        QDialog::accept();
    });
    connect(close, &QPushButton::clicked, this, [this] {
        logic_.bbCloseClick();
        QDialog::reject();
    });
}

bool showExpectedLevelsReportDlg(ExpectedLevelsReportDlg &logic, QWidget *parent) {
    TfmExpectedLevelsReportDlg dialog(logic, parent);
    // The result code of exec is dropped, as GenerateMoreLevels carries the choice.
    dialog.exec();
    return logic.GenerateMoreLevels;
}

}  // namespace tarlo::analysis
