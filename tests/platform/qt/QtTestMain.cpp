// GoogleTest main for tests that need a QApplication. Without a display they run offscreen.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/QtTestKit.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    tarlo::test::offscreenApp();
    QApplication::setApplicationDisplayName(QStringLiteral("TARLO"));
    return RUN_ALL_TESTS();
}
