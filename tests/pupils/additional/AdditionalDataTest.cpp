// The additional-data frame's actions over the School demo tree: which are shown in each access
// mode, which are enabled by the pupil's notes and qualifications, the double click, the delete
// question and the reports.
#include <gtest/gtest.h>

#include "pupils/additional/AdditionalData.h"
#include "tests/pupils/additional/AdditionalWorld.h"
#include "tests/support/StubPupilWindowHost.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {
namespace {

using ui::Button;

using Host = tarlo::test::StubPupilWindowHost;

constexpr AdditionalList kLists[] = {AdditionalList::Notes, AdditionalList::Qualifications};
constexpr ListAction kActions[] = {ListAction::Add, ListAction::Edit, ListAction::Delete, ListAction::Print,
                                   ListAction::Save};

// The frame is tried here without real editor windows: the two editor services only note the mode
// they were asked for, and the tables are those of the cleared demo pupil. A test fills rows and
// services first and then calls frame(), which builds the frame on its first use.
struct FrameWorld : AdditionalWorld {
    explicit FrameWorld(const char *access = "Edit") {
        // Returning false without touching a table keeps the editors' own writing out of these
        // tests; noteModes alone shows that the frame asked for an editor, and in which mode.
        services.showNoteEditor = [this](NoteEditor &e) {
            noteModes.push_back(e.mode());
            return false;
        };
        services.showAddQualsEditor = [this](AddQualsEditor &e) {
            qualModes.push_back(e.mode());
            return false;
        };
        services.clock = clockAt(2011, 3, 5);
        host.m.PupilDataAccess = access;
        // Only "Edit" sets the editable flag. "Teacher" leaves it false like "View", yet the first
        // test expects Teacher to see Add, Edit and Delete, so visibility cannot rest on this flag
        // alone.
        host.m.PupilDataEditable = std::string(access) == "Edit";
    }
    AdditionalData &frame() {
        // Making the frame late lets a test replace a service, such as output, before the
        // constructor is given the services. Later calls return the same frame, so its action
        // states carry over from one call to the next.
        if (!made) {
            made = std::make_unique<AdditionalData>(pupilRecordParts(t.ctx), t.ui, services);
            made->InitialiseAdditionalDataFrame(host);
            made->ShowAdditionalDataActions(host.m);
        }
        return *made;
    }

    Host host;
    AdditionalDataServices services;
    std::unique_ptr<AdditionalData> made;
    std::vector<EditorMode> noteModes, qualModes;
};

TEST(AdditionalData, ViewShowsNoAddEditOrDelete) {
    for (const char *access : {"Edit", "Teacher", "View"}) {
        FrameWorld w(access);
        const bool view = std::string(access) == "View";
        for (AdditionalList list : kLists)
            for (ListAction a : kActions) {
                const bool changes = a == ListAction::Add || a == ListAction::Edit || a == ListAction::Delete;
                // In View, Add gives !(true && true), so it must be hidden, while Print gives
                // !(true && false) and stays. For Edit and Teacher the view flag is false, so all
                // five actions are expected in both lists.
                EXPECT_EQ(w.frame().visible(list, a), !(view && changes)) << access << " " << static_cast<int>(a);
            }
    }
}

TEST(AdditionalData, EditDeletePrintAndSaveFollowThePupilsRows) {
    FrameWorld w;
    for (AdditionalList list : kLists) {
        // Adding needs no row to work on, so it is enabled while both lists are still empty; the
        // other four actions need one.
        EXPECT_TRUE(w.frame().enabled(list, ListAction::Add));
        for (ListAction a : {ListAction::Edit, ListAction::Delete, ListAction::Print, ListAction::Save})
            EXPECT_FALSE(w.frame().enabled(list, a));
    }
    w.addNote("A note", dbf::Date::fromYmd(2011, 1, 4));
    w.frame().UpdateAdditionalDataActions();
    for (ListAction a : {ListAction::Edit, ListAction::Delete, ListAction::Print, ListAction::Save}) {
        EXPECT_TRUE(w.frame().enabled(AdditionalList::Notes, a));
        EXPECT_FALSE(w.frame().enabled(AdditionalList::Qualifications, a));
    }
    // addQual writes through a cursor of its own, unlike addNote, which writes through the open
    // table. The open table is therefore refreshed and put on the row before the actions are
    // worked out again.
    w.addQual(w.pupil, "2010/2011", "Any");
    w.quals().refresh();
    w.quals().first();
    w.frame().UpdateAdditionalDataActions();
    for (ListAction a : {ListAction::Edit, ListAction::Delete, ListAction::Print, ListAction::Save})
        EXPECT_TRUE(w.frame().enabled(AdditionalList::Qualifications, a));
}

TEST(AdditionalData, ADoubleClickEditsExceptInView) {
    for (const char *access : {"Edit", "View"}) {
        FrameWorld w(access);
        w.addNote("A note", dbf::Date::fromYmd(2011, 1, 4));
        w.addQual(w.pupil, "2010/2011", "Any");
        w.quals().first();
        w.frame().UpdateAdditionalDataActions();
        w.frame().grdNotesDblClick({});
        w.frame().grdAddQualsDblClick({});
        // One double click must give exactly one editor call in Edit mode, and none in View, where
        // the recorded list stays empty.
        const std::vector<EditorMode> expected =
            std::string(access) == "View" ? std::vector<EditorMode>{} : std::vector<EditorMode>{EditorMode::Edit};
        EXPECT_EQ(w.noteModes, expected) << access;
        EXPECT_EQ(w.qualModes, expected) << access;
    }
}

TEST(AdditionalData, AddOpensTheEditorsInAdd) {
    FrameWorld w;
    w.frame().execute(AdditionalList::Notes, ListAction::Add);
    w.frame().execute(AdditionalList::Qualifications, ListAction::Add);
    EXPECT_EQ(w.noteModes, std::vector<EditorMode>{EditorMode::Add});
    EXPECT_EQ(w.qualModes, std::vector<EditorMode>{EditorMode::Add});
}

TEST(AdditionalData, DeleteAsksAndDeletesOnYesOnly) {
    struct Case {
        AdditionalList list;
        Button answer;
        const char *question;
    };
    for (const Case &c : {Case{AdditionalList::Notes, Button::No, kDeleteNoteQuestion},
                          Case{AdditionalList::Notes, Button::Yes, kDeleteNoteQuestion},
                          Case{AdditionalList::Qualifications, Button::No, kDeleteQualQuestion},
                          Case{AdditionalList::Qualifications, Button::Yes, kDeleteQualQuestion}}) {
        // A new world for each case, because a Yes removes the row that the next case would need,
        // and the message count is expected to start from nothing.
        FrameWorld w;
        w.addNote("A note", dbf::Date::fromYmd(2011, 1, 4));
        w.addQual(w.pupil, "2010/2011", "Any");
        w.quals().refresh();
        w.quals().first();
        w.frame().UpdateAdditionalDataActions();
        // The answer is laid down before the action runs, since the question is put and answered
        // inside execute().
        w.t.ui.answer(c.answer);
        w.frame().execute(c.list, ListAction::Delete);
        ASSERT_EQ(w.t.ui.messages().size(), 1u);
        EXPECT_EQ(w.t.ui.messages()[0].text, c.question);
        EXPECT_EQ(w.t.ui.messages()[0].buttons, Button::Yes | Button::No);
        const bool gone = c.answer == Button::Yes;
        // Each list holds a single row, so a confirmed delete empties the table. The Edit action
        // must follow at once: the test does not call UpdateAdditionalDataActions again after the
        // delete.
        EXPECT_EQ(w.frame().table(c.list).isEmpty(), gone);
        EXPECT_EQ(w.frame().enabled(c.list, ListAction::Edit), !gone);
    }
}

TEST(AdditionalData, PrintAndSaveGoToTheReports) {
    // The window always hands the reports in (AdditionalQtTest prints them); a frame made without
    // them is a fault of the wiring, which stops the print before anything changes.
    FrameWorld w;
    w.addNote("A note", dbf::Date::fromYmd(2011, 1, 4));
    w.frame().UpdateAdditionalDataActions();
    const auto before = shell::test::snapshot(w.data("Data"));
    // services.output was left empty, and calling an empty std::function throws bad_function_call.
    // The snapshots on either side show that the data files are the same after the throw.
    EXPECT_THROW(w.frame().execute(AdditionalList::Notes, ListAction::Print), std::bad_function_call);
    EXPECT_EQ(shell::test::snapshot(w.data("Data")), before);
    EXPECT_TRUE(w.t.ui.messages().empty());

    std::vector<std::pair<AdditionalList, ReportOutput>> outputs;
    FrameWorld v;
    // Set before the first v.frame() call, so the frame is built with it. Three actions follow but
    // two outputs are expected, because the save of the empty qualification list must not reach
    // the service.
    v.services.output = [&](AdditionalList list, ReportOutput kind) { outputs.emplace_back(list, kind); };
    v.addNote("A note", dbf::Date::fromYmd(2011, 1, 4));
    v.frame().UpdateAdditionalDataActions();
    v.frame().execute(AdditionalList::Notes, ListAction::Print);
    v.frame().execute(AdditionalList::Notes, ListAction::Save);
    v.frame().execute(AdditionalList::Qualifications, ListAction::Save);  // no qualification: nothing
    EXPECT_EQ(outputs, (std::vector<std::pair<AdditionalList, ReportOutput>>{
                           {AdditionalList::Notes, ReportOutput::Print}, {AdditionalList::Notes, ReportOutput::Save}}));
    EXPECT_TRUE(v.t.ui.messages().empty());
}

}  // namespace
}  // namespace tarlo::pupils::test
