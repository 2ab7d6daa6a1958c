#include <gtest/gtest.h>

#include "graphs/model/Numeric.h"

namespace tarlo::graphs::numeric {
namespace {

TEST(Numeric, Placeholder2) { EXPECT_TRUE(leastSquaresLine({{0, 0}, {1, 1}})); }

}  // namespace
}  // namespace tarlo::graphs::numeric
