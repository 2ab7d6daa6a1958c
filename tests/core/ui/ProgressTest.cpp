// The progress form's logic: nesting of shows and hides, what each routine changes, the layout
// and the bar of operations that run in stages.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/ui/Progress.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::ui {
namespace {

using test::ProgressEvent;
using test::ScriptedUserInterface;

// The handle decides who may close the form: the outer show returns one that tests true, a nested
// show returns an empty one. Hiding with the empty handle changes nothing, so nested code can call
// hide without knowing that it is nested.
TEST(Progress, NestedShowReturnsNothingAndOnlyTheOuterHideCloses) {
    ScriptedUserInterface ui;
    Progress &p = ui.progress();

    const ProgressHandle outer = p.ShowProgress({.caption = "Export", .heading = "Pupils", .status = "Reading"});
    ASSERT_TRUE(outer);
    EXPECT_TRUE(ui.windowsDisabled());

    // The inner request differs from the outer one in every field, to show which of them take
    // effect: heading, status and bar do, caption and step divisor do not.
    const ProgressHandle inner = p.ShowProgress(
        {.caption = "Other", .heading = "Inner", .status = "Checking", .stepDivisor = 5, .barVisible = true});
    EXPECT_FALSE(inner);
    EXPECT_EQ(p.state().caption, "Export");  // a nested show keeps the caption...
    EXPECT_EQ(p.state().heading, "Inner");   // ...but replaces the heading that is showing
    EXPECT_EQ(p.state().status, "Checking");
    EXPECT_TRUE(p.state().barVisible);
    // The divisor stays that of the outer show; a nested 5 would otherwise rescale the bar of the
    // operation that is already running.
    EXPECT_EQ(p.ProgressStepDivisor, 1);

    p.HideProgress(inner);
    EXPECT_TRUE(p.isShown());
    EXPECT_TRUE(ui.windowsDisabled());

    p.HideProgress(outer);
    EXPECT_FALSE(p.isShown());
    EXPECT_FALSE(ui.windowsDisabled());
    EXPECT_EQ(p.state().caption, "");  // hiding clears the caption

    // Each kind of event once: one open, one refresh for the nested show, one close.
    const auto &events = ui.progressEvents();
    // Two hides were called but only one close is recorded, as the hide with the empty handle
    // sends no event.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, ProgressEvent::Kind::Open);
    EXPECT_EQ(events[1].kind, ProgressEvent::Kind::Refresh);
    EXPECT_EQ(events[2].kind, ProgressEvent::Kind::Close);
}

// Whether the form has a heading is settled by the outer show. A nested heading replaces one that
// is showing but cannot add one, so its text is dropped while its status is still taken.
TEST(Progress, NestedShowWithoutHeadingShowingKeepsItHidden) {
    ScriptedUserInterface ui;
    Progress &p = ui.progress();
    const auto outer = p.ShowProgress({.caption = "C", .status = "one"});
    (void)p.ShowProgress({.heading = "ignored", .status = "two"});
    EXPECT_FALSE(p.state().hasHeading);
    EXPECT_EQ(p.state().heading, "");
    p.HideProgress(outer);
}

// A handle belongs to one particular show. Here the first handle is used again while the second
// show is up, and it must not close a form that it did not open.
TEST(Progress, AStaleHandleClosesNothing) {
    ScriptedUserInterface ui;
    Progress &p = ui.progress();
    const auto first = p.ShowProgress({.caption = "first"});
    p.HideProgress(first);
    const auto second = p.ShowProgress({.caption = "second"});
    p.HideProgress(first);  // a clean-up path running twice
    EXPECT_TRUE(p.isShown());
    p.HideProgress(second);
    EXPECT_FALSE(p.isShown());
    p.HideProgress({});  // nothing: does nothing
    EXPECT_EQ(ui.progressEvents().back().kind, ProgressEvent::Kind::Close);
}

// The first show leaves a divisor of 3, a position of 40, a heading and a visible bar behind. The
// second one names none of them and must start from the defaults, not from these leftovers.
TEST(Progress, OuterShowResetsBarAndDivisorAndTakesHeading) {
    ScriptedUserInterface ui;
    Progress &p = ui.progress();
    // Set before any show, so that the check further down proves that neither the shows nor the
    // hide in between touch it.
    p.ProgressStageIndex = 2;
    auto h = p.ShowProgress({.caption = "A", .heading = "H", .status = "S", .stepDivisor = 3, .barVisible = true});
    p.SetProgressPosition(40);
    p.HideProgress(h);

    h = p.ShowProgress({.caption = "B", .status = "T"});
    EXPECT_EQ(p.GetProgressPosition(), 0);
    EXPECT_EQ(p.ProgressStepDivisor, 1);
    EXPECT_EQ(p.ProgressStageIndex, 2);  // callers own the stage index
    EXPECT_FALSE(p.state().hasHeading);
    EXPECT_FALSE(p.state().barVisible);
    // The state recorded with the event already has the new caption, so the state is filled in
    // before the form is told to open.
    EXPECT_EQ(ui.progressEvents().back().state.caption, "B");
    p.HideProgress(h);
}

// An empty string means "leave this line", so UpdateProgress cannot be used to blank a heading or
// a status.
TEST(Progress, UpdateLeavesEmptyLinesAsTheyAre) {
    ScriptedUserInterface ui;
    Progress &p = ui.progress();
    ProgressScope scope(p, {.caption = "C", .heading = "H1", .status = "S1"});
    p.UpdateProgress("", "S2");
    EXPECT_EQ(p.state().heading, "H1");
    EXPECT_EQ(p.state().status, "S2");
    p.UpdateProgress("H2", "");
    EXPECT_EQ(p.state().heading, "H2");
    EXPECT_EQ(p.state().status, "S2");
    const auto before = ui.progressEvents().size();
    p.UpdateProgress("", "");  // only repaints
    // Even a call that changes no text sends one event, so callers can use it to have the form
    // repainted.
    EXPECT_EQ(ui.progressEvents().size(), before + 1);
    EXPECT_EQ(ui.progressEvents().back().state.status, "S2");
    p.SetProgressCaption("New caption");
    EXPECT_EQ(ui.progressEvents().back().state.caption, "New caption");
}

// The scope ends while the exception unwinds the stack, before the handler is entered, so the form
// is closed and the windows are enabled again by the time the checks run.
TEST(Progress, ScopeHidesAfterAnError) {
    ScriptedUserInterface ui;
    try {
        ProgressScope scope(ui.progress(), {.caption = "Packing"});
        throw std::runtime_error("disk full");
    } catch (const std::runtime_error &) {}
    EXPECT_FALSE(ui.progress().isShown());
    EXPECT_FALSE(ui.windowsDisabled());
}

// Without a heading the status, the bar and the bottom edge all move up by the same 36: 56 to 20,
// 88 to 52 and 121 to 85. A change to one of these offsets has to be made to the others too.
TEST(Progress, LayoutIsShorterWithoutHeading) {
    const ProgressLayout with = progressLayout(true), without = progressLayout(false);
    EXPECT_TRUE(with.headingVisible);
    EXPECT_EQ(with.statusTop, 56);
    EXPECT_EQ(with.barTop, 88);
    EXPECT_EQ(with.clientHeight, 121);
    EXPECT_FALSE(without.headingVisible);
    EXPECT_EQ(without.statusTop, 20);
    EXPECT_EQ(without.barTop, 52);
    EXPECT_EQ(with.clientHeight - without.clientHeight, 36);
}

// The bar is at (percentage + 100 * stage) / divisor, kept within 0 to 100. With several stages
// the fraction is cut off: 99.9 in the last of four gives 399.9 / 4 = 99.975, which shows as 99,
// so the bar is not full before the work is done. With one stage the percentage is rounded and the
// stage index plays no part, as the row with stage 7 shows.
TEST(Progress, StageBarRunsOnceOverAllStages) {
    const struct {
        double pct;
        int divisor, stage, bar;
    } cases[] = {
        {50, 3, 2, 83},  // (50 + 200) / 3 = 83.3
        {0, 3, 0, 0},     {100, 3, 0, 33},  {100, 3, 2, 100},
        {99.9, 4, 3, 99}, {49.5, 1, 0, 50},  // one stage: the percentage rounded
        {49.4, 1, 0, 49}, {50, 0, 7, 50},    // a divisor of 0 counts as one stage
        {150, 2, 1, 100}, {-5, 2, 0, 0},     // out-of-range reports stay on the bar
    };
    for (const auto &c : cases)
        EXPECT_EQ(Progress::stageBarPosition(c.pct, std::uint16_t(c.divisor), std::uint16_t(c.stage)), c.bar)
            << c.pct << " " << c.divisor << " " << c.stage;
}

// The callback takes the amount done and the total, and places that share within the current
// stage.
TEST(Progress, EngineCallbackDrivesTheBarWithinTheStage) {
    ScriptedUserInterface ui;
    Progress &p = ui.progress();
    ProgressScope scope(p, {.caption = "Import", .status = "Tables", .stepDivisor = 3, .barVisible = true});
    p.ProgressStageIndex = 2;
    auto report = p.engineProgress();
    // One of two is 50 percent, in the third of three stages: (50 + 200) / 3 = 83.
    report(1, 2);
    EXPECT_EQ(p.GetProgressPosition(), 83);
    EXPECT_EQ(ui.progressEvents().back().state.position, 83);

    const auto before = ui.progressEvents().size();
    report(1, 2);  // the same position repaints nothing
    EXPECT_EQ(ui.progressEvents().size(), before);
    // A total of 0 must not lead to a division by zero; it counts as 100 percent of the stage,
    // here (100 + 200) / 3 = 100.
    report(0, 0);  // nothing to do is all done
    EXPECT_EQ(p.GetProgressPosition(), 100);
}

// No show has taken place here. The position is still limited to 0 to 100 and stored, but no event
// is sent, as there is no form to paint.
TEST(Progress, PositionIsClampedAndOnlyPaintedWhileShown) {
    ScriptedUserInterface ui;
    Progress &p = ui.progress();
    p.SetProgressPosition(250);
    EXPECT_EQ(p.GetProgressPosition(), 100);
    EXPECT_TRUE(ui.progressEvents().empty());
    p.SetProgressPosition(-3);
    EXPECT_EQ(p.GetProgressPosition(), 0);
}

}  // namespace
}  // namespace tarlo::ui
