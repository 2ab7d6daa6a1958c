// GoogleTest main for the widget tests: a QApplication, offscreen unless a platform is named.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/QtTestKit.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    tarlo::test::offscreenApp();
    QApplication::setStyle(QStringLiteral("Fusion"));
    return RUN_ALL_TESTS();
}
