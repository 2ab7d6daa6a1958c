/*
 * Shows a modal notice and answers with the fixed result of PlaceholderLogin. The plain class
 * holds the words, the dialog only lays them out, and ConfirmIdentity joins the two for the length
 * of one call.
 */
#include "shell/app/PlaceholderLogin.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tarlo::shell {

std::string PlaceholderLogin::text() const
{
    return "Logging in to TARLO is not available in this version.\n\n"
           "TARLO has started: it has checked its data folder and settings and loaded its lists. "
           "The login and the main window will come in a later version.\n\n"
           "Click Close to end TARLO.";
}

QtPlaceholderLoginDialog::QtPlaceholderLoginDialog(const PlaceholderLogin &login, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmLogin"));
    setWindowTitle(QString::fromStdString(login.caption()));
    setModal(true);

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    text_ = new QLabel(QString::fromStdString(login.text()), this);
    text_->setObjectName(QStringLiteral("lblNotAvailable"));
    text_->setWordWrap(true);
    text_->setMinimumWidth(340);

    auto *buttons = new QDialogButtonBox(this);
    close_ = buttons->addButton(QDialogButtonBox::Close);
    close_->setDefault(true);
    // Close has the reject role in Qt, so a click arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Ties the window to the layout's size hint, so the user cannot resize it; the label's minimum
    // width keeps the wrapped text from becoming a narrow column.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool ConfirmIdentity(std::string_view mode, QWidget *parent)
{
    const PlaceholderLogin login(mode);
    QtPlaceholderLoginDialog dialog(login, parent);
    // The dialog's own result is dropped, so the answer is the same however the window is closed.
    dialog.exec();
    return login.result();
}

} // namespace tarlo::shell
