/*
 * Puts the choices of an AnonEmailDlg on screen as radio buttons with explanations. The selection
 * lives in that object: a toggled button passes its option there, and the OK button's state is
 * read back from it. The dialog keeps only a reference, so the logic object must outlive it. Which
 * options are visible is read once, in the constructor.
 */
#include "export/common/TfmExportAnonEmailDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/QtDialogParts.h"
#include "platform/qt/QtText.h"
#include "platform/qt/RadioKeys.h"

namespace tarlo::exports {

TfmExportAnonEmailDlg::TfmExportAnonEmailDlg(AnonEmailDlg &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmExportAnonEmailDlg"));
    setWindowTitle(qt::toQString(logic.caption()));
    setProperty("helpContext", 4170);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto label = [this](const std::string &text, const char *name) {
        // The texts break their lines with carriage returns, as the messages do.
        auto *l = new QLabel(qt::toQString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setFixedWidth(520);
        return l;
    };
    layout->addWidget(label(logic.intro(), "lblIntro"));
    // Both arrays are indexed by the option's number, so their order must follow
    // AnonEmailDlg::Option.
    static const char *const radios[] = {"", "rbDefault", "rbAnother", "rbNoEMail", "rbCancel"};
    static const char *const labels[] = {"", "lblDefault", "lblAnother", "lblNoEmail", "lblCancel"};
    for (int o = AnonEmailDlg::Default; o <= AnonEmailDlg::Cancel; ++o) {
        const auto option = static_cast<AnonEmailDlg::Option>(o);
        // With nothing to choose the explanation stands alone, without its radio button.
        const bool alone = option == AnonEmailDlg::Another && logic.visible(option) == false &&
                           logic.okEnabled();
        if (!logic.visible(option) && !alone) continue;
        layout->addSpacing(11);
        if (!alone) {
            auto *radio = new QRadioButton(qt::toQString(logic.caption(option)), this);
            radio->setObjectName(QString::fromLatin1(radios[o]));
            options_[o] = radio;
            layout->addWidget(radio);
            // Choosing another option fires this twice, for the button going off and the one
            // coming on; only the latter selects. ok_ is still null while this loop runs, so no
            // button may be checked before the OK button is made.
            connect(radio, &QRadioButton::toggled, this, [this, option](bool on) {
                if (on) logic_.select(option);
                ok_->setEnabled(logic_.okEnabled());
            });
        }
        QLabel *text = label(logic.explanation(option), labels[o]);
        text->setContentsMargins(alone ? 0 : 20, 0, 0, 0);
        layout->addWidget(text);
    }
    const qt::OkCancel buttons = qt::okCancelButtons(this);
    ok_ = buttons.ok;
    ok_->setObjectName(QStringLiteral("btOK"));
    buttons.cancel->setObjectName(QStringLiteral("btCancel"));
    ok_->setEnabled(logic.okEnabled());
    layout->addSpacing(20);
    layout->addLayout(buttons.row);
    // accept() is virtual, so this reaches the override below and not the base class's plain
    // close.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The keyboard starts on the first option: Space picks it, the arrow keys move the choice.
    QList<QRadioButton *> group;
    for (QRadioButton *radio : options_)
        if (radio) group.push_back(radio);
    qt::arrowKeysChoose(group);
    if (!group.isEmpty()) group.front()->setFocus();
}

// Null for an option that was given no radio button.
QRadioButton *TfmExportAnonEmailDlg::option(AnonEmailDlg::Option o) const { return options_[o]; }

void TfmExportAnonEmailDlg::accept() {
    // ok() is called whatever is selected, before the Cancel option is looked at.
    const bool ok = logic_.ok();
    // The Cancel option confirmed with OK ends the dialog as rejected, just as the Cancel button
    // would. For the other options a false from ok() keeps the dialog open.
    if (logic_.selected() == AnonEmailDlg::Cancel) {
        reject();
        return;
    }
    if (ok) QDialog::accept();
}

}  // namespace tarlo::exports
