/*
 * Shows the pages of an AnonEmailWizard in one window whose widgets are made once and refilled.
 * The current page is kept in the logic object: Back and Next move it there, and sync() then
 * copies its texts and button states into the widgets. When next() returns true the dialog is
 * accepted instead. The logic and the user interface are held by reference and must outlive the
 * window.
 */
#include "export/common/TfmExportAnonEmailWizard.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "backup/FolderFileList.h"
#include "platform/qt/QtText.h"

namespace tarlo::exports {

// With CustomizeWindowHint just the hints listed here apply, and no close button is among them.
// The window stays on top so that the archive can be dragged from it into another program.
TfmExportAnonEmailWizard::TfmExportAnonEmailWizard(AnonEmailWizard &logic, ui::UserInterface &ui,
                                                   std::function<void()> help, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      logic_(logic), ui_(ui) {
    setObjectName(QStringLiteral("TfmExportAnonEmailWizard"));
    setWindowTitle(QStringLiteral("TARLO anonymised export email wizard"));
    setProperty("helpContext", 4890);
    auto *layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("lblHeading"));
    heading_->setWordWrap(true);
    QFont big = heading_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    heading_->setFont(big);
    layout->addWidget(heading_);
    for (int n = 0; n < 7; ++n) {
        lines_[n] = new QLabel(this);
        lines_[n]->setObjectName(QStringLiteral("lblLine%1").arg(n + 1));
        lines_[n]->setWordWrap(true);
        // Lets the user select a line's text with the mouse and copy it.
        lines_[n]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(lines_[n]);
        // Adding the list at this point of the loop places it between the second and third lines.
        if (n == 1) {
            // The archive, to be dragged into the e-mail as a file.
            list_ = new QListView(this);
            list_->setObjectName(QStringLiteral("JamShellList1"));
            files_ = new backup::FolderFileList(this);
            list_->setModel(files_);
            const QFileInfo archive(qt::toQString(logic.archive()));
            // The list is given the archive's folder and its one file name, and the index that
            // comes back becomes the root of the view.
            list_->setRootIndex(files_->list(archive.absolutePath(), {archive.fileName()}));
            list_->setDragEnabled(true);
            list_->setDragDropMode(QAbstractItemView::DragOnly);
            // Without edit triggers no click or key in the view can start editing the file's name.
            list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
            list_->setFixedHeight(60);
            layout->addWidget(list_);
        }
    }
    check_ = new QCheckBox(this);
    check_->setObjectName(QStringLiteral("chkEmailSent"));
    layout->addWidget(check_);
    layout->addStretch(1);
    auto *bottom = new QHBoxLayout;
    auto *helpLabel = new QLabel(QStringLiteral("<a href=\"help\">Need help? Click here for guidance</a>"), this);
    helpLabel->setObjectName(QStringLiteral("lblHelp"));
    // The help function is moved into the connection, and may be empty: the link then does
    // nothing.
    connect(helpLabel, &QLabel::linkActivated, this, [help = std::move(help)] {
        if (help) help();
    });
    bottom->addWidget(helpLabel);
    bottom->addStretch(1);
    back_ = new QPushButton(QStringLiteral("< Back "), this);
    back_->setObjectName(QStringLiteral("btBack"));
    next_ = new QPushButton(this);
    next_->setObjectName(QStringLiteral("btNext"));
    next_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("btCancel"));
    bottom->addWidget(back_);
    bottom->addWidget(next_);
    bottom->addWidget(cancel_);
    layout->addLayout(bottom);
    setFixedWidth(600);
    setMinimumHeight(360);

    // Only the Next button is refreshed. A full sync() would clear the box the user has just
    // ticked.
    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        logic_.setChecked(on);
        next_->setEnabled(logic_.nextEnabled());
    });
    connect(back_, &QPushButton::clicked, this, [this] {
        logic_.back();
        sync();
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        if (logic_.next())
            accept();
        else
            sync();
    });
    connect(cancel_, &QPushButton::clicked, this, &TfmExportAnonEmailWizard::reject);
    // Fills the first page before adjustSize() below, so that the window is measured with its real
    // texts.
    sync();
    // At the bottom of the screen's work area, centred, out of the mail program's way.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        const QRect area = screen->availableGeometry();
        // On a work area of 1920 by 1040 at 0,0, a window of 600 by 360 goes to x = (1920 - 600) /
        // 2 = 660 and y = 1040 - 360 - 40 = 640.
        move(area.x() + (area.width() - width()) / 2, area.y() + area.height() - height() - 40);
    }
}

// QDialog calls reject() for the Escape key too, so that key and the Cancel button both ask first.
// If the user declines, the wizard stays on its page.
void TfmExportAnonEmailWizard::reject() {
    if (AnonEmailWizard::confirmCancel(ui_)) QDialog::reject();
}

void TfmExportAnonEmailWizard::sync() {
    heading_->setText(qt::toQString(logic_.heading()));
    for (int n = 0; n < 7; ++n) {
        // Indices 0 to 6 are read on every page, so lines() must hold seven entries, with empty
        // text for those not used.
        const AnonEmailWizard::Line &l = logic_.lines()[static_cast<std::size_t>(n)];
        lines_[n]->setText(qt::toQString(l.text));
        // A hidden label takes no room in the layout, so the lines after it move up.
        lines_[n]->setVisible(!l.text.empty());
        QFont f = lines_[n]->font();
        f.setBold(l.bold);
        lines_[n]->setFont(f);
        lines_[n]->setContentsMargins(l.indented ? 20 : 0, 0, 0, 0);
    }
    list_->setVisible(logic_.fileListVisible());
    // Each refresh starts with the box unticked. Signals are blocked so that clearing it is not
    // passed to logic_.setChecked() as if the user had done it.
    check_->blockSignals(true);
    check_->setChecked(false);
    check_->blockSignals(false);
    check_->setVisible(logic_.checkVisible());
    check_->setText(qt::toQString(logic_.checkCaption()));
    back_->setEnabled(logic_.backEnabled());
    next_->setText(qt::toQString(logic_.nextCaption()));
    next_->setEnabled(logic_.nextEnabled());
}

}  // namespace tarlo::exports
