// Runs the real login, first-use and main windows on demo trees and saves what a person sees:
//   tarlo_screen_tour <folder for the PNG files>
// A robot answers each modal window as a person would (Yes to creating the System manager,
// typing the names and passwords), saving a picture of each before it acts.
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/AppContext.h"
#include "platform/qt/QtMessageDialog.h"
#include "platform/qt/QtUserInterface.h"
#include "shell/app/ProgramActions.h"
#include "shell/login/LoginContext.h"
#include "shell/login/QtLoginHost.h"
#include "shell/mainform/TfmTarloMainForm.h"
#include "shell/startup/MainFormStartup.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace fs = std::filesystem;
using namespace tarlo;

namespace {

// Set once in main, as an absolute path, before the first tour. The pictures and the demo trees
// both go below it.
QString outDir;
// Runs on through all tours, so the file names sort in the order the pictures were taken.
int shot = 0;

void press(QPushButton *b) { b->click(); }

// A window's picture with its title above it, as the window manager would draw it.
void save(QWidget &w, const QString &name) {
    // The number is padded to two digits: the third picture, named school-login, becomes
    // 03-school-login.png. The counter goes up here and nowhere else.
    const QString path =
        QDir(outDir).filePath(QStringLiteral("%1-%2.png").arg(++shot, 2, 10, QLatin1Char('0')).arg(name));
    const QPixmap body = w.grab();
    // A window without a title, such as a popup menu, is saved as it is, without the strip.
    if (!w.isWindow() || w.windowTitle().isEmpty()) {
        body.save(path);
    } else {
        // Adds a strip of 24 pixels for the title, so a body of 400 by 300 gives a picture of 400
        // by 324, with the body drawn from row 24 down.
        QPixmap framed(body.width(), body.height() + 24);
        framed.fill(QColor(60, 70, 90));
        QPainter p(&framed);
        p.setPen(Qt::white);
        p.drawText(QRect(8, 0, body.width() - 16, 24), Qt::AlignVCenter | Qt::AlignLeft, w.windowTitle());
        p.drawPixmap(0, 24, body);
        // The painter has to let go of the pixmap before the pixmap is saved.
        p.end();
        framed.save(path);
    }
    std::cout << path.toStdString() << std::endl;
}

// Looks every 250 ms for the active modal window, recognises it by its type or object name, fills
// it in and presses its button. The names and passwords it learns in one window are carried in its
// fields to the next.
struct Robot {
    QString prefix;
    QString user, password;
    // Read from the temporary password window and typed at the next login in place of password,
    // then cleared.
    QString oncePassword;
    QString ownPassword = QStringLiteral("Secret1");
    QString lastSeen;
    QPointer<QWidget> lastActed;  // a later window may reuse a closed one's address

    // Once this is false, a step that is already pending returns at its first line and arms no
    // other, which ends the chain.
    bool running = true;

    // Each step arms the next before it acts, so a window that its click opens (and runs modally
    // inside this step) still meets the robot.
    void step() {
        if (!running) return;
        QTimer::singleShot(250, [this] { step(); });
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        const QString name = w->objectName();
        // Each window is answered once. One that stays open after its button was pressed is left
        // alone on later steps.
        if (w == lastActed.data()) return;
        lastActed = w;
        if (name != lastSeen) {
            std::cerr << "modal: " << name.toStdString() << " " << w->metaObject()->className() << "\n";
            lastSeen = name;
        }
        if (auto *box = qobject_cast<qt::QtMessageDialog *>(w)) {
            save(*box, prefix + "-message");
            // Prefers Yes, so questions are agreed to, and falls back to OK for plain notices. A
            // box with neither is only photographed.
            QPushButton *b = box->button(ui::Button::Yes);
            if (!b) b = box->button(ui::Button::Ok);
            if (b) press(b);
        } else if (name == "fmLogin") {
            save(*w, prefix + "-login");
            w->findChild<QLineEdit *>(QStringLiteral("edUserName"))->setText(user);
            w->findChild<QLineEdit *>(QStringLiteral("edPassword"))
                ->setText(oncePassword.isEmpty() ? password : oncePassword);
            // Cleared before the press, because the click may run further windows inside this
            // step, and a later login among them has to use the lasting password.
            oncePassword.clear();
            press(w->findChild<QPushButton *>(QStringLiteral("bbOK")));
        } else if (name == "fmUserDlg") {
            auto *newPw = w->findChild<QLineEdit *>(QStringLiteral("edNewPassword"));
            // The same dialog serves two purposes. A visible box for a new password means a change
            // of password; otherwise it is the form for the first account.
            if (newPw->isVisible()) {
                newPw->setText(ownPassword);
                // Later logins and confirmations in this tour have to type the new password, so
                // the robot takes it over at once.
                password = ownPassword;
                w->findChild<QLineEdit *>(QStringLiteral("edConfirmPassword"))->setText(ownPassword);
                save(*w, prefix + "-change-password");
            } else {
                w->findChild<QLineEdit *>(QStringLiteral("edUserName"))->setText(QStringLiteral("BOSS"));
                w->findChild<QLineEdit *>(QStringLiteral("edSurname"))->setText(QStringLiteral("Okafor"));
                w->findChild<QLineEdit *>(QStringLiteral("edForename"))->setText(QStringLiteral("Ngozi"));
                w->findChild<QLineEdit *>(QStringLiteral("edEmail"))->setText(QStringLiteral("n.okafor@example.org"));
                save(*w, prefix + "-first-use");
                // The account just typed in is the one to log in with from now on; the tour
                // without users started with an empty name.
                user = QStringLiteral("BOSS");
            }
            press(w->findChild<QPushButton *>(QStringLiteral("bbOK")));
        } else if (name == "TfmUserList") {
            save(*w, prefix + "-user-list");
            for (QPushButton *b : w->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Close")) press(b);
        } else if (name == "TfmNewsletterSubscriptionDialog") {
            save(*w, prefix + "-newsletter");
            const auto radios = w->findChildren<QRadioButton *>();
            if (radios.size() > 2) radios.at(2)->setChecked(true);  // remind me next time
            for (QPushButton *b : w->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Continue")) press(b);
        } else if (name == "TfmWelcome") {
            save(*w, prefix + "-welcome");
            if (auto *box = w->findChild<QCheckBox *>(QStringLiteral("chkConfirm"))) box->setChecked(true);
            for (QPushButton *b : w->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("&OK")) press(b);
        } else if (name == "TfmTemporaryPasswordDialog") {
            const auto labels = w->findChildren<QLabel *>();
            // The password is known only from the screen: it is the bold label that does not show
            // the user name BOSS, the name typed in the first account form.
            for (QLabel *l : labels)
                if (l->styleSheet().contains(QStringLiteral("bold")) && l->text() != QStringLiteral("BOSS"))
                    oncePassword = l->text();
            w->findChild<QCheckBox *>()->setChecked(true);
            save(*w, prefix + "-use-once");
            for (QPushButton *b : w->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("OK")) press(b);
        }
    }
};

// One installation from start-up to its main window.
int tour(const QString &prefix, mkdemo::InstallType type, bool users, int pupils, const QString &user,
         bool emptyPupils = false) {
    const fs::path root = fs::path(outDir.toStdString()) / ("tree-" + prefix.toStdString());
    // Clears what an earlier run left, so each tour starts from a newly written tree.
    fs::remove_all(root);
    mkdemo::DemoOptions o;
    o.outDir = (root / "tree").string();
    o.type = type;
    o.users = users;
    o.pupils = pupils;
    mkdemo::writeDemoTree(o);
    fs::create_directories(root / "app");
    std::ofstream((root / "app/TARLO.INI").string()) << "[TARLO]\r\nData Directory=" << o.outDir << "\r\n";
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);

    core::AppContext ctx((root / "app").string());
    qt::QtUserInterface ui;
    shell::StartupOptions so;
    so.runningVersion = "2.6.0.0";
    so.privateFolders = {(root / "run").string(), (root / "cache").string()};
    so.lockWait.recheckIntervalMs = 1;
    so.computer = [] { return shell::ComputerIdentity{"0123456789abcdef0123456789abcdef", "ROOM-12"}; };
    shell::MainFormStartup startup(ctx, ui, so);
    Robot robot{prefix, user, QStringLiteral("tarlodemo")};
    // Started before FormCreate, since the start-up may already open modal windows. The timers
    // fire inside the event loops those windows run.
    robot.step();
    if (!startup.FormCreate()) {
        std::cerr << prefix.toStdString() << ": start-up refused\n";
        return 1;
    }
    if (emptyPupils) {
        // A new school before its first import: no pupil at all.
        core::TableComponent &pupils = ctx.dmPupilData.taPupils;
        const std::string path = pupils.filePath();
        fs::remove(path);
        // Replaces the last four characters, the dot and a three-letter extension, with .nsx. The
        // old index goes with the old table, so the new empty table does not meet entries for
        // pupils that are gone.
        fs::remove(path.substr(0, path.size() - 4) + ".nsx");
        pupils.createTable();
    }
    shell::LoginSession session;
    shell::QtLoginHost host;
    bool loggedIn = shell::ConfirmIdentity(shell::loginParts(ctx), ui, session, host, shell::kSystemLogin);
    if (!loggedIn && !users)  // the first use ends with the login of the new System manager
        loggedIn = shell::ConfirmIdentity(shell::loginParts(ctx), ui, session, host, shell::kSystemLogin);
    if (!loggedIn) {
        std::cerr << prefix.toStdString() << ": nobody logged in\n";
        return 1;
    }
    // The actions are needed to build the window, yet they need the window too. The lambda reads
    // this variable by reference at each call, so it returns null until the address is filled in
    // below.
    QWidget *mainWindow = nullptr;
    const auto actions = shell::makeProgramActions(ctx, ui, session, host, [&mainWindow] { return mainWindow; });
    shell::TfmTarloMainForm main(ctx, ui, *actions, "2.6.0.0");
    mainWindow = &main;
    ui.setDialogParent(&main);
    main.show();
    // Armed now but run by the loop below, when the window has had 1.5 seconds to lay itself out
    // and paint.
    QTimer::singleShot(1500, [&] {
        save(main, prefix + "-main");
        if (QMenu *file = main.menu("Data1")) {
            // popup() returns at once, so the events are processed before the menu is saved;
            // otherwise it might not be laid out yet.
            file->popup(main.mapToGlobal(QPoint(40, 20)));
            QApplication::processEvents();
            save(*file, prefix + "-data-menu");
            file->hide();
        }
        if (QAction *users = main.action("acUsers"); users && users->isVisible())
            users->trigger();  // confirms the identity, then the account list
        // Comes after the trigger, which returns only when the robot has answered the windows it
        // opened. Stopped sooner, the robot would leave them waiting.
        robot.running = false;
        main.close();
    });
    // The window lives on the stack, so Qt must not delete it when it closes.
    main.setAttribute(Qt::WA_DeleteOnClose, false);
    QEventLoop loop;
    // The loop ends by time and not by the closing of the window: 4 seconds, of which 2.5 remain
    // after the pictures begin.
    QTimer::singleShot(4000, &loop, &QEventLoop::quit);
    loop.exec();
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    outDir = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens")).absolutePath();
    QDir().mkpath(outDir);
    int rc = 0;
    // The results are joined with |=, so a tour that fails does not keep the others from running,
    // yet the program still returns 1. This first tour has no users and no name: the robot creates
    // the System manager on the way.
    rc |= tour(QStringLiteral("school-new"), mkdemo::InstallType::School, false, 0, QString(), true);
    rc |= tour(QStringLiteral("school"), mkdemo::InstallType::School, true, 40, QStringLiteral("ADMIN"));
    rc |= tour(QStringLiteral("la"), mkdemo::InstallType::La, true, 0, QStringLiteral("MANAGER"));
    return rc;
}
