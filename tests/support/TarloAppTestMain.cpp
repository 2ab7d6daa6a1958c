// The main of the test programs whose tests need the program's own application object, so that
// its crash handling is what they see; offscreen unless QT_QPA_PLATFORM names another platform.
#include <gtest/gtest.h>

#include "platform/qt/TarloApplication.h"

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    tarlo::qt::TarloApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
