// GoogleTest main for the program block's tests: the application object is Tarlo's own, so that
// its crash handling is what the tests see. Without a display they run offscreen.
#include <gtest/gtest.h>

#include "platform/qt/TarloApplication.h"

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    tarlo::qt::TarloApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
