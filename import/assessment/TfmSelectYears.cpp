/*
 * Lets the user tick the years to import, with the ticks kept in SelectYears rather than in the
 * list widget. A tick by hand goes straight to the logic; the two bulk buttons change the logic
 * first and then rebuild the list from it. Next and Cancel both ask the logic, and the dialog
 * stays open when it answers false.
 */
#include "import/assessment/TfmSelectYears.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

TfmSelectYears::TfmSelectYears(SelectYears &logic, ui::UserInterface &ui, QWidget *parent)
    : QDialog(parent), logic_(logic), ui_(ui) {
    setObjectName("fmSelectYears");
    setWindowTitle(SelectYears::kCaption);
    setProperty("helpContext", 4290);
    auto *layout = new QVBoxLayout(this);
    for (const char *text : {SelectYears::kText1, SelectYears::kText2}) {
        auto *label = new QLabel(qt::toQString(text), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    lbYears = new QListWidget(this);
    lbYears->setObjectName("lbYears");
    layout->addWidget(lbYears);
    auto *buttons = new QHBoxLayout;
    btSelectAll = new QPushButton("Select all", this);
    btDeselectAll = new QPushButton("Deselect all", this);
    btNext = new QPushButton("Next", this);
    btCancel = new QPushButton("Cancel", this);
    btSelectAll->setObjectName("btSelectAll");
    btDeselectAll->setObjectName("btDeselectAll");
    btNext->setObjectName("btNext");
    btCancel->setObjectName("btCancel");
    btNext->setDefault(true);
    buttons->addWidget(btSelectAll);
    buttons->addWidget(btDeselectAll);
    buttons->addStretch();
    buttons->addWidget(btNext);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    resize(420, 320);

    // The row number serves as the index into the logic's items. That holds because fill() adds
    // one row per item in the same order, so the list must not be sorted or filtered.
    connect(lbYears, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        logic_.setChecked(static_cast<std::size_t>(lbYears->row(item)), item->checkState() == Qt::Checked);
    });
    connect(btSelectAll, &QPushButton::clicked, this, [this] {
        logic_.selectAll(true);
        fill();
    });
    connect(btDeselectAll, &QPushButton::clicked, this, [this] {
        logic_.selectAll(false);
        fill();
    });
    connect(btNext, &QPushButton::clicked, this, [this] {
        if (logic_.btNextClick(ui_)) accept();
    });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
    // The list is filled after FormShow so that it shows the state the logic holds once that has
    // run.
    logic_.FormShow();
    fill();
}

void TfmSelectYears::fill() {
    // Without the blocker, setFlags would emit itemChanged while the new row still counts as
    // unticked, and the handler would write that false into the logic before the row's own state
    // is applied.
    const QSignalBlocker block(lbYears);
    lbYears->clear();
    for (const YearItem &item : logic_.items()) {
        auto *row = new QListWidgetItem(qt::toQString(item.text), lbYears);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
    }
    // Clearing the list drops the current row, so the first becomes current again; an empty list
    // has none to choose.
    if (lbYears->count() && lbYears->currentRow() < 0) lbYears->setCurrentRow(0);
}

void TfmSelectYears::reject() {
    if (logic_.btCancelClick(ui_)) QDialog::reject();
}

// The logic is declared before the dialog because the dialog refers to it until destroyed. An
// accepted dialog still gives false when the run has no year selected.
bool showSelectYears(const core::YearGlobals &years, core::ImportRun &run, const std::string &sourceName,
                     ui::UserInterface &ui, QWidget *parent) {
    SelectYears logic(years, run, sourceName);
    TfmSelectYears dialog(logic, ui, parent);
    const int result = dialog.exec();
    return result == QDialog::Accepted && run.AnyYearSelectedForImport;
}

}  // namespace tarlo::imports::assessment
