/*
 * Shows the PIVATS aspects as rows of tick boxes and saves the choice through PivatsAspectsDialog.
 * The logic object holds the ticks and the boxes only mirror them: a click is passed to the logic,
 * then fill() sets all boxes from it again. Boxes and logic are tied together by index alone, so
 * their order must agree. Save closes the dialog only if the logic accepts, and leaving any other
 * way goes through reject().
 */
#include "import/assessment/TfmPivatsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

namespace {

// Each comma ends a paragraph, shown in a label of its own; adjacent strings without one join into
// the same paragraph.
constexpr const char *kTexts[] = {
    "Please select the aspects for which you wish to import assessment results recorded in PIVATS.",
    "Whilst PIVATS remains flagged as the data source for these aspects, results displayed in TARLO will be "
    "read-only.  If you need to update any such results, you must update data in PIVATS, create a new PIVATS "
    "export, then refresh the data held in TARLO from the new PIVATS export file.",
    "To enable manual editing of these results after import, please select 'manual data entry' via the Admin | "
    "Options dialog box.",
    "For further guidance, press F1 for Help."};

}  // namespace

TfmPivatsDialog::TfmPivatsDialog(PivatsAspectsDialog &logic, ui::UserInterface &ui, QWidget *parent)
    : QDialog(parent), logic_(logic), ui_(ui) {
    setObjectName("fmPivatsDialog");
    setProperty("helpContext", 5300);
    setWindowTitle(PivatsAspectsDialog::kCaption);
    auto *layout = new QVBoxLayout(this);
    for (const char *text : kTexts) {
        auto *label = new QLabel(qt::toQString(text), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *group = new QGroupBox("Aspects for which to import results from PIVATS", this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel("PIVATS 4", group), 0, 1);
    grid->addWidget(new QLabel("PIVATS 5", group), 0, 2);
    const std::vector<AspectBox> boxes = pivats4Boxes();
    std::string lastGroup;
    int row = 1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // A heading is added when the group's name changes, so boxes of one group must be adjacent
        // or the heading appears twice. The first heading takes row 1, below the column titles,
        // and its first box row 2.
        if (boxes[i].group != lastGroup) {
            lastGroup = boxes[i].group;
            auto *heading = new QLabel(qt::toQString(lastGroup), group);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            grid->addWidget(heading, row++, 0, 1, 3);
        }
        auto *four = new QCheckBox(qt::toQString(boxes[i].caption), group);
        four->setObjectName(qt::toQString("cb4" + boxes[i].field));
        grid->addWidget(four, row, 1);
        pivats4.push_back(four);
        // clicked comes from the user's action and not from setChecked, so fill() does not set off
        // this handler again. All boxes are refreshed because the logic may have changed others
        // than the one clicked.
        connect(four, &QCheckBox::clicked, this, [this, i](bool checked) {
            logic_.setPivats4(i, checked);
            fill();
        });
        // PIVATS 5 covers the first aspects of the PIVATS 4 list: with three entries in pivats5,
        // rows 0 to 2 of the boxes get a second one. It has no caption and relies on its
        // neighbour's.
        if (i < logic_.pivats5.size()) {
            auto *five = new QCheckBox(group);
            five->setObjectName(qt::toQString("cb5" + boxes[i].field));
            grid->addWidget(five, row, 2);
            pivats5.push_back(five);
            connect(five, &QCheckBox::clicked, this, [this, i](bool checked) {
                logic_.setPivats5(i, checked);
                fill();
            });
        }
        ++row;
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
    fill();
    connect(btSave, &QPushButton::clicked, this, &TfmPivatsDialog::save);
    connect(btCancel, &QPushButton::clicked, this, &TfmPivatsDialog::reject);
    edited_ = new qt::EditedInputs(this);
}

void TfmPivatsDialog::save() {
    std::size_t focus = 0;
    // On failure the dialog stays open and the focus goes to the PIVATS 4 box the logic names; an
    // index beyond the list moves nothing.
    if (logic_.save(ui_, &focus))
        accept();
    else if (focus < pivats4.size())
        pivats4[focus]->setFocus();
}

// Escape and the window's close button arrive here as well as Cancel, so none of them skips the
// question about edits. The base class is named in the last call because a plain reject() would
// call itself.
void TfmPivatsDialog::reject() {
    if (!edited_->mayClose(ui_, [this] { save(); })) return;
    QDialog::reject();
}

void TfmPivatsDialog::fill() {
    for (std::size_t i = 0; i < pivats4.size(); ++i) pivats4[i]->setChecked(logic_.pivats4[i]);
    for (std::size_t i = 0; i < pivats5.size(); ++i) pivats5[i]->setChecked(logic_.pivats5[i]);
}

bool showPivatsDialog(ExternalSourceParts parts, core::TableComponent &externalData, ui::UserInterface &ui,
                      QWidget *parent) {
    // Declared before the dialog, which holds a reference to it and is therefore destroyed first.
    // The result is true only when save() has succeeded.
    PivatsAspectsDialog logic(std::move(parts), externalData);
    TfmPivatsDialog dialog(logic, ui, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tarlo::imports::assessment
