/*
 * Builds the update window and turns its button clicks into calls on UpdateCheck, whose
 * UpdateOutcome decides what becomes of the window. The check gets two callbacks that reach back
 * into the Qt side: one shows the confirmation window, the other hides this dialog. The check and
 * manual buttons both end in after(). The proxy button changes the same fetcher the check uses, so
 * values accepted there are in place for the next attempt.
 */
#include "update/TfmUpdate.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "update/TfmConfirmManualUpdate.h"
#include "update/TfmProxyInformationDialog.h"

namespace tarlo::update {

namespace {
QString q(const std::string &s) { return QString::fromStdString(s); }
}  // namespace

// ui, opener, fetcher and localSettings are kept as references, here or inside the check, so they
// must outlive the dialog.
TfmUpdate::TfmUpdate(ui::UserInterface &ui, core::DesktopOpener &opener, QtUpdateFetcher &fetcher,
                     core::TableComponent &localSettings, std::function<dbf::Date()> today, UpdateSettings settings,
                     std::string systemYear, std::function<void()> terminate, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), ui_(ui), fetcher_(fetcher),
      terminate_(std::move(terminate)) {
    setObjectName(QStringLiteral("TfmUpdate"));
    setWindowTitle(tr("Check for updates..."));
    setProperty("helpContext", kUpdateHelpContext);
    // Copied now because settings is moved into the check just below, while the version label
    // further down still needs the text.
    const std::string version = settings.version;
    check_ = std::make_unique<UpdateCheck>(
        UpdateCheck::Services{ui, opener, fetcher, localSettings, std::move(today),
                              [](const std::string &text) { return TfmConfirmManualUpdate::ask(q(text)); },
                              [this] { hide(); }},
        std::move(settings));

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    auto *progressGroup = new QGroupBox(tr("Update progress"), this);
    progress_ = new QProgressBar(progressGroup);
    progress_->setValue(0);
    (new QVBoxLayout(progressGroup))->addWidget(progress_);

    auto *versionGroup = new QGroupBox(tr(" Current Version "), this);
    auto *grid = new QGridLayout(versionGroup);
    auto *icon = new QLabel(versionGroup);
    icon->setPixmap(QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)
                                                        : QApplication::windowIcon().pixmap(32, 32));
    grid->addWidget(icon, 0, 0, 2, 1);
    auto *name = new QLabel(q("TARLO " + systemYear), versionGroup);
    name->setObjectName(QStringLiteral("lblProgramName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    grid->addWidget(name, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Current version:"), versionGroup), 1, 1);
    auto *versionText = new QLabel(q(version), versionGroup);
    versionText->setObjectName(QStringLiteral("lblVersion"));
    grid->addWidget(versionText, 1, 2);
    grid->setColumnStretch(2, 1);

    btUpdate_ = new QPushButton(tr("Check for updates"), this);
    btUpdate_->setObjectName(QStringLiteral("btUpdate"));
    btUpdate_->setDefault(true);
    auto *btProxy = new QPushButton(tr("Set proxy information"), this);
    btProxy->setObjectName(QStringLiteral("btProxy"));
    auto *btManual = new QPushButton(tr("Launch web browser for manual download of updates"), this);
    btManual->setObjectName(QStringLiteral("btManualUpdate"));

    auto *column = new QVBoxLayout(this);
    column->addWidget(versionGroup);
    column->addWidget(progressGroup);
    column->addWidget(lblStatus_);
    auto *row = new QHBoxLayout;
    row->addWidget(btUpdate_);
    row->addWidget(btProxy);
    column->addLayout(row);
    column->addWidget(btManual);

    connect(btUpdate_, &QPushButton::clicked, this, [this] {
        lblStatus_->setText(tr("Checking version information"));
        // A range of 0 to 0 turns the bar into a busy indicator, as the length of a check is not
        // known. processEvents() gets the new text and bar painted before checkForUpdates()
        // occupies this thread.
        progress_->setRange(0, 0);
        QApplication::processEvents();
        const UpdateOutcome outcome = check_->checkForUpdates();
        progress_->setRange(0, 100);
        // The status can be empty here, after a failed connection or an unreadable manifest, and
        // then blanks the label.
        lblStatus_->setText(q(check_->status()));
        after(outcome);
    });
    connect(btProxy, &QPushButton::clicked, this, [this] { btProxyClick(); });
    connect(btManual, &QPushButton::clicked, this, [this] { after(check_->manualUpdate()); });
    btUpdate_->setFocus();
}

TfmUpdate::~TfmUpdate() = default;

// Applies the outcome of a button. Close and Terminate both end the dialog as Accepted, so the
// result of exec() does not tell them apart; only the call of terminate_ does.
void TfmUpdate::after(UpdateOutcome outcome) {
    if (outcome == UpdateOutcome::Stay) {
        if (isHidden()) show();
        return;
    }
    done(QDialog::Accepted);
    // Comes after done(), so the dialog has already been told to close when the program is asked
    // to end. An empty terminate_ leaves it at closing.
    if (outcome == UpdateOutcome::Terminate && terminate_) terminate_();
}

void TfmUpdate::btProxyClick() {
    if (!check_->confirmProxyWanted()) return;
    // The result of exec() is not needed: on OK the proxy dialog itself stores the values in
    // fetcher_, and on Cancel the fetcher is unchanged.
    TfmProxyInformationDialog dialog(fetcher_, ui_, this);
    dialog.exec();
}

}  // namespace tarlo::update
