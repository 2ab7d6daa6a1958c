#pragma once
// The application object of each Tarlo program: a QApplication that catches every error escaping an event
// handler or a slot, so that none ends the program silently, and hands it to the crash handler.

#include <functional>
#include <string>

#include <QApplication>

#include "core/CrashReport.h"

namespace tarlo::qt {

using core::CrashDetails;

class TarloApplication : public QApplication {
    Q_OBJECT
public:
    TarloApplication(int &argc, char **argv);
    ~TarloApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Told of every error an event handler or slot lets escape; the program goes on afterwards.
    void setCrashHandler(std::function<void(const CrashDetails &)> handler) { handler_ = std::move(handler); }
    // Writes a log only: used when the program cannot go on (an error nothing caught).
    void setCrashLogger(std::function<void(const CrashDetails &)> logger) { logger_ = std::move(logger); }

    static TarloApplication *instance();

private:
    void handle(const CrashDetails &details);
    [[noreturn]] static void terminated();

    std::function<void(const CrashDetails &)> handler_;
    std::function<void(const CrashDetails &)> logger_;
    bool handling_ = false;
};

// Dates dd/MM/yyyy and numbers with a decimal point, whatever the desktop's locale; the
// desktop's character set stays.
void applyProcessFormats();

// A readable exception type name ("std::runtime_error").
std::string demangled(const char *typeName);

}  // namespace tarlo::qt
