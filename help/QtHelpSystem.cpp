#include "help/QtHelpSystem.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

#include "core/desktop/DesktopOpener.h"
#include "core/ui/UserInterface.h"
#include "help/HelpRequests.h"
#include "help/TfmHelpViewer.h"

namespace tarlo::help {

namespace {

int contextOf(const QObject *o) { return o ? o->property("helpContext").toInt() : 0; }

bool isF1(QEvent *event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    return key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier;
}

}  // namespace

QtHelpSystem::QtHelpSystem(ui::UserInterface &ui, std::function<std::string()> workFolder,
                           std::function<std::string()> helpFile, std::string programFolder)
    : ui_(ui), workFolder_(std::move(workFolder)), helpFile_(std::move(helpFile)),
      programFolder_(std::move(programFolder)) {}

QtHelpSystem::~QtHelpSystem() {
    if (qApp) qApp->removeEventFilter(this);
}

void QtHelpSystem::installF1() { qApp->installEventFilter(this); }

TfmHelpViewer *QtHelpSystem::ready() {
    const auto file = resolveHelpFile({}, helpFile_ ? helpFile_() : std::string());
    if (!file) return nullptr;
    if (!viewer_) {
        const std::string folder = workFolder_ ? workFolder_() : std::string();
        if (folder.empty()) return nullptr;
        viewer_ = std::make_unique<TfmHelpViewer>(QString::fromStdString(folder));
    }
    if (viewer_->helpFile() != QString::fromStdString(*file) && !viewer_->setHelpFile(QString::fromStdString(*file)))
        return nullptr;
    // Over a modal dialog the help window must be modal too, or the dialog would block it.
    const QWidget *modal = QApplication::activeModalWidget();
    const Qt::WindowModality modality = modal && modal != viewer_.get() ? Qt::ApplicationModal : Qt::NonModal;
    if (viewer_->windowModality() != modality) {
        viewer_->hide();
        viewer_->setWindowModality(modality);
    }
    return viewer_.get();
}

bool QtHelpSystem::readyOrTell() {
    if (ready()) return true;
    ui_.inform(ui::MessageKind::Error, core::missingFileText(kHelpFileName, programFolder_ + "/"));
    return false;
}

void QtHelpSystem::DisplayHelpByContext(int context) {
    if (auto *v = ready()) v->DisplayHelpByContext(context);
}

void QtHelpSystem::ShowTableOfContents() {
    if (readyOrTell()) viewer_->ShowTableOfContents();
}

void QtHelpSystem::ShowSearch() {
    if (readyOrTell()) viewer_->showSearch();
}

void QtHelpSystem::ShowHelp(const std::string &keyword) {
    if (readyOrTell()) viewer_->ShowHelp(QString::fromStdString(keyword));
}

int QtHelpSystem::contextAtFocus() {
    int menuItem = 0;
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        menuItem = contextOf(menu->activeAction());
        if (menuItem == 0) menuItem = contextOf(menu->menuAction());
    }
    std::vector<int> chain;
    for (const QWidget *w = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(); w;
         w = w->parentWidget()) {
        chain.push_back(contextOf(w));
        if (w->isWindow()) break;
    }
    return contextForF1(menuItem, chain);
}

bool QtHelpSystem::eventFilter(QObject *watched, QEvent *event) {
    if (!isF1(event)) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken here, so that no F1 shortcut of a window answers before the help does.
        event->accept();
        return true;
    }
    // Several objects see the same key press (the window, then the focused control).
    if (watched != QApplication::activePopupWidget() && watched != QApplication::focusWidget() &&
        !(QApplication::focusWidget() == nullptr && watched == QApplication::activeWindow()))
        return false;
    DisplayHelpByContext(contextAtFocus());
    return true;
}

}  // namespace tarlo::help
