// GoogleTest main for the Qt side of the analyses: the program's own application object (which
// hands escaped errors to the crash handler), offscreen without a display.
#include <gtest/gtest.h>

#include "platform/qt/TarloApplication.h"

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    tarlo::qt::TarloApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
