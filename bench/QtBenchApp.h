#pragma once
// The benchmark program's one offscreen Qt application, made by the first benchmark that draws.

#include <QApplication>

namespace tarlo::bench {

inline void ensureQtApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarlo_bench";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

}  // namespace tarlo::bench
