// The main of the test programs that show windows: the offscreen application first, then every
// test.

#include <gtest/gtest.h>

#include "tests/support/QtTestKit.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    tarlo::test::offscreenApp();
    return RUN_ALL_TESTS();
}
