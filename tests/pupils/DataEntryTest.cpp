// The year-data frame's logic on the School demo tree: what each entry shows and where its value
// came from, the averages, edits through the audit trail, and the context menu's commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/audit/AuditTrail.h"
#include "core/base/Text.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/PupilDataHandlers.h"
#include "pupils/DataEntry.h"
#include "tests/pupils/DataEntryWorld.h"

namespace tarlo::pupils::test {
namespace {

// The evidence side of a frame that only keeps the year its page was last given.
struct EvidenceYear : FrameEvidence {
    // Only setYear does anything. The aspects answer is empty, so no entry counts as having
    // evidence, and `year` stays 0 until a frame sets it.
    void prepare(PupilWindowHost &, const PupilWindowModes &) override {}
    core::PerAspect<bool> aspectsWithEvidence(double, int) override { return {}; }
    void showForAspect(int, int, int) override {}
    void setYear(int y) override { year = y; }
    void setSubject(int) override {}
    void refresh() override {}
    QWidget *widget() override { return nullptr; }
    int year = 0;
};

TEST(DataEntry, ManualEditIsYellowUntilSavedThenTellsItsHistoryRow) {
    World w;
    DataEntry &de = *w.entry;
    ASSERT_EQ(de.baseHint(EntryKind::Result), "Current result");
    const int before = de.look(results(kReading)).code;
    // The present code is passed along so that the new one differs from it; otherwise there would
    // be no edit to show.
    const int now = w.anyCode(kReading, before);

    const int saves = w.host.saveStates;
    ASSERT_TRUE(de.entryChanged(results(kReading), now));
    // The frame tells its host of the edit so that Save can be enabled. How many times it does so
    // is left open, only that it does.
    EXPECT_GT(w.host.saveStates, saves);
    EntryLook l = de.look(results(kReading));
    EXPECT_EQ(l.code, now);
    EXPECT_EQ(l.background, EntryBackground::Yellow);
    EXPECT_EQ(l.font, EntryFont::WindowText);
    EXPECT_EQ(l.hint, "Current result - Manual edit, pending save");
    // The other entries keep their look.
    EXPECT_EQ(de.look(results(kWriting)).background, EntryBackground::Window);
    // Pale yellow is the ordinary ground of a target entry, so it is no sign of an edit here.
    EXPECT_EQ(de.look(target1(kWriting)).background, EntryBackground::PaleYellow);

    // The post is made on the table itself. The audit row and the entry's new look both have to
    // follow from it, without a call to the frame.
    w.current().post();
    core::TableComponent &h = w.history(0);
    // The same key at both ends limits the walk to this pupil's rows. The scope is cleared
    // afterwards because the frame reads the same history table when it makes the hints.
    h.setScope(core::pupilKey(w.pupil), core::pupilKey(w.pupil));
    std::vector<std::pair<std::string, int>> rows;
    double stamp = 0;
    for (h.first(); !h.eof(); h.next()) {
        rows.emplace_back(core::trimmedRight(h.field("SUBJECT").asText()),
                          static_cast<int>(h.field("METHOD_ID").asNumber()));
        stamp = h.field("TIMESTAMP").asNumber();
    }
    h.clearScope();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::make_pair(std::string("READING"), w.method("AUD_ManualEdit")));
    l = de.look(results(kReading));
    EXPECT_EQ(l.background, EntryBackground::Window);
    // A search that may match only at position 0 is a starts-with test. The time of saving is not
    // known beforehand, so the next check compares just the length, which allows for the 19
    // characters of the time stamp.
    EXPECT_EQ(l.hint.rfind("Current result - Manual edit, ", 0), 0u) << l.hint;
    EXPECT_EQ(l.hint.size(), std::string("Current result - Manual edit, dd/mm/yyyy hh:mm:ss").size()) << l.hint;
    (void)stamp;
}

TEST(DataEntry, OriginsOfEachValue) {
    World w;
    const std::string Y = y(w.year), Y1 = y(w.year - 1), Yn = y(w.year + 1);
    // Covers what the look-up does with the newest row and the one under it. A score conversion
    // does not hide where the value came from: the earlier method still gives the text, the time
    // and the colour, and the conversion is added at the end. With nothing under it the base hint
    // is used.
    struct Case {
        int entry;
        std::vector<const char *> methods;  // oldest first
        std::string hint;                   // "*" : the rest follows the method's description
        EntryFont font;
    };
    const std::string stampLike = "dd/mm/yyyy hh:mm:ss";
    const std::vector<Case> cases = {
        {results(kReading), {"AUD_RollForward"}, "Result carried forward from Summer " + Y1, EntryFont::Gray},
        {target1(kReading),
         {"AUD_RollForward"},
         "Target for Summer " + Y + " carried forward from Summer " + Y1,
         EntryFont::Gray},
        {results(kWriting), {"AUD_Baseline"}, "Baseline carried back from Autumn " + Yn, EntryFont::Gray},
        {results(kSpeaking), {"AUD_ScoreConversion"}, "Current result - score conversion", EntryFont::WindowText},
        {target1(kWriting),
         {"AUD_AutoTargets", "AUD_ScoreConversion"},
         "Current target for Summer " + Y + " (unverified) - " + w.description("AUD_AutoTargets") + ", *" +
             " - score conversion",
         EntryFont::Red},
        {results(kListening),
         {"AUD_ManualEdit", "AUD_ScoreConversion"},
         "Current result - " + w.description("AUD_ManualEdit") + ", * - score conversion",
         EntryFont::WindowText},
        {results(4), {}, "Current result", EntryFont::WindowText},
    };
    // One counter runs through all the cases, so each row is later than the one before it and the
    // methods of an entry keep their oldest-first order.
    int minute = 0;
    for (const Case &c : cases)
        for (const char *m : c.methods) w.addHistory(w.entry->entryField(c.entry), m, ++minute);
    w.entry->RefreshDataEntry();
    for (const Case &c : cases) {
        const EntryLook l = w.entry->look(c.entry);
        std::string want = c.hint;
        // The star is replaced by the 19 characters found at the same place in the real hint, so
        // everything except the time is compared. With "Current result - Manual edit, *" the star
        // is at 30, and characters 30 to 48 are taken over.
        if (auto star = want.find('*'); star != std::string::npos) {
            // The length is checked first, so that a hint that is too short fails with its text
            // shown and not with an exception from substr.
            ASSERT_GE(l.hint.size(), star + stampLike.size()) << l.hint;
            want.replace(star, 1, l.hint.substr(star, stampLike.size()));
        }
        EXPECT_EQ(l.hint, want) << w.entry->entryName(c.entry);
        EXPECT_EQ(l.font, c.font) << w.entry->entryName(c.entry);
    }
}

TEST(DataEntry, DefinitiveSourceResultsAreReadOnly) {
    struct Case {
        std::string source;
        const char *method;
        EntryFont font;
        bool overWritten;
    };
    // Blue means the newest value came from the import that belongs to the chosen source, purple
    // that something else wrote it. The last row shows that another source's import counts as
    // something else too.
    const std::vector<Case> cases = {
        {"B Squared", "AUD_ImportBSQ", EntryFont::Blue, false},
        {"B Squared", "AUD_ManualEdit", EntryFont::Purple, true},
        {"BAREonline", "AUD_ImportBAREonline", EntryFont::Blue, false},
        {"BAREonline", "AUD_ImportBSQ", EntryFont::Purple, true},
    };
    // The world is shared by all the cases and its history rows pile up. The rising minute makes
    // each case's row the newest, and that is the row that decides the colour.
    World w;
    int minute = 0;
    for (const Case &c : cases) {
        w.t.ctx.settings.DefinitiveSourceName = c.source;
        // All flags are cleared before Reading's is set, so that Reading is the one aspect the
        // source governs.
        w.t.ctx.aspects.ExternalSourceAspectFlags = {};
        w.t.ctx.aspects.ExternalSourceAspectFlags[kReading] = true;
        w.addHistory("READING", c.method, ++minute);
        w.entry->RefreshDataEntry();
        const EntryLook l = w.entry->look(results(kReading));
        EXPECT_TRUE(l.readOnly) << c.source;
        EXPECT_EQ(l.font, c.font) << c.source << " " << c.method;
        const std::string tail = " (may be over-written on next import from " + c.source + ")";
        // Compares two truth values: whether the hint ends in the warning, and whether it should.
        // The length is tested first because the subtraction would wrap round on a shorter hint.
        EXPECT_EQ(l.hint.size() > tail.size() && l.hint.substr(l.hint.size() - tail.size()) == tail, c.overWritten)
            << l.hint;
        // The lock covers results of the flagged aspect only: its target and the next aspect's
        // result stay open.
        EXPECT_FALSE(w.entry->look(target1(kReading)).readOnly);
        EXPECT_FALSE(w.entry->look(results(kWriting)).readOnly);
        // The refusal is in the logic itself, so a value is turned away even if a control were to
        // let the user enter one.
        EXPECT_FALSE(w.entry->entryChanged(results(kReading), w.anyCode(kReading, l.code)));
    }
}

TEST(DataEntry, AveragesByGroup) {
    World w;
    core::AppContext &ctx = w.t.ctx;
    const int nc = w.anyCode(kReading, 0);
    std::vector<std::pair<std::string, int>> values;
    // All 26 results start at 0, which means no result. An average leaves such entries out of both
    // the sum and the count.
    for (int a = 0; a < 26; ++a) values.emplace_back(ctx.aspects.AspectResultFields[static_cast<std::size_t>(a)], 0);
    values[12].second = nc;  // ART only
    w.store(values);
    w.entry->RefreshDataEntry();
    DataEntry &de = *w.entry;
    // A group with no results has no average and shows an empty text, not a zero.
    EXPECT_EQ(de.averageText(AverageGroup::Core, EntryKind::Result), "");
    EXPECT_EQ(de.averageText(AverageGroup::LL, EntryKind::Result), "");
    const double art = core::ScoreOfCode(ctx.lookups.Levels, nc);
    // With one result present the average is that result's own score. Had the zeros been counted,
    // Overall would be a twenty-sixth of it.
    EXPECT_DOUBLE_EQ(de.average(AverageGroup::FND, EntryKind::Result), art);
    EXPECT_DOUBLE_EQ(de.average(AverageGroup::All, EntryKind::Result), art);

    // PSHE and RE count in Overall only above 0.
    const int other = w.anyCode(kPshe, nc);
    values[kPshe].second = other;
    w.store(values);
    de.RefreshDataEntry();
    // Two results now count, so the divisor is 2.
    EXPECT_DOUBLE_EQ(de.average(AverageGroup::All, EntryKind::Result),
                     (art + core::ScoreOfCode(ctx.lookups.Levels, other)) / 2);

    // Leaving an unchanged entry recomputes nothing; a changed PSHE only Overall.
    de.entryEntered(results(kReading));
    de.entryExited(results(kReading));
    EXPECT_TRUE(de.lastRecomputed().empty());
    // The three calls belong together and in this order: entering notes the value, the change
    // alters it, and leaving compares the two to decide which averages to work out again.
    de.entryEntered(results(kRe));
    ASSERT_TRUE(de.entryChanged(results(kRe), other));
    de.entryExited(results(kRe));
    const std::vector<std::pair<AverageGroup, EntryKind>> only = {{AverageGroup::All, EntryKind::Result}};
    EXPECT_EQ(de.lastRecomputed(), only);
    // RE was given the same code as PSHE, so the sum holds that score twice next to ART's, over
    // three results.
    EXPECT_DOUBLE_EQ(de.average(AverageGroup::All, EntryKind::Result),
                     (art + 2 * core::ScoreOfCode(ctx.lookups.Levels, other)) / 3);
    // A changed Reading: LL, Core and Overall.
    de.entryEntered(results(kReading));
    // Reading had no result until now, so this is a real change although the code is the one ART
    // has.
    ASSERT_TRUE(de.entryChanged(results(kReading), nc));
    de.entryExited(results(kReading));
    const std::vector<std::pair<AverageGroup, EntryKind>> ll = {{AverageGroup::LL, EntryKind::Result},
                                                                {AverageGroup::Core, EntryKind::Result},
                                                                {AverageGroup::All, EntryKind::Result}};
    EXPECT_EQ(de.lastRecomputed(), ll);
    // Reading is the only core result present, so the group's average must read as the level of
    // that one code.
    EXPECT_EQ(de.averageText(AverageGroup::Core, EntryKind::Result),
              core::ScoreToLevelText(ctx.lookups.Levels, "NC", core::ScoreOfCode(ctx.lookups.Levels, nc)));
    w.current().cancel();
}

TEST(DataEntry, CopyToAllGroupsSkipsAspectsWhoseScaleLacksTheCode) {
    World w;
    core::AppContext &ctx = w.t.ctx;
    DataEntry &de = *w.entry;
    // An NC level: on the full scale but not on the P scale.
    const int nc = w.codeOnly(ctx.lookups.NcOnlyLevelKeys, ctx.lookups.PsdLevelKeys);
    ASSERT_GT(nc, 0);

    DataMenu m = de.DataComboContextPopup(results(kReading));
    EXPECT_TRUE(m.miCopyAll.visible);
    EXPECT_EQ(m.miCopyAll.caption, "Copy current result for READING to all aspects for ALL subject groups");
    EXPECT_TRUE(m.miCopySubject.visible);
    EXPECT_EQ(m.miCopySubject.caption, "Copy current result for READING to all LANGUAGE AND LITERACY aspects");
    // These aspects do not head a group and offer no copying. Reading offers both kinds, and the
    // heads of the other groups, in the next loop, offer copying within their own group only.
    for (int a : {1, 2, 5, 9, 13, 24}) {
        m = de.DataComboContextPopup(results(a));
        EXPECT_FALSE(m.miCopyAll.visible) << a;
        EXPECT_FALSE(m.miCopySubject.visible) << a;
        EXPECT_FALSE(m.N1.visible) << a;
    }
    for (int a : {4, 8, 12, 23}) {
        m = de.DataComboContextPopup(target1(a));
        EXPECT_FALSE(m.miCopyAll.visible) << a;
        EXPECT_TRUE(m.miCopySubject.visible) << a;
    }

    std::vector<int> before;
    // Taken before the first edit, so it serves both as the value expected where the copy is
    // skipped and as the one expected after the cancel.
    for (int a = 0; a < 26; ++a) before.push_back(de.look(results(a)).code);
    ASSERT_TRUE(de.entryChanged(results(kReading), nc));
    // The loops above moved the menu to other entries. It has to be opened on Reading again, since
    // the copy takes its value and its kind from the entry the menu was last opened on.
    de.DataComboContextPopup(results(kReading));
    de.miCopyAllClick();
    for (int a = 0; a < 26; ++a) {
        // Level type 1 marks an aspect on the P scale, which lacks this code. Such an aspect keeps
        // its old value and does not become empty.
        const bool psOnly = ctx.lookups.AspectLevelTypes[static_cast<std::size_t>(a)] == 1;
        EXPECT_EQ(de.look(results(a)).code, psOnly ? before[static_cast<std::size_t>(a)] : nc) << a;
    }
    // The whole copy is one pending edit of the year record, so a single cancel takes back every
    // aspect.
    w.current().cancel();
    EXPECT_EQ(de.look(results(kWriting)).code, before[kWriting]);
}

TEST(DataEntry, VerifyingAutomaticTargets) {
    AutoTargetWorld w;
    DataEntry &de = *w.entry;
    const std::string base = de.baseHint(EntryKind::Target1);
    // The full hints are kept because they contain the time of the automatic target. After a
    // cancel the same text must come back, not just the same colour.
    const std::string redRead = de.look(target1(kReading)).hint;
    const std::string redWrite = de.look(target1(kWriting)).hint;
    for (int a : {kReading, kWriting}) {
        EXPECT_EQ(de.look(target1(a)).font, EntryFont::Red) << a;
        EXPECT_NE(de.look(target1(a)).hint.find(" (unverified) - "), std::string::npos);
    }
    EXPECT_EQ(de.look(target1(kSpeaking)).font, EntryFont::WindowText);

    DataMenu m = de.DataComboContextPopup(target1(kReading));
    EXPECT_TRUE(m.miVerifyAll.visible);
    EXPECT_TRUE(m.miVerifyAll.enabled);
    // Nothing is pending yet, so there is no verification to take back.
    EXPECT_FALSE(m.miUnverifyAll.enabled);
    EXPECT_EQ(m.miVerifyAll.caption, "Verify all unverified targets for Summer " + y(w.year));
    EXPECT_TRUE(m.miVerifySubject.visible);
    EXPECT_EQ(m.miVerifySubject.caption,
              "Verify all unverified targets for Summer " + y(w.year) + " for LANGUAGE AND LITERACY");
    EXPECT_TRUE(m.miVerifyAspect.visible);
    EXPECT_EQ(m.miVerifyAspect.caption, "Verify target for Summer " + y(w.year) + " for READING");
    // Results offer no verification.
    m = de.DataComboContextPopup(results(kReading));
    EXPECT_FALSE(m.miVerifyAll.visible);
    EXPECT_FALSE(m.miVerifyAspect.visible);

    // Verify all, then the window's Cancel: red again.
    de.DataComboContextPopup(target1(kReading));
    de.miVerifyAllClick();
    for (int a : {kReading, kWriting}) {
        EXPECT_EQ(de.look(target1(a)).font, EntryFont::Green);
        EXPECT_EQ(de.look(target1(a)).hint, base + " - verified pending save");
    }
    // Verifying puts the year record in edit, so it is saved or dropped with the rest of the
    // record by the window's Save and Cancel.
    EXPECT_EQ(w.current().state(), dbf::CursorState::Edit);
    // No refresh is called after this: the frame itself notices the cancel and forgets its pending
    // verifications.
    w.current().cancel();
    EXPECT_EQ(de.look(target1(kReading)).font, EntryFont::Red);
    EXPECT_EQ(de.look(target1(kReading)).hint, redRead);

    // Verify all, cancel one aspect: that aspect's own colour and hint.
    de.DataComboContextPopup(target1(kReading));
    de.miVerifyAllClick();
    // The single-aspect command is a switch. On a target with a pending verification its caption
    // offers to cancel, and the same click that verifies then takes it back.
    m = de.DataComboContextPopup(target1(kWriting));
    EXPECT_EQ(m.miVerifyAspect.caption,
              "Cancel pending verification of target for Summer " + y(w.year) + " for WRITING");
    de.miVerifyAspectClick();
    EXPECT_EQ(de.look(target1(kWriting)).font, EntryFont::Red);
    EXPECT_EQ(de.look(target1(kWriting)).hint, redWrite);
    EXPECT_EQ(de.look(target1(kReading)).font, EntryFont::Green);
    m = de.DataComboContextPopup(target1(kReading));
    // One pending verification, Reading's, is enough to enable the command.
    EXPECT_TRUE(m.miUnverifyAll.enabled);

    // Verify the rest and save: AUD_TargetsVerified rows, TGT1_VERFD set, ordinary targets.
    de.DataComboContextPopup(target1(kWriting));
    de.miVerifyAspectClick();
    // The post turns pending verifications into history rows. Writing was switched off and on
    // again and must still give one row, so the count below is 2: one for Reading and one for
    // Writing.
    w.current().post();
    EXPECT_TRUE(w.current().field("TGT1_VERFD").asLogical());
    core::TableComponent &h = w.history(0);
    int verified = 0;
    h.setScope(core::pupilKey(w.pupil), core::pupilKey(w.pupil));
    for (h.first(); !h.eof(); h.next())
        if (static_cast<int>(h.field("METHOD_ID").asNumber()) == w.method("AUD_TargetsVerified")) ++verified;
    h.clearScope();
    EXPECT_EQ(verified, 2);
    de.RefreshDataEntry();
    // The newest row of both targets is now the verification, so neither counts as automatic any
    // more and the red is gone for good, not only while pending.
    EXPECT_FALSE(de.checkAutoTargets(EntryKind::Target1));
    EXPECT_EQ(de.look(target1(kReading)).font, EntryFont::WindowText);
}

TEST(DataEntry, LockedRecordAndFutureYear) {
    World w;
    DataEntry &de = *w.entry;
    const int before = de.look(results(kReading)).code;
    // A second cursor on the same file, opened with the same password, plays the other user. It
    // locks the very record the frame shows.
    dbf::Cursor other;
    dbf::CursorOptions o;
    o.password = w.t.ctx.tablePassword();
    other.open(w.current().filePath(), o);
    ASSERT_TRUE(other.lockRecord(w.current().recno()));
    // An edit needs the record lock first. When that is refused the entry must keep its old code
    // and the table must stay in browse, or the window would offer to save a change that was not
    // taken.
    EXPECT_FALSE(de.entryChanged(results(kReading), w.anyCode(kReading, before)));
    // The pupil data module tells the user (through the program's interface, here the start-up's).
    EXPECT_EQ(w.t.startupUi.lastMessage().text, "Record is locked by another user.");
    EXPECT_EQ(de.look(results(kReading)).code, before);
    EXPECT_EQ(w.current().state(), dbf::CursorState::Browse);
    other.unlockRecord(w.current().recno());
    other.close();

    EvidenceYear evidence;
    de.setEvidence(&evidence);
    ASSERT_TRUE(de.SetFrameYear(y(w.year)));
    core::TableComponent *table = de.frameTable();
    // A refused year must change nothing: the table, the year and the evidence page all stay as
    // the accepted call left them. The year is therefore checked before any of them is touched.
    EXPECT_FALSE(de.SetFrameYear(y(w.year + 1)));
    EXPECT_EQ(w.t.ui.lastMessage().text, "Invalid sFrameYear, greater than ThisYear");
    EXPECT_EQ(de.frameTable(), table);
    EXPECT_EQ(de.frameYear(), w.year);
    // The window's evidence page stays on the year shown.
    EXPECT_EQ(evidence.year, w.year);
    // The evidence object is declared after the world and so is destroyed first. The frame must
    // let go of it before that, or it would be left with a pointer to nothing.
    de.setEvidence(nullptr);
}

TEST(DataEntry, TargetColumnsEarlierYearsTabOrderAndHistoryMenu) {
    World w;
    core::AppContext &ctx = w.t.ctx;
    DataEntry &de = *w.entry;
    ctx.targets.CurrentTargetsOn = true;
    ctx.targets.YearAheadTargetsOn = false;
    // prepare reads the target settings again; the refresh after it then fills in only the columns
    // that remain.
    de.prepare(w.host.m);
    de.RefreshDataEntry();
    EXPECT_TRUE(de.look(target1(kReading)).visible);
    EXPECT_FALSE(de.look(entryOf(EntryKind::Target2, kReading)).visible);
    EXPECT_FALSE(de.targetColumnVisible(EntryKind::Target2));
    EXPECT_EQ(de.resultsCaption(), "Current results and targets for Summer " + y(w.year));
    // A hidden column's averages are not worked out at all, so it must not turn up among the
    // recomputed ones.
    for (const auto &[group, kind] : de.lastRecomputed()) EXPECT_NE(kind, EntryKind::Target2);

    // The year before: blue and read-only unless in historic edit.
    ASSERT_TRUE(ctx.years.hasSlot(1));
    EXPECT_FALSE(de.ShowFrameForYearTab(3));  // the year shown: nothing recoloured
    // The result tells whether the entries were recoloured, not whether the year was shown. Tab 4
    // is one year back and turns the entries blue, which gives true; asking for it again changes
    // nothing and gives false.
    EXPECT_TRUE(de.ShowFrameForYearTab(4));
    EXPECT_FALSE(de.ShowFrameForYearTab(4));
    EXPECT_EQ(de.frameYear(), w.year - 1);
    EXPECT_EQ(de.yearOffset(), 1);
    EXPECT_FALSE(de.FrameEditable());
    EXPECT_TRUE(de.look(results(kReading)).readOnly);
    EXPECT_EQ(de.look(results(kReading)).font, EntryFont::Blue);
    EXPECT_EQ(de.resultsCaption(), "Results and targets at Summer " + y(w.year - 1));
    EXPECT_EQ(de.baseHint(EntryKind::Result), "Result for Summer " + y(w.year - 1));
    w.host.m.HistoricEditMode = true;
    // The mode is taken over in prepare, and the year is then shown again so that the entries get
    // the look of an editable year.
    de.prepare(w.host.m);
    de.ShowFrameForYearTab(4);
    EXPECT_TRUE(de.FrameEditable());
    EXPECT_FALSE(de.look(results(kReading)).readOnly);
    EXPECT_EQ(de.look(results(kReading)).font, EntryFont::WindowText);

    // Tab orders.
    ctx.settings.DataEntryTabPreference = "";
    de.ApplyTabOrder();
    EXPECT_EQ(de.tabPreference(), "Vertical");
    // Vertical goes down a column first: the 26 results take places 0 to 25, and Reading's target
    // follows at 26.
    EXPECT_EQ(de.tabOrder().at(1), results(kWriting));
    EXPECT_EQ(de.tabOrder().at(26), target1(kReading));
    ctx.settings.DataEntryTabPreference = "Horizontal";
    de.ApplyTabOrder();
    // Horizontal goes along an aspect's row first. Writing starts at 3 and not at 2, so each row
    // takes three places although the year-ahead column is switched off here.
    EXPECT_EQ(de.tabOrder().at(1), target1(kReading));
    EXPECT_EQ(de.tabOrder().at(3), results(kWriting));

    // The history menu of the current year.
    w.host.m.HistoricEditMode = false;
    de.prepare(w.host.m);
    de.RefreshDataEntry();
    ctx.user.IsSystemManager = false;
    // The summary line is shown to this user but disabled, because Reading has no history yet. The
    // detail line is hidden from a user who is not a system manager.
    DataMenu m = de.DataComboContextPopup(results(kReading));
    EXPECT_TRUE(m.miViewSummary.visible);
    EXPECT_EQ(m.miViewSummary.caption, "View summary audit history for READING current result");
    EXPECT_FALSE(m.miViewSummary.enabled);
    EXPECT_FALSE(m.miViewDetail.visible);
    w.addHistory("READING", "AUD_ManualEdit", 1);
    // The row for Writing is there to be left out: the request below may return Reading's row
    // only.
    w.addHistory("WRITING", "AUD_ManualEdit", 2);
    ctx.user.IsSystemManager = true;
    ctx.settings.MainInstallation = true;
    m = de.DataComboContextPopup(results(kReading));
    EXPECT_TRUE(m.miViewSummary.enabled);
    EXPECT_TRUE(m.miViewDetail.visible);
    EXPECT_TRUE(m.miViewDetail.enabled);
    // Acts on the entry of the last menu, Reading's result. True asks for the detailed history;
    // the last line of the test asks for the summary, whose caption differs.
    auto request = de.ViewHistoryClick(true);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->caption, "History for READING result for " + y(w.year - 1) + "/" + y(w.year));
    EXPECT_EQ(request->targetKind, "Results");
    int rows = 0;
    for (dbf::Cursor &h = request->rows->table(); !h.eof(); h.next()) {
        EXPECT_EQ(core::trimmedRight(h.field("SUBJECT").asText()), "READING");
        ++rows;
    }
    EXPECT_EQ(rows, 1);
    // The request limits the history table for as long as it lives. Letting it go must lift that
    // limit, since the frame goes on reading the same table.
    request.reset();
    EXPECT_FALSE(w.history(0).hasScope());
    EXPECT_EQ(de.ViewHistoryClick(false)->caption, "READING result for " + y(w.year - 1) + "/" + y(w.year));
}

// Two per-pupil windows open on different years: each evidence page shows its own window's year,
// whichever window moved last.
TEST(DataEntry, EachWindowsEvidencePageKeepsItsOwnYear) {
    World w;
    // The steps below go one year back, which needs a table for that year.
    ASSERT_TRUE(w.t.ctx.years.hasSlot(1));
    DataEntry &first = *w.entry;
    EvidenceYear firstEvidence, secondEvidence;
    first.setEvidence(&firstEvidence);
    // A second frame over the same context, so both share the tables and settings. The year shown
    // and the evidence page are the things each must keep for itself.
    DataEntry second(dataEntryData(w.t.ctx), w.t.ui, DataEntryServices{w.t.handlers(), w.t.startup->auditTrail()});
    second.setEvidence(&secondEvidence);
    second.InitialiseDataEntryFrame(w.host);
    second.prepare(w.host.m);

    struct Step {
        DataEntry *frame;
        int year;
    };
    const Step steps[] = {
        {&first, w.year}, {&second, w.year - 1}, {&first, w.year}, {&second, w.year}, {&first, w.year - 1}};
    // Start from the years the pages have now, so the first comparison is right even for a page
    // that has not been moved yet.
    int firstYear = firstEvidence.year, secondYear = secondEvidence.year;
    // Only the moved frame's expected year changes, yet both frames and both pages are compared
    // after each step. A year kept in shared state would show up as a change in the frame that
    // stood still.
    for (const Step &s : steps) {
        ASSERT_TRUE(s.frame->SetFrameYear(y(s.year)));
        (s.frame == &first ? firstYear : secondYear) = s.year;
        EXPECT_EQ(firstEvidence.year, firstYear);
        EXPECT_EQ(secondEvidence.year, secondYear);
        EXPECT_EQ(first.frameYear(), firstYear);
        EXPECT_EQ(second.frameYear(), secondYear);
    }
    // Only the first frame has to be detached, because it belongs to the world and outlives the
    // evidence objects. The second is declared after them and is gone before they are.
    first.setEvidence(nullptr);
}

}  // namespace
}  // namespace tarlo::pupils::test
