#include "help/QtHelpSystem.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <QWindow>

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
    // The help stays a normal window beside the program, so that the window asked about can be used
    // while its help is open. Over a modal dialog it becomes that dialog's own (transient) window,
    // which the dialog does not block.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == viewer_.get()) modal = nullptr;
    viewer_->winId();  // the window handle, made now so that its owner can be set before it shows
    QWindow *owner = modal ? modal->window()->windowHandle() : nullptr;
    if (QWindow *window = viewer_->windowHandle(); window && window->transientParent() != owner)
        window->setTransientParent(owner);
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
        // A window without a topic of its own (a preview, a progress window) takes the topic of
        // the window that opened it.
        if (w->isWindow() && contextOf(w) > 0) break;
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
