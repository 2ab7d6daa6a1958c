/*
 * Lets the user settle which years may be overwritten and turns the answer into a yes or no for
 * the import. The dialog keeps only the result itself: ticks, warnings and the final decision go
 * to ModifySelectYears, whose FormShow runs before the controls are filled from it.
 * qtConfirmOverwrite ties this to the running program, building a new logic object and dialog each
 * time the import asks and supplying the lookups and the print preview.
 */
#include "import/assessment/TfmModifySelectYears.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/GlobalVariables.h"
#include "core/audit/ImportLog.h"
#include "core/audit/ExportLog.h"
#include "platform/qt/QtText.h"
#include "reports/common/ReportFooter.h"
#include "reports/defs/TfmMemoReport.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::imports::assessment {

namespace {

// The text edit gets \n for each \r, so the logic's texts are expected to end lines with a lone
// \r; a \r\n pair would show as two line ends.
QString shownText(const std::string &text) {
    QString s = qt::toQString(text);
    s.replace('\r', '\n');
    return s;
}

}  // namespace

TfmModifySelectYears::TfmModifySelectYears(ModifySelectYears &logic, ui::UserInterface &ui,
                                           std::function<void(const reports::MemoReportRequest &)> print,
                                           QWidget *parent)
    : QDialog(parent), logic_(logic), ui_(ui) {
    setObjectName("fmModifySelectYears");
    setWindowTitle(ModifySelectYears::kCaption);
    setProperty("helpContext", 4290);
    logic_.FormShow();
    auto *layout = new QVBoxLayout(this);
    meIntro = new QPlainTextEdit(shownText(logic_.intro()), this);
    meIntro->setObjectName("meIntro");
    meIntro->setReadOnly(true);
    layout->addWidget(meIntro, 2);
    lbYears = new QListWidget(this);
    lbYears->setObjectName("lbYears");
    // A row's number is its item's index in the logic, and setChecked and viewWarning are called
    // with it, so the list must keep this order and not be sorted.
    for (const YearItem &item : logic_.items()) {
        auto *row = new QListWidgetItem(qt::toQString(item.text), lbYears);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // The ticks are set before itemChanged is connected, so filling the list does not call
        // back into the logic.
        row->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
    }
    if (lbYears->count()) lbYears->setCurrentRow(0);
    layout->addWidget(lbYears, 1);
    auto *buttons = new QHBoxLayout;
    btView = new QPushButton("View warning selected academic year", this);
    btPrint = new QPushButton(qt::toQString(logic_.printCaption()), this);
    btCancel = new QPushButton("Cancel", this);
    btContinue = new QPushButton("Continue", this);
    btView->setObjectName("btView");
    btPrint->setObjectName("btPrint");
    btCancel->setObjectName("btCancel");
    btContinue->setObjectName("btContinue");
    buttons->addWidget(btView);
    buttons->addWidget(btPrint);
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addWidget(btContinue);
    layout->addLayout(buttons);
    resize(720, 520);

    connect(lbYears, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        logic_.setChecked(static_cast<std::size_t>(lbYears->row(item)), item->checkState() == Qt::Checked, ui_);
        btContinue->setEnabled(logic_.continueEnabled());
    });
    // With no current row currentRow() is -1, which the cast would turn into a huge index, hence
    // the test.
    const auto view = [this] {
        if (lbYears->currentRow() >= 0) logic_.viewWarning(static_cast<std::size_t>(lbYears->currentRow()), ui_);
    };
    connect(btView, &QPushButton::clicked, this, view);
    connect(lbYears, &QListWidget::itemDoubleClicked, this, view);
    // print is captured by copy because the constructor's parameter is gone by the time of a
    // click. The button stays disabled during the call, so a second click cannot start another
    // print.
    connect(btPrint, &QPushButton::clicked, this, [this, print] {
        btPrint->setEnabled(false);
        if (print) print(logic_.printRequest());
        btPrint->setEnabled(true);
    });
    connect(btCancel, &QPushButton::clicked, this, [this] {
        result_ = ModifySelectYears::Result::Cancel;
        reject();
    });
    connect(btContinue, &QPushButton::clicked, this, [this] {
        // The logic has the last word: a result other than Ok closes the dialog as a rejection
        // too, rather than returning the user to the list.
        result_ = logic_.btContinueClick(ui_);
        if (result_ == ModifySelectYears::Result::Ok)
            accept();
        else
            reject();
    });
}

// The returned callback keeps copies of importLog and parent but references to installation,
// folders and ui, so these three must outlive it. parent is called at each confirmation, which
// gives the owner window of that moment.
core::ConfirmOverwrite qtConfirmOverwrite(core::AuditLogParts importLog, const core::InstallationFlags &installation,
                                          const core::DataFolders &folders, ui::UserInterface &ui,
                                          std::function<QWidget *()> parent) {
    return [importLog, &installation, &folders, &ui, parent](core::ImportRun &run, const core::TLogImportRecord &record,
                                                             const core::TLogImportRecord &) {
        OverwriteLookups lookups;
        lookups.findPrevious = [importLog](const core::TLogImportRecord &r) {
            return core::FindPreviousImport(importLog, r);
        };
        lookups.userName = [&audit = importLog.audit](int userId) {
            return core::listedName(audit.UserNameList, userId);
        };
        const core::YearGlobals &years = importLog.years;
        ModifySelectYears logic(years, run, record, lookups);
        QWidget *owner = parent ? parent() : nullptr;
        // Captures locals by reference, which holds because the dialog that calls it runs and ends
        // within this same call.
        const auto print = [&, owner](const reports::MemoReportRequest &request) {
            reports::MemoReportRequest q = request;
            q.fullSystemTitle = years.fullSystemTitle();
            q.footer = reports::footerContextFrom(importLog.user, installation, years);
            reports::previewedReportForm(ui, folders.SavedReportsFolder, owner,
                                         std::make_shared<reports::TfmMemoReport>(std::move(q)))
                ->preview();
        };
        TfmModifySelectYears dialog(logic, ui, print, owner);
        dialog.exec();
        return dialog.result() == ModifySelectYears::Result::Ok;
    };
}

}  // namespace tarlo::imports::assessment
