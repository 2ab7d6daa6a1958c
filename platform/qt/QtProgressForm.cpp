/*
 * Paints a progress state into two labels and a bar, and keeps the user out of the program's other
 * windows meanwhile. Opening and refreshing both go through apply, which sets each widget anew
 * from the state it is given. Opening also disables the other visible windows and puts up the wait
 * cursor; closing undoes what was noted in disabled_ and overrideCursor_, and the destructor does
 * the same for a form still open.
 */
#include "platform/qt/QtProgressForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace tarlo::qt {

QtProgressForm::QtProgressForm()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      heading_(new QLabel(this)), status_(new QLabel(this)), bar_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("fmProgress"));
    heading_->setObjectName(QStringLiteral("Label1"));
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setWordWrap(true);
    heading_->setTextFormat(Qt::PlainText);
    status_->setObjectName(QStringLiteral("Label2"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setTextFormat(Qt::PlainText);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    apply({});
}

QtProgressForm::~QtProgressForm() {
    if (open_) progressClose();
}

void QtProgressForm::apply(const ui::ProgressFormState &state) {
    const ui::ProgressLayout layout = ui::progressLayout(state.hasHeading);
    setWindowTitle(QString::fromStdString(state.caption));
    heading_->setText(QString::fromStdString(state.heading));
    heading_->setVisible(layout.headingVisible);
    heading_->setGeometry(0, 0, ui::kProgressClientWidth, 50);
    status_->setText(QString::fromStdString(state.status));
    status_->setGeometry(0, layout.statusTop, ui::kProgressClientWidth, 20);
    bar_->setGeometry(21, layout.barTop, 380, 13);
    bar_->setVisible(state.barVisible);
    bar_->setValue(state.position);
    setFixedSize(ui::kProgressClientWidth, layout.clientHeight);
}

void QtProgressForm::progressOpen(const ui::ProgressFormState &state) {
    apply(state);
    disabled_.clear();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Windows already disabled are passed over, so closing the form does not enable a window
        // that something else had disabled.
        if (w != this && w->isWindow() && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            disabled_.emplace_back(w);
        }
    }
    // Qt stacks override cursors; the flag keeps a second open from pushing one that the single
    // restore would leave behind.
    if (!overrideCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        overrideCursor_ = true;
    }
    // apply has already fixed the size, so rect() gives the final centre.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    open_ = true;
    show();
    raise();
    // Paints at once, because the running operation may not return to the event loop for a while.
    repaint();
}

void QtProgressForm::progressRefresh(const ui::ProgressFormState &state) {
    apply(state);
    repaint();
}

void QtProgressForm::progressClose() {
    // A window destroyed while the form was open has become a null QPointer and is skipped.
    for (const QPointer<QWidget> &w : disabled_)
        if (w) w->setEnabled(true);
    disabled_.clear();
    if (overrideCursor_) {
        QApplication::restoreOverrideCursor();
        overrideCursor_ = false;
    }
    open_ = false;
    hide();
    setWindowTitle({});
}

void QtProgressForm::closeEvent(QCloseEvent *event) {
    // Only HideProgress closes the form; the operation it reports is still running.
    if (open_)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

}  // namespace tarlo::qt
