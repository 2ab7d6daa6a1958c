/*
 * Builds the export dialog and keeps its widgets in step with a FullExport object, which holds the
 * choices and does the work. showLogic copies the logic's state to the widgets, and takeChoices
 * copies the option boxes back before the save dialog or the export runs. Year ticks take another
 * path: each change goes to the logic at once. The logic must outlive the dialog, because the
 * button handlers call it.
 */
#include "export/formats/TfmFullExport.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "export/formats/FullExport.h"
#include "platform/qt/QtText.h"

namespace tarlo::exports {

TfmFullExport::TfmFullExport(FullExport &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmFullExport"));
    setWindowTitle(tr("Excel export file creation"));
    setProperty("helpContext", 4200);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Both calls come before any widget is built, because the year list below is filled from
    // yearLines and the closing showLogic reads the options and ticks they set up.
    logic_.FormCreate();
    logic_.FormShow();

    auto *instructions = new QVBoxLayout;
    for (const QString &line :
         {tr("Select the academic year(s) that you wish to export data for, by clicking on the appropriate checkbox."),
          tr("Click on the export options checkboxes to select optional data to be included in the export."),
          tr("Click on the \"Save as ...\" button to select a name for the Excel export file to be created."),
          tr("Click on \"Export\" to create the Excel export file, or \"Cancel\" to exit the dialogue.")}) {
        auto *label = new QLabel(line, this);
        label->setWordWrap(true);
        label->setFixedWidth(330);
        instructions->addWidget(label);
    }

    auto *options = new QGroupBox(tr("Export options"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    // Creates a ticked-or-not option inside the group and returns it, so that the member pointers
    // can be used by takeChoices and showLogic. The initial state is left to showLogic.
    auto box = [&](const char *name, const QString &caption) {
        auto *b = new QCheckBox(caption, options);
        b->setObjectName(QString::fromLatin1(name));
        optionsLayout->addWidget(b);
        return b;
    };
    cbAverages_ = box("cbAverages", tr("Include averages"));
    cbTargets1_ = box("cbTargets1", tr("Include current year targets"));
    cbTargets2_ = box("cbTargets2", tr("Include year ahead targets"));
    cbPLevels_ = box("cbPLevels", tr("Include scores as P levels"));
    cbScores_ = box("cbScores", tr("Include scores as TARLO scores"));
    instructions->addWidget(options);
    instructions->addStretch();

    auto *yearsBox = new QGroupBox(tr("Years to export"), this);
    auto *yearsLayout = new QVBoxLayout(yearsBox);
    years_ = new QListWidget(yearsBox);
    years_->setObjectName(QStringLiteral("CheckListBox1"));
    // The row number in this list is the slot number in the logic, so the lines must stay in the
    // order of yearLines; sorting or inserting rows would tick the wrong year.
    for (const std::string &line : logic_.yearLines()) {
        auto *item = new QListWidgetItem(qt::toQString(line), years_);
        // Without the selectable flag a row can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // An item shows a checkbox only once it has a check state. itemChanged is not connected
        // yet, so this does not reach the logic.
        item->setCheckState(Qt::Unchecked);
    }
    years_->setFixedWidth(160);
    yearsLayout->addWidget(years_);
    auto *selectAll = new QPushButton(tr("Select all"), yearsBox);
    selectAll->setObjectName(QStringLiteral("btnSelectAll"));
    auto *deselectAll = new QPushButton(tr("Deselect all"), yearsBox);
    deselectAll->setObjectName(QStringLiteral("btnDeselectall"));
    yearsLayout->addWidget(selectAll);
    yearsLayout->addWidget(deselectAll);

    auto *top = new QHBoxLayout;
    top->addLayout(instructions);
    top->addWidget(yearsBox);

    auto *fileBox = new QGroupBox(tr("Output filename"), this);
    auto *fileLayout = new QHBoxLayout(fileBox);
    edFilename_ = new QLineEdit(fileBox);
    edFilename_->setObjectName(QStringLiteral("edFilename"));
    // The name is shown but not typed here; it comes from the logic after "Save as ...".
    edFilename_->setReadOnly(true);
    auto *saveAs = new QPushButton(tr("Save as ..."), fileBox);
    saveAs->setObjectName(QStringLiteral("btnFilename"));
    fileLayout->addWidget(edFilename_, 1);
    fileLayout->addWidget(saveAs);

    export_ = new QPushButton(tr("Export"), this);
    export_->setObjectName(QStringLiteral("Export"));
    // Enter presses this button while it is enabled.
    export_->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(export_);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fileBox);
    layout->addLayout(buttons);
    // Holds the dialog at the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(selectAll, &QPushButton::clicked, this, [this] {
        logic_.btnSelectAllClick();
        showLogic();
    });
    connect(deselectAll, &QPushButton::clicked, this, [this] {
        logic_.btnDeselectallClick();
        showLogic();
    });
    // Runs for a tick made by the user; showLogic blocks this signal while it sets the ticks
    // itself.
    connect(years_, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        logic_.setYearTicked(years_->row(item), item->checkState() == Qt::Checked);
    });
    connect(saveAs, &QPushButton::clicked, this, [this] {
        // The boxes are saved first because showLogic afterwards rewrites them all from the logic,
        // which would otherwise put back the older values.
        takeChoices();
        logic_.btnFilenameClick();
        showLogic();
    });
    connect(export_, &QPushButton::clicked, this, [this] {
        takeChoices();
        // When ExportClick returns false the dialog stays open with its choices, so the user can
        // change them and try again.
        if (logic_.ExportClick()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    showLogic();
}

// Year ticks are not read here, since itemChanged has already passed them on. A disabled target
// box still reports its tick, so its value is copied like the others.
void TfmFullExport::takeChoices() {
    logic_.options.averages = cbAverages_->isChecked();
    logic_.options.targets1 = cbTargets1_->isChecked();
    logic_.options.targets2 = cbTargets2_->isChecked();
    logic_.options.pLevels = cbPLevels_->isChecked();
    logic_.options.scores = cbScores_->isChecked();
}

void TfmFullExport::showLogic() {
    cbAverages_->setChecked(logic_.options.averages);
    cbTargets1_->setChecked(logic_.options.targets1);
    cbTargets1_->setEnabled(logic_.targets1Enabled());
    cbTargets2_->setChecked(logic_.options.targets2);
    cbTargets2_->setEnabled(logic_.targets2Enabled());
    cbPLevels_->setChecked(logic_.options.pLevels);
    cbScores_->setChecked(logic_.options.scores);
    // Blocks itemChanged until the function ends; otherwise each row changed below would write its
    // value straight back into the logic.
    const QSignalBlocker quiet(years_);
    // Every row needs a slot in the logic, as yearTicked throws for a number out of range.
    for (int i = 0; i < years_->count(); ++i)
        years_->item(i)->setCheckState(logic_.yearTicked(i) ? Qt::Checked : Qt::Unchecked);
    edFilename_->setText(qt::toQString(logic_.fileName()));
    // The tooltip shows the whole path when it is longer than the field.
    edFilename_->setToolTip(edFilename_->text());
    // Export stays disabled until a file name has been chosen.
    export_->setEnabled(logic_.exportEnabled());
}

}  // namespace tarlo::exports
