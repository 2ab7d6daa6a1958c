#include "platform/qt/TarloApplication.h"

#include <cxxabi.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include <QEvent>
#include <QLocale>
#include <QMetaEnum>

#include "core/components/ReadOnlyLook.h"
#include "core/components/WheelGuard.h"

namespace tarlo::qt {

namespace {

std::string describe(QObject *receiver, QEvent *event) {
    std::string where = "event ";
    const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    const char *name = event ? types.valueToKey(event->type()) : nullptr;
    where += name ? name : (event ? std::to_string(static_cast<int>(event->type())) : std::string("(none)"));
    if (receiver) {
        where += std::string(" to ") + receiver->metaObject()->className();
        if (!receiver->objectName().isEmpty()) where += " '" + receiver->objectName().toStdString() + "'";
    }
    return where;
}

CrashDetails detailsOfCurrent(std::string where) {
    CrashDetails d;
    d.where = std::move(where);
    try {
        throw;
    } catch (const std::exception &e) {
        d.what = e.what();
        d.type = demangled(typeid(e).name());
    } catch (...) {
        d.what = "An unknown error";
        if (const std::type_info *t = abi::__cxa_current_exception_type()) d.type = demangled(t->name());
    }
    return d;
}

}  // namespace

std::string demangled(const char *typeName) {
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> out(abi::__cxa_demangle(typeName, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(typeName);
}

TarloApplication::TarloApplication(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tarlo"));
    // No display name: Qt would append it to every window's caption, and the main window's caption
    // must read exactly "TARLO <year> - <school>" (see qt::applicationTitle for the program's title).
    setApplicationDisplayName(QString());
    std::set_terminate(&TarloApplication::terminated);
    // A wheel turned over a box the user is not working in scrolls the page, never the box.
    components::installWheelGuard(*this);
    // A box the user cannot type into looks it, empty or not.
    components::installReadOnlyLook(*this);
}

TarloApplication::~TarloApplication() = default;

TarloApplication *TarloApplication::instance() {
    return qobject_cast<TarloApplication *>(QCoreApplication::instance());
}

bool TarloApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handle(detailsOfCurrent(describe(receiver, event)));
    }
    return false;
}

void TarloApplication::handle(const CrashDetails &details) {
    // An error while the last one is being shown is only logged: the message box runs its own
    // event loop, and a handler that fails again must not stack boxes without end.
    if (handling_ || !handler_) {
        if (logger_) logger_(details);
        std::fprintf(stderr, "TARLO: %s (%s)\n", details.what.c_str(), details.where.c_str());
        return;
    }
    handling_ = true;
    try {
        handler_(details);
    } catch (...) {
        std::fprintf(stderr, "TARLO: %s (%s)\n", details.what.c_str(), details.where.c_str());
    }
    handling_ = false;
}

void TarloApplication::terminated() {
    CrashDetails d;
    d.where = "outside any event (the program cannot go on)";
    if (std::current_exception())
        d = detailsOfCurrent(d.where);
    else
        d.what = "The program was ended by std::terminate";
    if (TarloApplication *app = instance(); app && app->logger_) {
        try {
            app->logger_(d);
        } catch (...) {}
    }
    std::fprintf(stderr, "TARLO: %s (%s)\n", d.what.c_str(), d.where.c_str());
    std::abort();
}

void applyProcessFormats() {
    std::setlocale(LC_ALL, "");
    // Numbers are written and read with a point in tables, expressions and files.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

}  // namespace tarlo::qt
