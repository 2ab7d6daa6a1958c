// The evidence page, its actions and the listings over the School demo tree: the first pupil's
// evidence rows are replaced by the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/base/Year.h"
#include "pupils/ShowPupilDataWindow.h"
#include "pupils/evidence/EvidencePage.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/pupils/DataEntryWorld.h"
#include "pupils/evidence/EvidenceContext.h"

namespace tarlo::pupils::evidence {
namespace {

// Positions in AspectResultFields and in the other per-aspect lists, so one number picks a field,
// a code and a button alike.
constexpr int kReading = 0, kData = 7;

// The year-data frame's world: the window's tables open on the first pupil, in edit mode.
struct PageWorld : pupils::test::World {
    // Empties the evidence table, puts recorders in place of the page's dialogs and programs, and
    // only then builds the page with them. The host is set before prepare is called. The recorders
    // hold this, so a PageWorld must stay where it was built and not be copied or moved.
    PageWorld() {
        core::TableComponent &e = evidence();
        for (e.first(); !e.isEmpty() && !e.eof(); e.first()) e.deleteRecord();
        // Notes the call as "mode|year|source", such as "Add|2011|" followed by the path, then
        // lets onForm play the user. With no onForm set, the form counts as cancelled.
        services.form = [this](const std::string &mode, const std::string &y, const std::string &source) {
            forms.push_back(mode + "|" + y + "|" + source);
            return onForm ? onForm(mode) : false;
        };
        services.showBrowser = [this](const BrowserRequest &r) { browsers.push_back(r); };
        services.launch = [this](const EvidenceItem &i) { launched.push_back(i.fileName); };
        services.report = [this](core::Year y, bool print) {
            reports.push_back(y.text() + (print ? " print" : " save"));
        };
        page = std::make_unique<EvidencePage>(evidenceParts(t.ctx), t.ui, services);
        page->setHost(&host);
        page->prepare(host.m);
    }

    core::TableComponent &evidence() { return t.ctx.dmPupilData.taEvidence; }

    // Writes the row straight into the table, past the page. A page that has already loaded its
    // year does not know of it until refresh or another setYear.
    void add(int y, const std::string &file, const std::string &summary, std::initializer_list<int> aspects) {
        core::TableComponent &e = evidence();
        e.append();
        e.setField("YEAR", dbf::Value::text(std::to_string(y)));
        e.setField("PUPIL_ID", dbf::Value::number(pupil));
        e.setField("FILENAME", dbf::Value::text(file));
        e.setField("SUMMARY", dbf::Value::text(summary));
        // Sets all marks to false first, so a row added with an empty list is truly without any
        // aspect.
        for (const std::string &f : t.ctx.aspects.AspectResultFields) e.setField(f, dbf::Value::logical(false));
        for (int a : aspects)
            e.setField(t.ctx.aspects.AspectResultFields[static_cast<std::size_t>(a)], dbf::Value::logical(true));
        e.post();
    }

    // Rows: handling data only; reading; none; reading of last year.
    void addFour() {
        // Only rows are made; the named files do not exist on disk, and the tests using them do
        // not need them.
        add(year, "9_1.jpg", "Measuring", {kData});
        add(year, "9_2.txt", "Reading log", {kReading});
        add(year, "9_3.doc", "Untagged", {});
        add(year - 1, "9_4.jpg", "Old book", {kReading});
    }

    // Sorted, so the tests do not depend on the order in which the page lists its items; expected
    // lists therefore have to be written alphabetically.
    std::vector<std::string> summaries(const std::vector<EvidenceItem> &items) const {
        std::vector<std::string> out;
        for (const EvidenceItem &i : items) out.push_back(i.summary);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string code(int aspect) const { return t.ctx.lookups.AspectCodes[static_cast<std::size_t>(aspect)]; }
    std::string pupilName() const {
        return core::fieldText(t.ctx.dmPupilData.taMinus0, "FORENAME") + " " +
               core::fieldText(t.ctx.dmPupilData.taMinus0, "SURNAME");
    }

    // Declared before the page, so the page is destroyed before its services.
    EvidencePageServices services;
    std::unique_ptr<EvidencePage> page;
    std::function<bool(const std::string &)> onForm;
    std::vector<std::string> forms, launched, reports;
    std::vector<BrowserRequest> browsers;
};

TEST(EvidencePage, ListingsOfAnAspectAndOfASubjectGroup) {
    PageWorld w;
    w.addFour();
    // Mathematics finds the row with only Handling data; group 6 lists the whole year.
    auto maths = w.page->listForGroup(w.year, 1);
    // The listing is empty when nothing is found, so the test must stop here before it is
    // dereferenced.
    ASSERT_TRUE(maths);
    EXPECT_EQ(w.summaries(maths->items), std::vector<std::string>{"Measuring"});
    EXPECT_EQ(maths->caption, "Evidence for " + std::to_string(w.year) + " supporting '" +
                                  w.t.ctx.lookups.Subjects.groupByCode("MA")->abbreviation + "'");
    // Group 6 does not filter by aspect: the untagged row is listed too. Last year's row is still
    // left out, as the year always applies.
    auto all = w.page->listForGroup(w.year, 6);
    ASSERT_TRUE(all);
    EXPECT_EQ(w.summaries(all->items), (std::vector<std::string>{"Measuring", "Reading log", "Untagged"}));
    auto reading = w.page->listForAspect(w.year, kReading);
    ASSERT_TRUE(reading);
    EXPECT_EQ(w.summaries(reading->items), std::vector<std::string>{"Reading log"});
    // The heading starts with the pupil's name, and the year group follows on a line of its own.
    // What stands between them is left open by these two checks.
    EXPECT_EQ(reading->pupil.substr(0, w.pupilName().size()), w.pupilName());
    EXPECT_NE(reading->pupil.find("\nNC Year "), std::string::npos);

    // None: the message, nothing opens.
    EXPECT_FALSE(w.page->listForAspect(w.year - 5, kReading));
    EXPECT_EQ(w.t.ui.messages().back().text, "There is no evidence for " + std::to_string(w.year - 5) + " supporting " +
                                                 w.code(kReading) + " for this child");
    // Neither of the aspects in use, 0 and 7, counts for group 2, so there is nothing to list
    // although the year has evidence.
    EXPECT_FALSE(w.page->listForGroup(w.year, 2));
}

TEST(EvidencePage, EvidenceButtonsAndTheirBrowser) {
    PageWorld w;
    w.addFour();
    w.page->setYear(w.year);
    const core::PerAspect<bool> found = w.page->aspectsWithEvidence(w.pupil, w.year);
    // Goes through all aspects, so a button lit by mistake fails as well. The untagged row lights
    // none.
    for (int a = 0; a < core::kAspectCount; ++a)
        EXPECT_EQ(found[static_cast<std::size_t>(a)], a == kReading || a == kData) << a;
    // Last year's only row is marked for reading, so this year's handling data must not leak into
    // it.
    EXPECT_FALSE(w.page->aspectsWithEvidence(w.pupil, w.year - 1)[kData]);

    w.page->showForAspect(kReading, 300, 100);
    ASSERT_EQ(w.browsers.size(), 1u);
    const BrowserRequest &r = w.browsers[0];
    // The browser's caption names the school year by both its calendar years, 2010/2011 for 2011,
    // while the message for no evidence below names just the second.
    EXPECT_EQ(r.caption, "Evidence for " + std::to_string(w.year - 1) + "/" + std::to_string(w.year) + " supporting '" +
                             w.code(kReading) + "'");
    EXPECT_NE(r.pupil.find(" (Summer " + w.t.ctx.years.yearText() + ")\nClass "), std::string::npos);
    // From the position 300, 100 the browser for aspect 0 goes 184 to the right and 150 down. For
    // aspect 12, checked below, it goes 110 to the left with the same drop, and the flag is set.
    EXPECT_EQ(r.placement, (BrowserPlacement{484, 250, false}));
    // Nothing is found, so a message appears and the number of browsers stays at one.
    w.page->showForAspect(20, 300, 100);  // PE: none
    EXPECT_EQ(w.browsers.size(), 1u);
    EXPECT_EQ(w.t.ui.messages().back().text,
              "There is no evidence for " + std::to_string(w.year) + " supporting " + w.code(20) + " for this child");

    EXPECT_EQ(placeForButton(12, 300, 100), (BrowserPlacement{190, 250, true}));
    // The browser keeps 20 away from the cursor: 100 becomes 120 on the right, while 800 of 1024
    // becomes 780 with the flag set, since it then lies on the left.
    EXPECT_EQ(placeByCursor(100, 297, 1024, 40), (BrowserPlacement{120, 190, false}));
    EXPECT_EQ(placeByCursor(800, 297, 1024, 40), (BrowserPlacement{780, 190, true}));
}

TEST(EvidencePage, SubjectTreeNarrowsTheYearsItems) {
    PageWorld w;
    w.addFour();
    w.page->setYear(w.year);
    // Three of the four rows; the one of last year does not count.
    EXPECT_EQ(w.page->items().size(), 3u);
    struct Case {
        int node;
        std::vector<std::string> shown;
    };
    // Node 1 finds both tagged rows, its narrower node 3 only the reading one. The root is more
    // than the sum of its subjects: "Untagged" has no aspect, so it appears under node 0 alone.
    for (const Case &c :
         {Case{7, {"Measuring"}}, Case{11, {"Measuring"}}, Case{3, {"Reading log"}},
          Case{1, {"Measuring", "Reading log"}}, Case{17, {}}, Case{0, {"Measuring", "Reading log", "Untagged"}}}) {
        w.page->setSubject(c.node);
        EXPECT_EQ(w.summaries(w.page->items()), c.shown) << c.node;
    }
    // "Other subjects" is not taken; Add only from the root.
    w.page->setSubject(3);
    // The refused choice leaves node 3 in force rather than falling back to the root.
    w.page->setSubject(kOtherSubjectsNode);
    EXPECT_EQ(w.page->subject(), 3);
    EXPECT_FALSE(w.page->action(EvidenceAction::Add).enabled);
    // "Old book" is last year's only row and is marked for reading, so it fits node 3 as well as
    // the root.
    w.page->setYear(w.year - 1);
    EXPECT_EQ(w.summaries(w.page->items()), std::vector<std::string>{"Old book"});
}

TEST(EvidencePage, ActionsByAccessAndRows) {
    PageWorld w;
    // The constructor has emptied the table, so the first check sees a year without rows.
    w.page->setYear(w.year);
    struct Expect {
        EvidenceAction a;
        bool visible, enabled;
    };
    // Visible and enabled are checked apart, because access decides the first and the rows the
    // second. The text and the action's number tell which check failed.
    auto check = [&](std::initializer_list<Expect> list, const char *when) {
        for (const Expect &e : list) {
            EXPECT_EQ(w.page->action(e.a).visible, e.visible) << when << " " << static_cast<int>(e.a);
            EXPECT_EQ(w.page->action(e.a).enabled, e.enabled) << when << " " << static_cast<int>(e.a);
        }
    };
    // Without rows only Add can be used; the others need an item to work on and are shown greyed
    // out.
    check({{EvidenceAction::Add, true, true},
           {EvidenceAction::Edit, true, false},
           {EvidenceAction::Delete, true, false},
           {EvidenceAction::Display, false, false},
           {EvidenceAction::Launch, true, false},
           {EvidenceAction::Print, true, false}},
          "edit, no rows");
    w.addFour();
    // The rows were added past the page, so it has to read the table again before its actions
    // change.
    w.page->refresh();
    check(
        {{EvidenceAction::Edit, true, true}, {EvidenceAction::Delete, true, true}, {EvidenceAction::Save, true, true}},
        "edit, rows");
    // "View" offers Display evidence, Launch, Print and Save only.
    w.host.m.PupilDataAccess = "View";
    // The new access takes effect through another prepare. Add, Edit and Delete are then hidden
    // but remain enabled, so a caller must look at both flags.
    w.page->prepare(w.host.m);
    check({{EvidenceAction::Add, false, true},
           {EvidenceAction::Edit, false, true},
           {EvidenceAction::Delete, false, true},
           {EvidenceAction::Display, true, true},
           {EvidenceAction::Launch, true, true},
           {EvidenceAction::Print, true, true},
           {EvidenceAction::Save, true, true}},
          "view");

    // A double click: the file above the picture box's bottom, the details below it.
    w.page->panelDoubleClick(1, 20, 145);
    w.page->panelDoubleClick(1, 100, 145);
    EXPECT_EQ(w.launched.size(), 1u);
    EXPECT_EQ(w.forms, std::vector<std::string>{"Display|" + std::to_string(w.year) + "|"});
    w.page->acPrintEvidenceExecute();
    w.page->acSaveEvidenceRprtExecute();
    EXPECT_EQ(w.reports,
              (std::vector<std::string>{std::to_string(w.year) + " print", std::to_string(w.year) + " save"}));
}

TEST(EvidencePage, AddFillsTheRowAndTheFormSavesOrCancelsIt) {
    PageWorld w;
    w.page->setYear(w.year);
    dbf::test::TempDir dir;
    // The space and the capital extension are deliberate test data: the summary must become the
    // name without its extension, while SRC_FNAME keeps the name unchanged.
    const std::string source = dir.file("Trip photo.JPG");
    std::ofstream(source) << "picture";

    // Cancelled in the form: nothing stays.
    std::string summary, fileName, folder, stamp, yearText;
    // Starts at -1 so that a form that was never called cannot pass for a row with no aspects
    // ticked.
    int ticked = -1;
    dbf::Date imported;
    // Runs in place of the form, while the new row is filled in but not yet posted. As cancelling
    // discards the row, its values are copied out here and compared after the action has returned.
    w.onForm = [&](const std::string &) {
        core::TableComponent &e = w.evidence();
        summary = core::trimmedText(e, "SUMMARY");
        fileName = core::trimmedText(e, "SRC_FNAME");
        folder = core::trimmedText(e, "SRC_FPATH");
        stamp = core::trimmedText(e, "SRC_FSTAMP");
        yearText = core::trimmedText(e, "YEAR");
        imported = e.field("IMPORTED").asDate();
        ticked = 0;
        for (const std::string &f : w.t.ctx.aspects.AspectResultFields) ticked += e.field(f).asLogical() ? 1 : 0;
        return false;
    };
    // The answer is laid ready before the action, which asks for the file while it runs.
    w.t.ui.answerFile(source);
    EXPECT_FALSE(w.page->acAddEvidenceExecute());
    EXPECT_EQ(w.forms, std::vector<std::string>{"Add|" + std::to_string(w.year) + "|" + source});
    EXPECT_EQ(w.t.ui.asked().back().file.title,
              "Select file to add as assessment evidence for " + std::to_string(w.year));
    EXPECT_EQ(summary, "Trip photo");
    EXPECT_EQ(fileName, "Trip photo.JPG");
    EXPECT_EQ(folder, dir.path());
    EXPECT_FALSE(stamp.empty());
    EXPECT_EQ(yearText, std::to_string(w.year));
    EXPECT_FALSE(imported.isBlank());
    EXPECT_EQ(ticked, 0);
    // Returning false has to undo the appended row completely: no item is listed, and the table is
    // back in browse state instead of waiting in an open insert.
    EXPECT_TRUE(w.page->items().empty());
    EXPECT_EQ(w.evidence().state(), dbf::CursorState::Browse);

    // Saved by the form: the page shows it and the window hears of it.
    w.onForm = [&](const std::string &) {
        w.evidence().setField("READING", dbf::Value::logical(true));
        w.evidence().post();
        return true;
    };
    w.t.ui.answerFile(source);
    EXPECT_TRUE(w.page->acAddEvidenceExecute());
    EXPECT_EQ(w.summaries(w.page->items()), std::vector<std::string>{"Trip photo"});

    // Cancelled file choice: nothing.
    w.t.ui.answerFile(std::nullopt);
    EXPECT_FALSE(w.page->acAddEvidenceExecute());
    EXPECT_EQ(w.forms.size(), 2u);
}

TEST(EvidencePage, DeleteAsksFirst) {
    PageWorld w;
    w.addFour();
    w.page->setYear(w.year);
    // Narrows the page to the one reading item, so it is clear which row the deletion below
    // applies to.
    w.page->setSubject(3);
    ASSERT_EQ(w.page->items().size(), 1u);
    const std::string question =
        "Are you sure you wish to delete 'Reading log' as an item of evidence for " + w.pupilName() + "?";
    // With No the question is still shown and the row must remain; the second round with Yes
    // starts from the same single item.
    w.t.ui.answer(ui::Button::No);
    EXPECT_FALSE(w.page->acDeleteEvidenceExecute());
    EXPECT_EQ(w.t.ui.messages().back().text, question);
    EXPECT_EQ(w.page->items().size(), 1u);
    w.t.ui.answer(ui::Button::Yes);
    EXPECT_TRUE(w.page->acDeleteEvidenceExecute());
    EXPECT_TRUE(w.page->items().empty());
    // Back at the root, "Measuring" and "Untagged" are left, which shows that one row was deleted
    // and not all of the year's.
    w.page->setSubject(0);
    EXPECT_EQ(w.page->items().size(), 2u);
}

}  // namespace
}  // namespace tarlo::pupils::evidence
