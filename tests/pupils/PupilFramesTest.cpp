// The Key Stage 4 and basic-data frames' logic in the per-pupil window over a small data tree:
// which pupils see the Key Stage 4 frame, who may choose grades, the first grade's new Gcse.dbf
// row (kept by Save, dropped by Cancel) and the refusal of a row holding no grade; the basic-data
// frame's premium group by effective year, its caption, the free-school-meals and in-care rule,
// the dates and the Vorn pupil identifier, the filter's rules, and a new class taken at once.

#include <gtest/gtest.h>

#include <type_traits>

#include "core/modules/PupilKey.h"
#include "core/pupildata/YearTables.h"
#include "pupils/BasicDataFrame.h"
#include "pupils/ClassDlg.h"
#include "pupils/KeyStage4Data.h"
#include "settings/ClassList.h"
#include "tests/core/audit/PupilDataWorld.h"
#include "tests/pupils/PupilWindowStubs.h"
#include "tests/support/StubPupilWindowHost.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {
namespace {

using core::test::day;
using core::test::num;
using core::test::PupilDataWorld;
using core::test::txt;

// A window for a frame alone.
using FrameHost = tarlo::test::StubPupilWindowHost;

// The logic of a frame in its slot, as the window drives it.
template <class Logic>
class LogicFrame : public PupilFrame {
public:
    // The caller's pointer is set to the logic held inside this frame, so the test can question it
    // directly. The frame owns the logic: the pointer is good only while the frame lives and stays
    // where it is.
    explicit LogicFrame(Logic *&out, core::AppContext &ctx, ui::UserInterface &ui) : logic_(made(ctx, ui)) {
        out = &logic_;
    }
    // The two logic classes take different constructor arguments, and the branch not chosen is
    // discarded when the template is instantiated, so it need not compile for the other class. The
    // returned object is built straight into logic_, with no copy or move.
    static Logic made(core::AppContext &ctx, ui::UserInterface &ui) {
        if constexpr (std::is_same_v<Logic, KeyStage4Data>)
            return Logic(ctx.dmPupilData, ctx.lookups, ui);
        else
            return Logic(pupilRecordParts(ctx), ui);
    }
    // Each logic class has its own names for the same steps; this wrapper and prepare() map the
    // window's calls onto them.
    void initialise(PupilWindowHost &host) override {
        if constexpr (std::is_same_v<Logic, KeyStage4Data>)
            logic_.initialise(host);
        else
            logic_.InitialiseBasicDataFrame(host);
    }
    void prepare(const PupilWindowModes &modes) override {
        if constexpr (std::is_same_v<Logic, KeyStage4Data>)
            logic_.prepare(modes);
        else
            logic_.PrepareBasicDataFrame(modes);
    }
    // The tab number and the page are ignored. The basic-data logic has dates to work out for the
    // current pupil; for the Key Stage 4 logic this does nothing, and the tests read its values
    // straight from value().
    void showTab(int, YearPage) override {
        if constexpr (std::is_same_v<Logic, BasicDataFrame>) logic_.ShowPupilDates();
    }
    // showTab() ignores both arguments, so 0 and Keep merely fill the call.
    void refresh() override { showTab(0, YearPage::Keep); }
    void filterChanged(const FilterRules &rules) override {
        if constexpr (std::is_same_v<Logic, BasicDataFrame>) logic_.filterChanged(rules);
    }
    void release() override { logic_.release(); }
    // There is no widget behind the logic, so what the tests see comes from the logic's own
    // answers.
    QWidget *widget() override { return nullptr; }

private:
    Logic logic_;
};

// Pupils 1 (year group 9), 2 and 4 (10, no Gcse.dbf row) and 3 (11, a row holding "Z").
struct Ks4Window {
    // The rows are appended before the tables are opened, and the access is set before FormShow(),
    // so the window comes up with its data and modes in place. The cursor then stands on pupil 1,
    // in year group 9, which the first test relies on.
    explicit Ks4Window(const std::string &access) {
        core::TdmPupilData &pd = w.ctx.dmPupilData;
        for (auto [id, group] : {std::pair{1, 9}, {2, 10}, {3, 11}, {4, 10}})
            w.addYearRecord(0, id, {{"YEAR_GRP", num(group)}, {"CLASS", txt("10A")}});
        // "Z" is not among the grades set below while "C" is, so this one row holds a bad field
        // beside a good one.
        w.append(pd.taGcse, {{"PUPIL_ID", num(3)}, {"ENG_PRED", txt("Z")}, {"MATHS_PRED", txt("C")}});
        // The order matters: items() offers the grades in this order after an empty entry, and the
        // refusal message lists them in it too.
        w.ctx.lookups.GcseGrades = {"G", "F", "E", "D", "C", "B", "A", "A*"};
        w.ctx.years.HistoryYearCount = 0;
        w.useMethod("AUD_ManualEdit");
        pd.taMinus0.open();
        // moveTo() seeks with a pupil key, so the current-year table must be ordered by PUPIL_ID.
        pd.taMinus0.setOrder("PUPIL_ID");
        pd.taGcse.setIndexName("PUPIL_ID");
        pd.taGcse.open();
        PupilFrames frames = stubFrames(log);
        // The factory captures this, and the frame it makes writes its logic's address into ks4.
        // The struct must therefore stay at one address, and ks4 is null until the window has had
        // the frame made.
        frames.add(FrameSlot::KeyStage4,
                   [this] { return std::make_unique<LogicFrame<KeyStage4Data>>(ks4, w.ctx, w.ui); });
        window = std::make_unique<Data2>(pupilWindowData(w.ctx), w.ui, stubParts(w.ctx, log, std::move(frames)), timer,
                                         w.handlers.get());
        window->openerModes().PupilDataAccess = access;
        window->FormShow();
    }
    // The window is closed while the tables and the log are still there. A test that has already
    // closed it is left alone.
    ~Ks4Window() {
        if (window && window->shown()) window->FormClose();
    }
    // A failed ASSERT here returns from moveTo() alone: the failure is recorded, but the calling
    // test runs on with the cursor wherever the seek left it.
    void moveTo(int id) { ASSERT_TRUE(w.ctx.dmPupilData.taMinus0.seek(core::pupilKey(id))); }
    // The Gcse.dbf rows as written: pupil, ENG_PRED, ENG_RES, MATHS_PRED, MATHS_RES.
    std::vector<std::string> rows() {
        // A second cursor on the same file shows what has been written, not the edit still pending
        // in taGcse. No order is set on it, so the rows come in file order: pupil 3, appended by
        // the constructor, stands before a row made later for pupil 2.
        std::vector<std::string> out;
        dbf::Cursor c;
        c.open(w.ctx.dmPupilData.taGcse.filePath(), w.options());
        for (c.first(); !c.eof(); c.next()) {
            std::string r = std::to_string(static_cast<int>(c.field("PUPIL_ID").asNumber()));
            // Each field is preceded by a bar even when empty, so the position tells which grade
            // it is: "3|Z||C|" is ENG_PRED Z, ENG_RES empty, MATHS_PRED C and MATHS_RES empty.
            for (const char *f : {"ENG_PRED", "ENG_RES", "MATHS_PRED", "MATHS_RES"})
                r += "|" + core::test::trimmed(c.field(f));
            out.push_back(r);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the window, declared last, goes first, while the
    // data, the log and the timer it was given still exist. Keep window at the end.
    PupilDataWorld w;
    CallLog log;
    ManualTimer timer;
    KeyStage4Data *ks4 = nullptr;
    std::unique_ptr<Data2> window;
};

// Both kinds of access must see the stored grades yet be refused a change, and a refused choice
// must not start an edit, which is why Save is checked last.
TEST(KeyStage4Frame, ShownAboveYearGroupNineAndReadOnlyForTeachersAndViewers) {
    for (const char *access : {"Teacher", "View"}) {
        Ks4Window x(access);
        Data2 &d = *x.window;
        d.tcPupilDataChange(2);
        EXPECT_EQ(d.dataContent(), DataContent::NotInKeyStage4) << "year group 9";
        // moveTo() moves the table's cursor; the refresh makes the window decide again between the
        // notice and the frame for the pupil it now stands on.
        x.moveTo(3);
        d.RefreshActivePage();
        EXPECT_EQ(d.dataContent(), DataContent::Frame) << "year group 11";
        EXPECT_EQ(d.shownSlot(), FrameSlot::KeyStage4);
        EXPECT_TRUE(x.ks4->readOnly()) << access;
        EXPECT_EQ(x.ks4->value(GcseBox::MathsPredicted), "C");
        EXPECT_FALSE(x.ks4->choose(GcseBox::EnglishResult, "B")) << access;
        EXPECT_FALSE(d.saveEnabled());
    }
}

// Choosing a grade for a pupil without a row starts a pending new row. The second choice goes into
// that same row, and the file changes only at the post.
TEST(KeyStage4Frame, TheFirstGradeMakesTheRowThatSaveKeepsAndCancelDrops) {
    Ks4Window x("Edit");
    Data2 &d = *x.window;
    KeyStage4Data &k = *x.ks4;
    EXPECT_EQ(k.items(), (std::vector<std::string>{"", "G", "F", "E", "D", "C", "B", "A", "A*"}));
    EXPECT_FALSE(k.readOnly());

    // Pupil 2 is in year group 10 and has no Gcse.dbf row, so the frame is shown with empty
    // values.
    x.moveTo(2);
    d.tcPupilDataChange(2);
    ASSERT_EQ(d.dataContent(), DataContent::Frame);
    EXPECT_EQ(k.value(GcseBox::EnglishResult), "");
    ASSERT_TRUE(k.choose(GcseBox::EnglishResult, "C"));
    EXPECT_TRUE(d.saveEnabled());
    EXPECT_TRUE(d.cancelEnabled());
    EXPECT_FALSE(d.closeEnabled());
    EXPECT_EQ(k.value(GcseBox::EnglishResult), "C");
    ASSERT_TRUE(k.choose(GcseBox::MathsPredicted, "A*"));
    ASSERT_TRUE(d.acPupilsPost());
    EXPECT_FALSE(d.saveEnabled());
    // Two choices have made one row for pupil 2, with ENG_RES C and MATHS_PRED A*. Pupil 3's row
    // keeps its "Z", because the check at the post concerned the row being saved.
    EXPECT_EQ(x.rows(), (std::vector<std::string>{"3|Z||C|", "2||C|A*|"}));

    // Pupil 4: a grade chosen and cancelled leaves no row.
    x.moveTo(4);
    // The window is not refreshed after the move, so the choice has to find its pupil from the
    // table's current record. Otherwise the grade would land in pupil 2's row, which already
    // exists.
    ASSERT_TRUE(k.choose(GcseBox::EnglishPredicted, "D"));
    EXPECT_TRUE(d.saveEnabled());
    d.acPupilsCancel();
    EXPECT_FALSE(d.saveEnabled());
    EXPECT_EQ(k.value(GcseBox::EnglishPredicted), "");
    // The two rows are those of pupils 3 and 2; a row left behind by the cancelled choice would
    // make three.
    EXPECT_EQ(x.rows().size(), 2u);

    // Choosing the empty entry for a pupil without a row changes nothing; a value outside the
    // grades is refused.
    EXPECT_TRUE(k.choose(GcseBox::EnglishPredicted, ""));
    EXPECT_FALSE(d.saveEnabled());
    // "Z" is refused at the choice itself, although pupil 3's row already holds it: stored values
    // are no guide to what may be chosen.
    EXPECT_FALSE(k.choose(GcseBox::EnglishPredicted, "Z"));
    EXPECT_EQ(x.w.ui.lastMessage().text, "A GCSE grade must be one of G, F, E, D, C, B, A or A*");
    EXPECT_FALSE(d.saveEnabled());
}

TEST(KeyStage4Frame, TheLastPupilOfTheListIsShownToo) {
    Ks4Window x("Edit");
    Data2 &d = *x.window;
    x.moveTo(3);
    // last() leaves the cursor on a good record with eof() already true. Code that took eof() to
    // mean "no pupil" would hide the frame for pupil 4. Starting from pupil 3 makes sure that
    // last() really moves.
    ASSERT_TRUE(x.w.ctx.dmPupilData.taMinus0.last());  // pupil 4, year group 10: eof() after last()
    d.tcPupilDataChange(2);
    EXPECT_EQ(d.dataContent(), DataContent::Frame);
    EXPECT_TRUE(x.ks4->choose(GcseBox::MathsResult, "D"));
    EXPECT_TRUE(d.acPupilsPost());
    // Four bars and then D: the three fields before MATHS_RES are empty.
    EXPECT_EQ(x.rows(), (std::vector<std::string>{"3|Z||C|", "4||||D"}));
}

// The whole row is checked at the post, not just the field that was changed. The new "B" is good,
// but the "Z" already in ENG_PRED blocks the save.
TEST(KeyStage4Frame, ARowHoldingNoGradeIsRefusedAndStaysInEdit) {
    Ks4Window x("Edit");
    Data2 &d = *x.window;
    x.moveTo(3);
    ASSERT_TRUE(x.ks4->choose(GcseBox::MathsResult, "B"));
    EXPECT_FALSE(d.acPupilsPost());
    EXPECT_EQ(x.w.ui.lastMessage().text, "A GCSE grade must be one of G, F, E, D, C, B, A or A*");
    EXPECT_EQ(x.w.ui.lastMessage().kind, ui::MessageKind::Error);
    // Staying in Edit keeps the user's choice. After ENG_PRED is put right below, the "B" chosen
    // before the refusal is saved with it.
    EXPECT_EQ(x.w.ctx.dmPupilData.taGcse.state(), dbf::CursorState::Edit);
    EXPECT_TRUE(d.saveEnabled());
    EXPECT_EQ(x.rows(), (std::vector<std::string>{"3|Z||C|"})) << "nothing written";
    // Mended, it saves.
    ASSERT_TRUE(x.ks4->choose(GcseBox::EnglishPredicted, "E"));
    EXPECT_TRUE(d.acPupilsPost());
    EXPECT_EQ(x.rows(), (std::vector<std::string>{"3|E||C|B"}));
}

// The check alone, without window or table: it reads each field through a function and gives the
// name of one holding no grade, or nothing. An empty field is allowed and the comparison is exact,
// so "a" and "A+" both fail.
TEST(KeyStage4Frame, GradesAllowedInARow) {
    const std::vector<std::string> grades = {"G", "F", "E", "D", "C", "B", "A", "A*"};
    struct Case {
        std::string value;
        bool allowed;
    };
    for (const Case &c : {Case{"", true}, Case{"A*", true}, Case{"G", true}, Case{"a", false}, Case{"Z", false},
                          Case{"A+", false}, Case{"1", false}}) {
        // The value under test goes into MATHS_RES and every other field reads as empty, so the
        // name returned must be MATHS_RES. The lambda holds c by reference and is used within the
        // same pass of the loop.
        auto reader = [&c](std::string_view f) { return dbf::Value::text(f == "MATHS_RES" ? c.value : std::string()); };
        const auto bad = invalidGcseField(reader, grades);
        EXPECT_EQ(!bad.has_value(), c.allowed) << c.value;
        if (bad) EXPECT_EQ(*bad, "MATHS_RES");
    }
}

// ---------------------------------------------------------------- the basic-data frame

struct BasicWorld {
    // The effective year is the one being worked in and the system year the current one. Their
    // difference decides whether meals and care can be edited, so the tests pass both.
    explicit BasicWorld(int effective = 2011, int system = 2011,
                        const std::string &access = "Edit")
        : w(effective, system) {
        core::TdmPupilData &pd = w.ctx.dmPupilData;
        // The year's lists, as the program's effective-year binding fills them.
        static_cast<core::YearLookupLists &>(w.ctx.lookups) = w.lists;
        // Pupil 1 has no dates or UPN at all, pupil 2 has them all, and pupil 3 has a date of
        // admission in 1990, which the frame shows as "Unknown" just like a missing one.
        w.append(pd.taPupils, {{"PUPIL_ID", num(1)}, {"SURNAME", txt("ABBOTT")}, {"FORENAME", txt("Amy")}});
        w.append(pd.taPupils, {{"PUPIL_ID", num(2)},
                               {"SURNAME", txt("BAKER")},
                               {"UPN", txt("A123456789012")},
                               {"DOA", day(2009, 9, 1)},
                               {"DOL", day(2011, 7, 20)},
                               {"DOB", day(2001, 3, 5)}});
        w.append(pd.taPupils, {{"PUPIL_ID", num(3)}, {"DOA", day(1990, 6, 1)}});
        for (int id : {1, 2, 3})
            w.addYearRecord(0, id, {{"YEAR_GRP", num(7)}, {"CLASS", txt("7B")}, {"SCHOOL_NUM", txt("9990001")}});
        pd.taClassList.createTable();
        // The school number is set before openClassList(), which is handed the installation and
        // the years; the class rows carry the same number and year, and so both classes appear in
        // the frame's list.
        w.ctx.installation.SchoolNumber = "9990001";
        for (const char *code : {"7B", "8C"})
            w.append(pd.taClassList,
                     {{"SCHOOL_NUM", txt("9990001")}, {"CLASS", txt(code)}, {"YEAR", txt(w.ctx.years.yearText())}});
        w.ctx.years.HistoryYearCount = 0;
        w.useMethod("AUD_ManualEdit");
        pd.taMinus0.open();
        pd.taMinus0.setOrder("PUPIL_ID");
        settings::openClassList(w.ctx.dmPupilData, w.ctx.installation, w.ctx.years);
        PupilFrames frames = stubFrames(log);
        frames.add(FrameSlot::BasicData,
                   [this] { return std::make_unique<LogicFrame<BasicDataFrame>>(basic, w.ctx, w.ui); });
        window = std::make_unique<Data2>(pupilWindowData(w.ctx), w.ui, stubParts(w.ctx, log, std::move(frames)), timer,
                                         w.handlers.get());
        window->openerModes().PupilDataAccess = access;
        window->FormShow();
        // The filter "All pupils" as the list panel gives it.
        window->filterChanged(FilterRules{0, access != "Edit", access != "Edit", -1});
        window->tcPupilDataChange(0);
    }
    ~BasicWorld() {
        if (window && window->shown()) window->FormClose();
    }
    void moveTo(int id) { ASSERT_TRUE(w.ctx.dmPupilData.taMinus0.seek(core::pupilKey(id))); }

    PupilDataWorld w;
    CallLog log;
    ManualTimer timer;
    BasicDataFrame *basic = nullptr;
    std::unique_ptr<Data2> window;
};

// No boxes up to 2010, three from 2011 and four from 2014; 2013 is there to show that the fourth
// does not come early. A year is named by its end, so 2011 gives "2010/2011", and the caption is
// made even when the group is hidden.
TEST(BasicDataFrame, PremiumBoxesFollowTheEffectiveYear) {
    struct Case {
        int year;
        std::size_t boxes;
    };
    for (const Case &c : {Case{2010, 0}, Case{2011, 3}, Case{2013, 3}, Case{2014, 4}}) {
        BasicWorld x(c.year, c.year);
        BasicDataFrame &b = *x.basic;
        EXPECT_EQ(b.premiumVisible(), c.boxes > 0) << c.year;
        EXPECT_EQ(b.premiumCaptions().size(), c.boxes) << c.year;
        const std::string academicYear = std::to_string(c.year - 1) + "/" + std::to_string(c.year);
        EXPECT_EQ(b.premiumCaption(), "Pupil eligible in " + academicYear + " for:");
        EXPECT_EQ(b.yearCaption(), "Information specific to academic year " + academicYear);
    }
}

// Both conditions are needed: an effective year before the system year, and "Edit" access. The
// hint is empty for Teacher and View, so an empty hint does not mean that the box is editable.
TEST(BasicDataFrame, MealsAndCareAreEditableOnlyRunningAsAnEarlierYear) {
    struct Case {
        int effective, system;
        std::string access;
        bool readOnly;
        std::string hint;
    };
    for (const Case &c :
         {Case{2011, 2011, "Edit", true, "Read only"}, Case{2010, 2011, "Edit", false, "Editable"},
          Case{2010, 2011, "Teacher", true, ""}, Case{2010, 2011, "View", true, ""}}) {
        BasicWorld x(c.effective, c.system, c.access);
        BasicDataFrame &b = *x.basic;
        const std::string what = std::to_string(c.effective) + " in " + std::to_string(c.system) + " " + c.access;
        for (BasicCheck box : {BasicCheck::Fsm, BasicCheck::InCare}) {
            EXPECT_EQ(b.checkReadOnly(box), c.readOnly) << what;
            EXPECT_EQ(b.checkHint(box), c.hint) << what;
        }
        // A refused tick must return false and also leave no edit behind, hence the look at Save
        // straight after it.
        EXPECT_EQ(b.setChecked(BasicCheck::Fsm, true), !c.readOnly) << what;
        EXPECT_EQ(x.window->saveEnabled(), !c.readOnly) << what;
        if (!c.readOnly) {
            ASSERT_TRUE(x.window->acPupilsPost());
            EXPECT_TRUE(b.checked(BasicCheck::Fsm));
        }
    }
}

// The filter's locks are independent of each other: with the class and year group locked, three of
// the four premium boxes still take a change.
TEST(BasicDataFrame, TheFilterDecidesClassYearGroupAndPremium) {
    BasicWorld x(2014, 2014);
    BasicDataFrame &b = *x.basic;
    EXPECT_FALSE(b.classReadOnly());
    EXPECT_TRUE(b.newClassVisible());
    // Premium1 to Premium4 follow Fsm and InCare in BasicCheck, so the values 2 to 5 are the
    // premium boxes. A change to the order of that enum would break this cast.
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(b.checkReadOnly(static_cast<BasicCheck>(2 + k)));
    // The final 1 counts from 0 and so locks Premium2, leaving Premium1 and Premium3 free.
    x.window->filterChanged(FilterRules{8, true, true, 1});
    EXPECT_TRUE(b.classReadOnly());
    EXPECT_FALSE(b.newClassVisible());
    EXPECT_TRUE(b.ncYearReadOnly());
    EXPECT_FALSE(b.checkReadOnly(BasicCheck::Premium1));
    EXPECT_TRUE(b.checkReadOnly(BasicCheck::Premium2));
    EXPECT_EQ(b.checkHint(BasicCheck::Premium2), "Read only");
    EXPECT_EQ(b.checkHint(BasicCheck::Premium3), "Editable");
    // Two refused changes come first, with Save still disabled after them; the accepted change to
    // Premium3 then enables it, which shows that the lock was on the box and not on the record.
    EXPECT_FALSE(b.setClass("8C"));
    EXPECT_FALSE(b.setChecked(BasicCheck::Premium2, true));
    EXPECT_FALSE(x.window->saveEnabled());
    EXPECT_TRUE(b.setChecked(BasicCheck::Premium3, true));
    EXPECT_TRUE(x.window->saveEnabled());
}

// BasicWorld's filter passes -1 here and so locks no premium box by itself. It is the "View"
// access that makes all four read-only.
TEST(BasicDataFrame, ViewersChangeNoPremiumBox) {
    BasicWorld x(2014, 2014, "View");
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(x.basic->checkReadOnly(static_cast<BasicCheck>(2 + k)));
    EXPECT_FALSE(x.basic->setChecked(BasicCheck::Premium1, true));
    EXPECT_FALSE(x.window->saveEnabled());
}

TEST(BasicDataFrame, DatesAndThePupilIdentifier) {
    struct Case {
        int pupil;
        std::string doa, dol;
    };
    BasicWorld x;
    BasicDataFrame &b = *x.basic;
    // A missing date of admission reads "Unknown", but a missing date of leaving is left empty.
    // Pupil 3 has a DOA in the table and still gets "Unknown".
    for (const Case &c : {Case{1, "Unknown", ""}, Case{2, "01 Sep 2009", "20 Jul 2011"}, Case{3, "Unknown", ""}}) {
        x.moveTo(c.pupil);
        x.window->RefreshActivePage();
        EXPECT_EQ(b.doa(), c.doa) << c.pupil;
        EXPECT_EQ(b.dol(), c.dol) << c.pupil;
        EXPECT_EQ(b.pupilId(), "") << "a school shows no Vorn identifier";
    }
    x.moveTo(2);
    EXPECT_EQ(b.text("UPN"), "A123456789012");
    // The last pupil of the list (eof() after last()) shows as well.
    ASSERT_TRUE(x.w.ctx.dmPupilData.taMinus0.last());
    x.window->RefreshActivePage();
    EXPECT_EQ(b.text("CLASS"), "7B");
    EXPECT_EQ(b.doa(), "Unknown");
    // No refresh follows this move: the date of birth and the text fields are read from the
    // current record, whereas doa() and dol() are worked out when the tab is shown.
    x.moveTo(2);
    EXPECT_EQ(b.dateOfBirth(), "05 Mar 2001");
    EXPECT_EQ(b.text("CLASS"), "7B");

    struct Install {
        bool la, vorn, vornUser;
        bool shown;
    };
    // The identifier shows with LaModule and VornUser on and VornModule off. Each of the other
    // three cases differs from the first in one switch and loses it.
    for (const Install &i : {Install{true, false, true, true}, Install{true, false, false, false},
                             Install{true, true, true, false}, Install{false, false, true, false}}) {
        BasicWorld y;
        auto &inst = y.w.ctx.installation;
        inst.LaModule = i.la;
        inst.VornModule = i.vorn;
        inst.VornUser = i.vornUser;
        inst.LaNumber = "999";
        // A separate frame is made once the switches are set, because the window in y was built
        // and shown before they changed. It needs the same order of calls as in the window:
        // initialise, prepare, then show.
        BasicDataFrame frame(pupilRecordParts(y.w.ctx), y.w.ui);
        FrameHost host;
        frame.InitialiseBasicDataFrame(host);
        frame.PrepareBasicDataFrame(host.m);
        y.moveTo(2);
        frame.ShowPupilDates();
        EXPECT_EQ(frame.pupilIdVisible(), i.shown);
        // The identifier joins the authority's number and PUPIL_ID: "999" and pupil 2 give
        // "999-2".
        EXPECT_EQ(frame.pupilId(), i.shown ? "999-2" : "");
    }
}

// Two steps are kept apart here: the dialog creates the class, and newClassCreated() puts it into
// the pupil's record and the list. The record stays in Edit, so the pupil's move to the class
// still depends on the window's Save.
TEST(BasicDataFrame, ANewClassIsTheRecordsAtOnceAndTheListGrows) {
    BasicWorld x;
    BasicDataFrame &b = *x.basic;
    x.moveTo(2);
    EXPECT_EQ(b.classItems(), (std::vector<std::string>{"7B", "8C"}));
    // What "New class..." does: the class dialog in "Add", then the frame takes the class.
    ClassDlg dialog(pupilRecordParts(x.w.ctx), x.w.ui, ClassDialogMode::Add);
    dialog.edClassChange("9D");
    ASSERT_TRUE(dialog.bbOKClick());
    ASSERT_TRUE(b.newClassCreated(dialog.savedCode()));
    EXPECT_EQ(b.text("CLASS"), "9D");
    EXPECT_EQ(x.w.ctx.dmPupilData.taMinus0.state(), dbf::CursorState::Edit) << "the window saves it";
    EXPECT_TRUE(x.window->saveEnabled());
    EXPECT_EQ(b.classItems(), (std::vector<std::string>{"7B", "8C", "9D"}));
    EXPECT_EQ(b.classDropDownCount(), 3);
    ASSERT_TRUE(x.window->acPupilsPost());
    EXPECT_EQ(b.text("CLASS"), "9D");
}

}  // namespace
}  // namespace tarlo::pupils::test
