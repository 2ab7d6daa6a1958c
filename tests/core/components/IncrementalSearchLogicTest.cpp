// TvtkIncrementalSearch's search: what the box shows, where the cursor goes, which keys search,
// and the index-driven prefix search against the engine's own locate.
#include <gtest/gtest.h>

#include "core/base/Text.h"
#include "ComponentsTestSupport.h"
#include "core/components/binding/CursorSearch.h"
#include "core/components/binding/FieldText.h"
#include "core/components/logic/IncrementalSearchLogic.h"
#include "core/components/logic/Utf32.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::components {
namespace {

// Virtual key numbers for keyRelease, which searches or not by key. keyPress takes the character
// instead, so a typed "s" is a press of U's' followed by a release of 83. Backspace is 8 in both.
constexpr int kBackspace = 8, kLetterS = 83, kArrowDown = 40;

// Two schools; in school order the first surname beginning "SM" is SMYTHE, in surname order SMITH.
const std::vector<test::PupilRow> kPupils = {
    {"1111111", "TAYLOR", "Ann"},   {"2222222", "SMITH", "Jo"},     {"1111111", "SMYTHE", "Kim"},
    {"2222222", "ADAMS", "Lee"},    {"1111111", "Smithers", "Max"}, {"2222222", "ŁUCJA", "Ola"},
    {"2222222", "SMITHSON", "Pat"}, {"1111111", "BROWN", "Sam"},
};

// The orders a search box meets: none, the field leading the key, the field after the school.
struct Order {
    const char *name;
    const char *tag;         // empty: natural order
    const char *expression;  // of the extra tag
    bool caseInsensitive;
    // What planPrefixSearch has to choose for a case-blind search of SURNAME in this order. The
    // typing test also reads it to know which surname comes first.
    PrefixPlan plan;
};
// Both fixtures build their index file from these rows and three tests loop over them, so a new
// row widens all of those. An empty tag adds nothing to the index file and selects natural order
// through setOrder("").
const Order kOrders[] = {
    {"natural", "", "", false, PrefixPlan::Scan},
    {"surname", "SURNAME", "UPPER(SURNAME+FORENAME)", true, PrefixPlan::Seek},
    {"school and surname", "SCHSURNAME", "SCHOOL_NUM+UPPER(SURNAME+FORENAME)", true, PrefixPlan::SkipSeek},
    {"surname, case kept", "SURNAMECS", "SURNAME+FORENAME", false, PrefixPlan::Scan},  // a case-blind search
};

class PupilTable : public ::testing::Test {
protected:
    // The index is built through a separate cursor opened exclusively. That cursor is closed
    // before open() attaches the fixture's own cursor to the same table and index file.
    void SetUp() override {
        path = test::makePupils(dir, kPupils);
        dbf::Cursor c;
        c.open(path, {.mode = dbf::OpenMode::Exclusive});
        std::vector<dbf::TagDef> tags;
        for (const Order &o : kOrders)
            if (*o.tag)
                tags.push_back({.name = o.tag, .expression = o.expression, .caseInsensitive = o.caseInsensitive});
        c.createIndexFile(dir.file("SEARCH.NSX"), tags);
        c.close();
        open();
    }
    void open() {
        pupils.open(path);
        pupils.openIndexFile(dir.file("SEARCH.NSX"));
        source.setDataSet(&pupils);
    }
    // The field's text is trimmed on the right so that it can be compared with a plain literal
    // such as "SMITH".
    std::string surname() const { return core::trimmedRight(pupils.field("SURNAME").asText()); }

    // Members are destroyed in reverse order, so the data source and the cursor on the table are
    // gone before the folder object that holds their files.
    test::Scratch dir;
    std::string path;
    dbf::Cursor pupils;
    DataSource source;
    tarlo::test::ScriptedUserInterface asker;
};

// Runs 4 orders, with and without a filter, over 12 prefixes: 96 pairs of searches. The expected
// record is not written down but taken from locate(), so the two must agree on the order, the
// filter and the folding of case.
TEST_F(PupilTable, PrefixSearchFindsWhatLocateFindsInEveryOrder) {
    const std::vector<std::string> prefixes = {"S", "SM", "SMI", "SMITHS", "SMY", "smi",
                                               "A", "Ł",  "ł",   "BROWNE", "Z",   ""};
    for (const Order &o : kOrders) {
        pupils.setOrder(o.tag);
        for (bool filtered : {false, true}) {
            // Leaves five of the eight pupils: TAYLOR, SMYTHE, Smithers and BROWN by school, and
            // SMITHSON by forename. SMITH, ADAMS and ŁUCJA drop out, so "A" and "Ł" match
            // unfiltered and find nothing here.
            if (filtered)
                pupils.setFilter("SCHOOL_NUM <> \"2222222\" .or. FORENAME = \"Pat\"");
            else
                pupils.clearFilter();
            // The plan depends on the order alone; setting a filter must not change it.
            EXPECT_EQ(planPrefixSearch(pupils, "SURNAME", true).plan, o.plan) << o.name;
            for (const std::string &p : prefixes) {
                const std::string where = std::string(o.name) + (filtered ? ", filtered" : "") + ", " + p;
                // Both searches set out from the second row. The starting place matters because
                // the first row can be the match: in surname order, unfiltered, "A" belongs to
                // ADAMS at the very top.
                pupils.first();
                pupils.next();
                const std::uint32_t start = pupils.recno();
                dbf::LocateOptions options{.partial = true, .caseInsensitive = true};
                const bool expected = pupils.locate("SURNAME", dbf::Value::text(p), options);
                // Read whether or not locate() succeeded: after a failed search the prefix search
                // must leave the cursor on the same record as locate() does.
                const std::uint32_t expectedRecno = pupils.recno();
                pupils.goTo(start);
                int scrolls = 0;
                // Attached only after goTo(), so that the counter sees the moves of locatePrefix
                // alone.
                pupils.events().afterScroll = [&](dbf::Cursor &) { ++scrolls; };
                EXPECT_EQ(locatePrefix(pupils, "SURNAME", p, true), expected) << where;
                EXPECT_EQ(pupils.recno(), expectedRecno) << where;
                EXPECT_EQ(scrolls, expected ? 1 : 0) << where;  // once when found, never when not
                // The handler holds a reference to this pass's counter. It has to go before the
                // counter does, because the next pass moves the cursor with first() and next().
                pupils.events().afterScroll = nullptr;
            }
        }
    }
}

TEST_F(PupilTable, TypingShowsTheMatchHighlightedAndRedWhenNothingMatches) {
    for (const Order &o : kOrders) {
        pupils.setOrder(o.tag);
        IncrementalSearchLogic box(asker, "isSurname");
        box.setDataSource(&source);
        box.searchField = "SURNAME";
        box.showMatchText = true;
        box.upperCaseEntry = true;
        box.caseSensitivity = CaseSensitivity::CaseInsensitive;
        int searches = 0;
        box.onAfterSearch = [&](bool) { ++searches; };
        // One keystroke is two calls: the press edits the text and the release runs the search on
        // it. Leaving out either would type without searching or search the old text.
        auto type = [&](char32_t key, int vk) {
            box.keyPress(key);
            box.keyRelease(vk);
        };
        type(U's', kLetterS);
        type(U'm', 77);
        type(U'i', 73);
        // School 1111111 sorts first and holds BROWN, Smithers, SMYTHE and TAYLOR, so "SMI" stops
        // at Smithers, shown in capitals because of upperCaseEntry. In natural order the first
        // match is record 2, SMITH.
        EXPECT_EQ(box.textUtf8(), o.plan == PrefixPlan::SkipSeek ? "SMITHERS" : "SMITH") << o.name;
        // The selection begins after the three typed letters, so the next letter typed replaces
        // the completion.
        EXPECT_EQ(box.selStart(), 3) << o.name;
        EXPECT_EQ(box.colour(), SearchColour::WindowText) << o.name;
        const std::uint32_t found = pupils.recno();

        // The x replaces the highlighted rest: "SMI" plus "TH" becomes "SMIX", which no surname
        // begins with, so nothing is completed or highlighted.
        type(U'x', 88);
        EXPECT_EQ(box.textUtf8(), "SMIX") << o.name;
        EXPECT_EQ(box.selLength(), 0) << o.name;
        EXPECT_EQ(box.colour(), SearchColour::Red) << o.name;
        EXPECT_EQ(pupils.recno(), found) << o.name;  // where the last search that found put it

        type(8, kBackspace);
        // Only the first three letters are compared, because the completion after them differs
        // between orders (SMITH or SMITHERS).
        EXPECT_EQ(box.textUtf8().substr(0, 3), "SMI") << o.name;
        EXPECT_EQ(box.colour(), SearchColour::WindowText) << o.name;
        // Five keystrokes, five calls: s, m, i, the x that found nothing and Backspace. The
        // callback therefore runs for a failed search too.
        EXPECT_EQ(searches, 5) << o.name;
    }
}

TEST_F(PupilTable, BackspaceTakesTheCompletionAndOneLetter) {
    IncrementalSearchLogic box(asker, "isSurname");
    box.setDataSource(&source);
    box.searchField = "SURNAME";
    box.showMatchText = true;
    pupils.setOrder("SURNAME");
    for (char32_t k : {U'S', U'M', U'I'}) {
        box.keyPress(k);
        // The same key number serves for S, M and I: the release only decides whether to search,
        // and the text comes from the presses.
        box.keyRelease(kLetterS);
    }
    ASSERT_EQ(box.textUtf8(), "SMITH");
    ASSERT_EQ(box.selStart(), 3);
    // A press without its release, so no search completes the text again. "SMITH" loses the
    // highlighted "TH" and then the "I", which leaves "SM".
    box.keyPress(8);
    EXPECT_EQ(box.textUtf8(), "SM");
    // The caret is after the S with nothing highlighted, yet the letter removed is the final H.
    box.setEditState(U"SMITH", 1, 0);  // the caret moved: Backspace still acts at the end
    box.keyPress(8);
    EXPECT_EQ(box.textUtf8(), "SMIT");
}

TEST_F(PupilTable, OnlyKeysThatTypeSearch) {
    const struct {
        int vk;
        bool searches;
    } keys[] = {
        {8, true},   {32, true},  {46, true},   {48, true},  {65, true},  {96, true},  {111, true},  {186, true},
        {222, true}, {37, false}, {38, false},  {39, false}, {40, false}, {36, false}, {35, false},  {13, false},
        {9, false},  {27, false}, {112, false}, {16, false}, {17, false}, {18, false}, {145, false}, {33, false},
    };
    for (const auto &k : keys) {
        EXPECT_EQ(searchesOnRelease(k.vk), k.searches) << k.vk;
        // A new box for each key, so that lastSearched() cannot carry over from the key before.
        IncrementalSearchLogic box(asker, "isSurname");
        box.setDataSource(&source);
        box.searchField = "SURNAME";
        // Starts each key away from SMYTHE, so that standing on SMYTHE afterwards proves this
        // release searched.
        pupils.first();
        box.setEditState(U"SMY", 3, 0);
        box.keyRelease(k.vk);
        EXPECT_EQ(surname() == "SMYTHE", k.searches) << k.vk;
        EXPECT_EQ(box.lastSearched() == U"SMY", k.searches) << k.vk;
    }
}

TEST_F(PupilTable, ClearingTheBoxGoesToTheFirstRecord) {
    pupils.setOrder("SURNAME");
    IncrementalSearchLogic box(asker, "isSurname");
    box.setDataSource(&source);
    box.searchField = "SURNAME";
    bool called = false;
    // setEditState puts the text in without searching; the release on the next line does that.
    box.setEditState(U"T", 1, 0);
    box.keyRelease(84);
    ASSERT_EQ(surname(), "TAYLOR");
    // Attached after the search for "T", so that only the emptied box could set the flag.
    box.onAfterSearch = [&](bool) { called = true; };
    box.keyPress(8);
    // Emptying the box moves to the first record in the current order, ADAMS by surname, but does
    // not count as a search: onAfterSearch stays silent.
    box.keyRelease(kBackspace);
    EXPECT_EQ(surname(), "ADAMS");
    EXPECT_FALSE(called);
    box.keyRelease(kArrowDown);  // never searches
    EXPECT_EQ(surname(), "ADAMS");
}

TEST_F(PupilTable, CaseRuleComesFromTheIndexUnlessSet) {
    const struct {
        const char *tag;
        CaseSensitivity setting;
        bool sensitive;
    } cases[] = {
        {"SURNAME", CaseSensitivity::AutoDetect, false},
        {"SURNAMECS", CaseSensitivity::AutoDetect, true},
        {"", CaseSensitivity::AutoDetect, false},
        {"SURNAME", CaseSensitivity::CaseSensitive, true},
        {"SURNAMECS", CaseSensitivity::CaseInsensitive, false},
    };
    for (const auto &c : cases) {
        pupils.setOrder(c.tag);
        IncrementalSearchLogic box(asker);
        box.caseSensitivity = c.setting;
        // AutoDetect follows the flag of the current tag and is case-blind in natural order. An
        // explicit setting wins over the tag, as the last two rows show in both directions.
        EXPECT_EQ(box.caseSensitiveFor(pupils), c.sensitive) << c.tag << int(c.setting);
    }
    // Case-sensitive, "Smi" finds Smithers only.
    pupils.setOrder("SURNAMECS");
    IncrementalSearchLogic box(asker);
    box.setDataSource(&source);
    box.searchField = "SURNAME";
    box.setEditState(U"Smi", 3, 0);
    EXPECT_TRUE(box.search());
    EXPECT_EQ(surname(), "Smithers");
    // No surname begins with a small s, and this box leaves the entry's case as typed, so the
    // search reports failure.
    box.setEditState(U"smi", 3, 0);
    EXPECT_FALSE(box.search());
}

TEST_F(PupilTable, TheCallersOwnSearchGetsTheTextCutToTheField) {
    IncrementalSearchLogic box(asker);
    box.setDataSource(&source);
    box.searchField = "ADNO";  // six characters wide
    std::string given, field;
    // The callback's return value becomes the result of search(). The text it gets is shortened
    // first: ten digits typed for a six-character field arrive as "123456".
    box.onPerformCustomSearch = [&](dbf::Cursor &, const std::string &f, const std::string &text) {
        field = f;
        given = text;
        return true;
    };
    box.setEditState(U"1234567890", 10, 0);
    EXPECT_TRUE(box.search());
    EXPECT_EQ(field, "ADNO");
    EXPECT_EQ(given, "123456");
}

// Names in their own letters, found by what a data manager types: lower or upper case, with or
// without the marks, as the keys of a case-insensitive tag fold them.
class NamesInEveryScript : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of these rows matters: ZUBER has to stay record 7, because the test below
        // starts from that number.
        path = test::makePupils(dir, {{"1111111", "ΠΑΠΑΔΟΠΟΎΛΟΥ", "Eleni"},
                                      {"1111111", "PAPPAS", "Nick"},
                                      {"2222222", "ŻÓŁKIEWSKA-NOWAK", "Ola"},
                                      {"1111111", "YILMAZ", "Emre"},
                                      {"2222222", "TRẦN", "Minh"},
                                      {"1111111", "রহমান", "Anik"},
                                      {"2222222", "ZUBER", "Max"}});
        dbf::Cursor c;
        c.open(path, {.mode = dbf::OpenMode::Exclusive});
        std::vector<dbf::TagDef> tags;
        for (const Order &o : kOrders)
            if (*o.tag)
                tags.push_back({.name = o.tag, .expression = o.expression, .caseInsensitive = o.caseInsensitive});
        c.createIndexFile(dir.file("SEARCH.NSX"), tags);
        c.close();
        pupils.open(path);
        pupils.openIndexFile(dir.file("SEARCH.NSX"));
        source.setDataSet(&pupils);
    }

    test::Scratch dir;
    std::string path;
    dbf::Cursor pupils;
    DataSource source;
    tarlo::test::ScriptedUserInterface asker;
};

// Each of the ten entries is typed key by key into a new box, in four orders and with
// upperCaseEntry off and on, which makes 80 runs.
TEST_F(NamesInEveryScript, TypedLettersFindTheNameInEveryOrder) {
    const struct {
        std::u32string typed;
        const char *found;  // "" none
    } cases[] = {
        {U"παπ", "ΠΑΠΑΔΟΠΟΎΛΟΥ"},  // παπ
        {U"ΠΑΠΑδ", "ΠΑΠΑΔΟΠΟΎΛΟΥ"},
        {U"pap", "PAPPAS"},
        {U"żół", "ŻÓŁKIEWSKA-NOWAK"},  // żół
        {U"zol", "ŻÓŁKIEWSKA-NOWAK"},
        {U"yıl", "YILMAZ"},  // yıl
        {U"trầ", "TRẦN"},
        {U"tran", "TRẦN"},
        {U"রহ", "রহমান"},
        {U"ππ", ""},
    };
    for (const Order &o : kOrders) {
        pupils.setOrder(o.tag);
        for (bool upperCaseEntry : {false, true})
            for (const auto &c : cases) {
                const std::string where = std::string(o.name) + ", " + toUtf8(c.typed) + (upperCaseEntry ? ", upper" : "");
                IncrementalSearchLogic box(asker, "isSurname");
                box.setDataSource(&source);
                box.searchField = "SURNAME";
                box.upperCaseEntry = upperCaseEntry;
                box.caseSensitivity = CaseSensitivity::CaseInsensitive;
                // No entry typed below is a prefix of ZUBER, so a search that failed to move the
                // cursor cannot pass as a find. goTo takes a record number, which is the same in
                // all the orders.
                pupils.goTo(7);  // ZUBER
                bool found = false;
                // Overwritten by each search, so only the result after the last key counts: "ππ"
                // must end in failure even if its first π matched the Greek surname.
                box.onAfterSearch = [&](bool f) { found = f; };
                for (char32_t key : c.typed) {
                    box.keyPress(key);
                    // The release needs only a key number that counts as typing, so 65 stands in
                    // for any ASCII letter and 0xBA for the rest.
                    box.keyRelease(key < 0x80 ? 65 : 0xBA);  // a letter, and any other character key
                }
                // A first character of zero means the expected name is empty, that is, no match.
                // The record is then not checked.
                EXPECT_EQ(found, *c.found != 0) << where;
                if (*c.found) EXPECT_EQ(core::trimmedRight(pupils.field("SURNAME").asText()), c.found) << where;
            }
    }
}

TEST(IncrementalSearchLogic, WithoutDataTheBoxSaysWhatIsMissingOnEveryKey) {
    tarlo::test::ScriptedUserInterface asker;
    IncrementalSearchLogic box(asker, "isSurname");
    box.keyPress(U'S');
    box.keyRelease(kLetterS);
    box.keyPress(U'M');
    box.keyRelease(77);
    // Two keystrokes give two messages, so the warning comes on each release and not just once.
    // The check is an ASSERT because the lines below index the list.
    ASSERT_EQ(asker.messages().size(), 2u);
    EXPECT_EQ(asker.messages()[0].text, "DataSource not defined - object isSurname");
    EXPECT_EQ(asker.messages()[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(asker.messages()[0].buttons, ui::Buttons(ui::Button::Ok));
    // The letters stay in the box although no search could run, and lastSearched() stays empty for
    // the same reason.
    EXPECT_EQ(box.textUtf8(), "SM");
    EXPECT_TRUE(box.lastSearched().empty());

    // A data source without a data set is a separate case with its own message. The text "SM" is
    // still in the box, so a release alone is enough.
    DataSource empty;
    box.setDataSource(&empty);
    box.keyRelease(kLetterS);
    EXPECT_EQ(asker.lastMessage().text, "Dataset not defined for DataSource");
}

}  // namespace
}  // namespace tarlo::components
