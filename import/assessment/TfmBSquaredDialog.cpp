#include "import/assessment/TfmBSquaredDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "import/assessment/AssessmentActions.h"
#include "import/assessment/TfmPivatsDialog.h"
#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

TfmBSquaredDialog::TfmBSquaredDialog(ExternalSourceParts parts, core::TableComponent &externalData, std::string source,
                                     ui::UserInterface &ui, QWidget *parent)
    : QDialog(parent), parts_(std::move(parts)), ui_(ui), table_(externalData) {
    const bool bare = source == "BAREonline";
    const std::string shown = bare ? "BareOnline" : "B Squared";
    row_ = externalDataRow(source);
    fields_ = bare ? bareOnlineBoxes() : bSquaredBoxes();
    setObjectName(bare ? "fmBareOnlineDialog" : "fmBSquaredDialog");
    if (bare)
        setProperty("helpContext", 5315);
    else
        setProperty("helpContext", 5310);
    setWindowTitle(qt::toQString("Select aspects to import from " + source));
    auto *layout = new QVBoxLayout(this);
    for (const std::string &text :
         {"Please select the aspects for which you wish to import assessment results recorded in " + shown + ".",
          "Whilst " + shown + " remains flagged as the data source for these aspects, results displayed in TARLO "
              "will be read-only.  If you need to update any such results, you must update data in " + shown +
              ", create a new " + shown + " export, then refresh the data held in TARLO from the new " + shown +
              " export file.",
          std::string("To enable manual editing of these results after import, please select 'manual data entry' via "
                      "the Admin | Options dialog box."),
          std::string("For further guidance, press F1 for Help.")}) {
        auto *label = new QLabel(qt::toQString(text), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *group = new QGroupBox(qt::toQString("Aspects for which to import assessment results from " + shown), this);
    auto *grid = new QGridLayout(group);
    std::vector<std::string> fields;
    for (const AspectBox &b : fields_) fields.push_back(b.field);
    const auto stored = storedLinkedAspects(table_, row_, fields);
    std::string lastGroup;
    int row = 0, column = 0;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].group != lastGroup) {
            lastGroup = fields_[i].group;
            if (column != 0) ++row;
            column = 0;
            auto *heading = new QLabel(qt::toQString(lastGroup), group);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            grid->addWidget(heading, row++, 0, 1, 2);
        }
        auto *box = new QCheckBox(qt::toQString(fields_[i].caption), group);
        box->setObjectName(qt::toQString("cb" + fields_[i].field));
        box->setChecked(stored[i].second);
        grid->addWidget(box, row, column);
        boxes.push_back(box);
        if (++column == 2) {
            column = 0;
            ++row;
        }
    }
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    btSave = new QPushButton("Save", this);
    btCancel = new QPushButton("Cancel", this);
    btSave->setObjectName("btSave");
    btCancel->setObjectName("btCancel");
    buttons->addStretch();
    buttons->addWidget(btSave);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    connect(btSave, &QPushButton::clicked, this, &TfmBSquaredDialog::save);
    connect(btCancel, &QPushButton::clicked, this, &TfmBSquaredDialog::reject);
    edited_ = new qt::EditedInputs(this);
}

void TfmBSquaredDialog::save() {
    std::vector<std::pair<std::string, bool>> values;
    for (std::size_t i = 0; i < fields_.size(); ++i) values.emplace_back(fields_[i].field, boxes[i]->isChecked());
    saveLinkedAspects(parts_, table_, row_, values);
    accept();
}

void TfmBSquaredDialog::reject() {
    if (!edited_->mayClose(ui_, [this] { save(); })) return;
    QDialog::reject();
}

bool showSourceAspectsDialog(ExternalSourceParts parts, core::TableComponent &externalData, const std::string &source,
                             ui::UserInterface &ui, QWidget *parent) {
    if (source == "PIVATS") return showPivatsDialog(std::move(parts), externalData, ui, parent);
    TfmBSquaredDialog dialog(std::move(parts), externalData, source, ui, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tarlo::imports::assessment
