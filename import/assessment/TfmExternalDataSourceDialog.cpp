#include "import/assessment/TfmExternalDataSourceDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

TfmExternalDataSourceDialog::TfmExternalDataSourceDialog(ExternalDataSourceDialog &logic, std::function<void()> next,
                                                         QWidget *parent)
    : QDialog(parent), logic_(logic) {
    setObjectName("fmExternalDataSourceDialog");
    setWindowTitle(ExternalDataSourceDialog::kCaption);
    setProperty("helpContext", 4290);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(qt::toQString(logic_.heading()), this);
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *group = new QGroupBox(qt::toQString(logic_.groupCaption()), this);
    auto *inner = new QVBoxLayout(group);
    rbOneOff = new QRadioButton(qt::toQString(logic_.oneOffCaption()), group);
    rbDefinitive = new QRadioButton(qt::toQString(logic_.definitiveCaption()), group);
    rbOneOff->setObjectName("rbOneOff");
    rbDefinitive->setObjectName("rbDefinitive");
    rbOneOff->setChecked(true);
    inner->addWidget(rbOneOff);
    inner->addWidget(rbDefinitive);
    auto *note = new QLabel(qt::toQString(logic_.note()), group);
    note->setWordWrap(true);
    inner->addWidget(note);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    btNext = new QPushButton("Next", this);
    btCancel = new QPushButton("Cancel", this);
    btNext->setObjectName("btNext");
    btCancel->setObjectName("btCancel");
    btNext->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btNext);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    resize(520, 300);
    connect(btNext, &QPushButton::clicked, this, [this, next] {
        logic_.definitive = rbDefinitive->isChecked();
        if (next) next();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace tarlo::imports::assessment
