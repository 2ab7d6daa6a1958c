/*
 * Shows a ready-made list of schools under an introductory text, with one OK button to close it.
 * Everything is copied from the NoDataList into the widgets during construction, with the tab in
 * each line turned into four spaces, so the list is not needed afterwards.
 */
#include "settings/TfmNoDataList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::settings {

TfmNoDataList::TfmNoDataList(const NoDataList &list, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfmNoDataList"));
    setWindowTitle(qt::toQString(list.caption));
    setProperty("helpContext", NoDataList::helpContext());

    lblIntroText_ = new QLabel(qt::toQString(list.lblIntroText), this);
    lblIntroText_->setObjectName(QStringLiteral("lblIntroText"));
    // Wrapped, so a long introduction grows downwards instead of widening the dialog.
    lblIntroText_->setWordWrap(true);
    ListBox1_ = new QListWidget(this);
    ListBox1_->setObjectName(QStringLiteral("ListBox1"));
    // The DfE number, a tab, the name: the tab lines the names up.
    for (const std::string &line : list.lines)
        ListBox1_->addItem(qt::toQString(line).replace(QLatin1Char('\t'), QStringLiteral("    ")));
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("bbOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblIntroText_);
    // The stretch of 1 gives the list the height left over when the dialog is enlarged.
    layout->addWidget(ListBox1_, 1);
    layout->addLayout(buttons);
    resize(460, 360);
}

}  // namespace tarlo::settings
