// Random and mutated input: compiling and evaluating may refuse with DbfError, nothing else.

#include <random>

#include <gtest/gtest.h>

#include "ExpressionFuzz.h"

namespace tarlo::dbf::test {
namespace {

TEST(Fuzz, RandomBytesTokensAndMutationsOnlyEverGiveDbfError) {
    std::mt19937 rng(1102);
    FuzzTarget target;
    int compiled = 0;
    for (int n = 0; n < 10000; ++n) {
        std::string input;
        switch (n % 4) {
        case 0: input = randomBytes(rng); break;
        case 1: input = randomTokens(rng); break;
        case 2: input = randomExpression(rng, static_cast<ValueType>(rng() % 4)); break;
        default: input = mutate(rng); break;
        }
        SCOPED_TRACE(input);
        compiled += target.run(input) ? 1 : 0;
        if (::testing::Test::HasFailure()) break;
    }
    // The generators must reach evaluation, not only the parser's errors.
    EXPECT_GT(compiled, 2500);
}

}  // namespace
}  // namespace tarlo::dbf::test
