// The restore point guard: what it takes, when it puts back, and in which order it lets go of
// the live tables and picks them up again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/maintenance/RestorePoint.h"

namespace tarlo::core {
namespace {

// Steps that record what was asked of them; `made` is what taking one leaves (empty: no archive).
struct Recorded {
    std::vector<std::string> calls;
    BulkWriteSteps steps(bool canTake, bool takes, std::string made, bool putsBack) {
        BulkWriteSteps s;
        if (canTake)
            s.createRestorePoint = [this, takes, made](std::string_view kind, std::string &archive) {
                calls.push_back("take " + std::string(kind));
                archive = made;
                return takes;
            };
        s.putBackRestorePoint = [this, putsBack](const std::string &archive) {
            calls.push_back("put back " + archive);
            return putsBack;
        };
        return s;
    }
};

TEST(RestorePoint, TakesThenPutsBackBetweenLettingGoAndPickingUpTheTables) {
    const struct {
        const char *what;
        bool canTake, takes;
        const char *made;
        bool putsBack;
        bool strict, lenient;  // what take and takeIfPossible return
        bool back;             // what putBack returns
        std::vector<std::string> calls;
    } cases[] = {
        {"taken and put back", true, true, "/b/BCK_X.zip", true, true, true, true,
         {"take BCK_X", "take BCK_X", "release", "put back /b/BCK_X.zip", "resume"}},
        {"put back failed (told)", true, true, "/b/BCK_X.zip", false, true, true, false,
         {"take BCK_X", "take BCK_X", "release", "put back /b/BCK_X.zip", "resume"}},
        {"not taken (told)", true, false, "", true, false, false, false, {"take BCK_X", "take BCK_X"}},
        {"nothing here takes one", false, false, "", true, false, true, false, {}},
    };
    for (const auto &c : cases) {
        Recorded r;
        RestorePoint point(
            r.steps(c.canTake, c.takes, c.made, c.putsBack), [&] { r.calls.push_back("release"); },
            [&] { r.calls.push_back("resume"); });
        EXPECT_EQ(point.take("BCK_X"), c.strict) << c.what;
        EXPECT_EQ(point.takeIfPossible("BCK_X"), c.lenient) << c.what;
        EXPECT_EQ(point.archive(), c.made) << c.what;
        EXPECT_EQ(point.putBack(), c.back) << c.what;
        EXPECT_EQ(r.calls, c.calls) << c.what;
    }
}

}  // namespace
}  // namespace tarlo::core
