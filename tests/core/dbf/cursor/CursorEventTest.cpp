// Cursor events: the data module's handler and any number of listeners share one event, and
// setting the handler never silences a listener.

#include <gtest/gtest.h>

#include <memory>

#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::TempDir;
using Calls = std::vector<std::string>;

// Binds handlers that append a name to one shared list, makes the cursor scroll or post, and
// compares the list with the expected calls. The fixture opens a new year table for each test.
// log() captures the fixture and a copy of the name, so its handlers may only run while the
// fixture lives. Assigning to an event replaces its handler, while subscribe() adds a listener
// held by the returned token.
class Events : public ::testing::Test {
protected:
    void SetUp() override { c.open(test::makeYearTable(dir)); }
    Event::Handler log(const std::string &who) {
        return [this, who](Cursor &) { calls.push_back(who); };
    }
    // Declared before the cursor, so that the cursor is destroyed first, while the directory
    // object still exists.
    TempDir dir;
    Cursor c;
    Calls calls;
};

TEST_F(Events, AHandlerAndTwoListenersRunInOrderAndReBindingSilencesNobody) {
    c.events().afterScroll = log("module");
    Subscription first = c.events().afterScroll.subscribe(log("first"));
    auto second = std::make_unique<Subscription>(c.events().afterScroll.subscribe(log("second")));
    c.next();
    EXPECT_EQ(calls, (Calls{"module", "first", "second"}));

    calls.clear();
    second.reset();  // its token goes
    c.next();
    EXPECT_EQ(calls, (Calls{"module", "first"}));

    calls.clear();
    c.events().afterScroll = log("module, bound again");
    c.next();
    EXPECT_EQ(calls, (Calls{"module, bound again", "first"}));

    calls.clear();
    c.events().afterScroll = nullptr;  // the module unbinds its handler
    c.next();
    EXPECT_EQ(calls, (Calls{"first"}));
}

TEST_F(Events, BeforeAPostTheListenersRunFirst) {
    c.events().beforePost = log("module check");
    Subscription control = c.events().beforePost.subscribe(log("control writes its value"));
    c.edit();
    c.setField("CLASS", Value::text("5C"));
    c.post();
    EXPECT_EQ(calls, (Calls{"control writes its value", "module check"}));
}

// The lambda holds both tokens by reference and ends them from inside next(). The second listener
// is already subscribed when the event starts, yet must be skipped once its token is reset.
TEST_F(Events, AListenerMayEndSubscriptionsWhileTheEventRuns) {
    Subscription later;
    Subscription first = c.events().afterScroll.subscribe([&](Cursor &) {
        calls.push_back("first");
        first.reset();  // its own
        later.reset();  // and one still to come
    });
    later = c.events().afterScroll.subscribe(log("later"));
    c.events().afterScroll = log("module");
    c.next();
    EXPECT_EQ(calls, (Calls{"module", "first"}));
    calls.clear();
    c.next();
    EXPECT_EQ(calls, (Calls{"module"}));
}

TEST_F(Events, ATokenOutlivesItsCursor) {
    auto gone = std::make_unique<Cursor>();
    gone->open(c.path());
    Subscription s = gone->events().afterScroll.subscribe(log("listener"));
    gone->next();
    gone.reset();
    EXPECT_FALSE(s.active());
    s.reset();
    EXPECT_EQ(calls, (Calls{"listener"}));
}

}  // namespace
}  // namespace tarlo::dbf
