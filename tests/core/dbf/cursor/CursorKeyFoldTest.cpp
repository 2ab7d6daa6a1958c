// Case-insensitive tags over numbers, dates and compound keys, and tags over character-counting
// functions, against orders the test works out on its own (printf, code points, std::sort).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "core/dbf/index/NsxFile.h"
#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::field;
using test::TempDir;

// The folded name and the three-character prefix are spelled out by hand, so the expected orders
// never pass through the folding or LEFT code under test.
struct Row {
    const char *name;
    const char *upperName;  // as a case-insensitive key holds it: upper case, letters folded
    const char *first3;     // the first three characters
    double amount;          // N 10,4
    double rate;            // F 12,7
    Date born;
};

// A record number is the array index plus one, because SetUp appends the rows in this order to an
// empty table. Rows 1 and 7 share an amount, a rate and a date; rows 1 and 3, and rows 2 and 5,
// share a folded name. Reordering the rows changes how ties fall.
const Row kRows[] = {
    {"smith", "SMITH", "smi", 1.03, 1.0236816, Date::fromYmd(2001, 5, 4)},
    {"Łucja", "LUCJA", "Łuc", 1.0237, 1.03, Date::fromYmd(1999, 12, 31)},
    {"Smith", "SMITH", "Smi", -5, 0.5, Date::fromYmd(2010, 1, 1)},
    {"Nguyễn", "NGUYEN", "Ngu", 0, -0.25, Date{}},
    {"łucja", "LUCJA", "łuc", 12345.5, 99.1234567, Date::fromYmd(2001, 5, 5)},
    {"adams", "ADAMS", "ada", 7.25, 3, Date::fromYmd(1980, 7, 15)},
    {"Luc", "LUC", "Luc", 1.0300, 1.0236816, Date::fromYmd(2001, 5, 4)},
};

// Stands in for STR(AMOUNT,10,4): 12345.5 gives "12345.5000", which fills all ten places, and -5
// gives three spaces and "-5.0000".
std::string str10(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10.4f", v);
    return buf;
}

// Counts bytes, not characters, and never shortens, since the target is the larger of the two
// sizes. "Łuc" is four bytes, so a width of 12 adds eight spaces.
std::string padded(std::string s, std::size_t width) {
    s.resize(std::max(s.size(), width), ' ');
    return s;
}

// Record numbers in the order `less` gives, ties by record number.
template <typename Less>
std::vector<std::uint32_t> sortedBy(Less less) {
    std::vector<std::uint32_t> recnos(std::size(kRows));
    std::iota(recnos.begin(), recnos.end(), 1u);
    // Stability keeps tied rows in record order, as the numbers start out ascending. Records count
    // from 1, hence the minus one when indexing.
    std::stable_sort(recnos.begin(), recnos.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return less(kRows[a - 1], kRows[b - 1]); });
    return recnos;
}

class FoldedTags : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("Folded.dbf");
        // The tags are created with the empty table, so their keys come from posting rows, not
        // from a reindex. FIRST3 leaves out the case-insensitive option that the other five set.
        Cursor::create(path,
                       {field("NAME", FieldType::Character, 20), field("AMOUNT", FieldType::Numeric, 10, 4),
                        field("RATE", FieldType::Float, 12, 7), field("BORN", FieldType::Date)},
                       {{"AMOUNT", "AMOUNT", "", true},
                        {"RATE", "RATE", "", true},
                        {"BORN", "BORN", "", true},
                        {"NAMEAMT", "NAME+STR(AMOUNT,10,4)", "", true},
                        {"NAMEDESC", "DESCEND(NAME)", "", true},
                        {"FIRST3", "LEFT(NAME,3)"}});
        c.open(path);
        for (const Row &r : kRows) {
            c.append();
            c.setField("NAME", Value::text(r.name));
            c.setField("AMOUNT", Value::number(r.amount));
            c.setField("RATE", Value::number(r.rate));
            c.setField("BORN", Value::date(r.born));
            c.post();
        }
    }
    // Declared before the cursor, so it is destroyed after it.
    TempDir dir;
    std::string path;
    Cursor c;
};

TEST_F(FoldedTags, OrderEqualsAnIndependentSort) {
    // FIRST3 is the case-sensitive one, in plain byte order: 7, 4, 3, 6, 1, 2, 5. Capitals come
    // first, then lower case, then Ł and ł, whose lead byte 0xC5 lies above ASCII.
    struct Case {
        const char *tag;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"AMOUNT", sortedBy([](const Row &a, const Row &b) { return a.amount < b.amount; })},
        {"RATE", sortedBy([](const Row &a, const Row &b) { return a.rate < b.rate; })},
        {"BORN", sortedBy([](const Row &a, const Row &b) { return a.born.julian < b.born.julian; })},
        {"NAMEAMT", sortedBy([](const Row &a, const Row &b) {
             // The amount compares as text here. Of the two SMITH rows, "    1.0300" precedes "
             // -5.0000" because a space sorts below a minus sign in the fourth place, so record 1
             // comes before record 3, the reverse of the AMOUNT tag.
             return padded(a.upperName, 20) + str10(a.amount) < padded(b.upperName, 20) + str10(b.amount);
         })},
        {"NAMEDESC",
         sortedBy([](const Row &a, const Row &b) { return padded(a.upperName, 20) > padded(b.upperName, 20); })},
        {"FIRST3", sortedBy([](const Row &a, const Row &b) { return std::string(a.first3) < std::string(b.first3); })},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.tag);
        c.setOrder(k.tag);
        EXPECT_EQ(test::walk(c), k.expected);
    }
    // An empty list means the check found nothing to report for any tag.
    EXPECT_EQ(c.check(), std::vector<std::string>{});
}

TEST_F(FoldedTags, TypedAndTextSeeksFindEveryRow) {
    for (std::uint32_t recno = 1; recno <= std::size(kRows); ++recno) {
        const Row &r = kRows[recno - 1];
        SCOPED_TRACE(r.name);
        c.setOrder("AMOUNT");
        // Records 1 and 7 both hold 1.03, so the test compares the value found, not the record
        // number; RATE and BORN have the same tie.
        ASSERT_TRUE(c.seek(Value::number(r.amount)));
        EXPECT_DOUBLE_EQ(c.field("AMOUNT").asNumber(), r.amount);
        c.setOrder("RATE");
        ASSERT_TRUE(c.seek(Value::number(r.rate)));
        EXPECT_DOUBLE_EQ(c.field("RATE").asNumber(), r.rate);
        c.setOrder("BORN");
        // For record 4 this seeks the blank date, which must be found like any other key.
        ASSERT_TRUE(c.seek(Value::date(r.born)));
        EXPECT_EQ(c.field("BORN").asDate().julian, r.born.julian);
        // Any case finds the row: the seek key is folded as the keys are.
        c.setOrder("NAMEAMT");
        ASSERT_TRUE(c.seek(padded(r.name, 20) + str10(r.amount)));
        // No two rows share both folded name and amount, so here the exact record can be demanded.
        EXPECT_EQ(c.recno(), recno);
        c.setOrder("FIRST3");
        // The typed prefix is three to five bytes and the key is twelve wide, so the match has to
        // be partial.
        ASSERT_TRUE(c.seek(r.first3, SeekMode::Partial));
        // Searching backwards from position 0 can only match at the start, which makes this a
        // starts-with test.
        EXPECT_EQ(c.field("NAME").asText().rfind(r.first3, 0), 0u);
    }
}

TEST_F(FoldedTags, KeysOfLeftCountCharactersAndStayBytesWide) {
    for (const index::TagInfo &t : c.tags())
        if (t.name == "FIRST3") EXPECT_EQ(t.keyLength, 12) << "three characters of up to four bytes each";
    c.goTo(2);
    // Record 2 is "Łucja": Ł takes two bytes, so its three characters fill four bytes and eight
    // spaces follow.
    EXPECT_EQ(c.keyValue("FIRST3"), padded("Łuc", 12));
}

TEST_F(FoldedTags, CheckReportsATagBuiltWithUpperCasedNumbers) {
    // The index file is opened exclusively below, so the cursor has to let go of it first.
    c.close();
    {
        // The keys as a fold over the whole binary key makes them.
        auto nsx = index::NsxFile::open(dir.file("Folded.nsx"), {.exclusive = true});
        // The keys made by SetUp must go first, or each record would have two entries.
        nsx->clearTag("AMOUNT");
        // Upper-casing treats the eight-byte binary key as text, so any byte that happens to be a
        // lower-case letter's code is changed and the key no longer stands for its number.
        for (std::uint32_t recno = 1; recno <= std::size(kRows); ++recno)
            nsx->insert("AMOUNT", expr::upperUtf8(expr::encodeKey(Value::number(kRows[recno - 1].amount), 8)), recno);
        nsx->close();
    }
    c.open(path);
    const std::vector<std::string> faults = c.check();
    // Stops the test here on an empty list, since front() below needs an element.
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults.front().find("Tag AMOUNT"), std::string::npos) << faults.front();
}

// Pupils' names in a case-insensitive tag sort in the alphabet a school reads.
class NameOrder : public ::testing::Test {
protected:
    // The expected order with marks ignored: Łukasiewicz follows Lewis as LU follows LE, and Şahin
    // precedes Smith as SA precedes SM. Tests replace element 6, because the table stores "smith".
    static constexpr const char *kAlphabetical[] = {"Évora", "Lewis",  "Łukasiewicz", "Martin",
                                                    "Müller", "Şahin", "Smith",       "Yılmaz"};
    void SetUp() override {
        path = dir.file("Names.dbf");
        Cursor::create(path, {field("SURNAME", FieldType::Character, 20), field("FORENAME", FieldType::Character, 20)},
                       {{"NAME", "UPPER(SURNAME+FORENAME)", "", true}});
        c.open(path);
        // Added out of alphabetical order, so a walk in record order would not pass.
        for (const char *surname : {"Yılmaz", "Łukasiewicz", "Şahin", "Lewis", "smith", "Évora", "Müller", "Martin"})
            add(surname);
        c.setOrder("NAME");
    }
    // Every row gets the same forename, which leaves the order to the surname alone.
    void add(const std::string &surname) {
        c.append();
        c.setField("SURNAME", Value::text(surname));
        c.setField("FORENAME", Value::text("Zoë"));
        c.post();
    }
    std::vector<std::string> surnames() {
        std::vector<std::string> out;
        for (bool on = c.first(); on; on = c.next()) out.push_back(surname());
        return out;
    }
    std::string surname() {
        std::string s = c.field("SURNAME").asText();
        // For an all-blank field the search returns npos, and npos plus one wraps to 0, giving an
        // empty string.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // The NAME tag as a program made it before letters were folded: keys only upper-cased.
    void makeOlderTag() {
        c.close();
        auto nsx = index::NsxFile::open(dir.file("Names.nsx"), {.exclusive = true});
        // Copied before the tag is dropped, so the new tag differs from the old one in the folding
        // flag alone.
        index::TagSpec spec = *nsx->tag("NAME");
        ASSERT_TRUE(spec.foldLetters);
        spec.foldLetters = false;
        nsx->dropTag("NAME");
        nsx->addTag(spec);
        Cursor plain;
        // Reads the rows without the index, which is still held exclusively and has no keys in
        // this tag yet.
        plain.open(path, {.readOnly = true, .withoutIndex = true});
        for (bool on = plain.first(); on; on = plain.next())
            nsx->insert("NAME",
                        expr::upperUtf8(padded(plain.field("SURNAME").asText(), 20) +
                                        padded(plain.field("FORENAME").asText(), 20)),
                        plain.recno());
        plain.close();
        nsx->close();
        c.open(path);
        // The cursor was closed and reopened, so the order is chosen again before the tests walk
        // or seek.
        c.setOrder("NAME");
    }
    bool foldsLetters() {
        for (const index::TagInfo &t : c.tags())
            if (t.name == "NAME") return t.foldLetters;
        return false;
    }
    TempDir dir;
    std::string path;
    Cursor c;
};

TEST_F(NameOrder, LettersWithDiacriticsSortWithTheirBaseLetters) {
    std::vector<std::string> expected(std::begin(kAlphabetical), std::end(kAlphabetical));
    expected[6] = "smith";
    EXPECT_EQ(surnames(), expected);
    EXPECT_TRUE(foldsLetters());
    // Typed with or without the marks, in any case, a search finds the name.
    for (const char *typed : {"lukas", "ŁUKAS", "Łukasiewicz"}) {
        ASSERT_TRUE(c.seek(typed, SeekMode::Partial)) << typed;
        EXPECT_EQ(surname(), "Łukasiewicz") << typed;
    }
    // The padding fills the 20-wide SURNAME, so "zoe" lines up with FORENAME and must match the
    // stored "Zoë".
    ASSERT_TRUE(c.seek(padded("Sahin", 20) + "zoe"));
    EXPECT_EQ(surname(), "Şahin");
    ASSERT_TRUE(c.seek("YIL", SeekMode::Partial));
    EXPECT_EQ(surname(), "Yılmaz");
    EXPECT_EQ(c.check(), std::vector<std::string>{});
}

TEST_F(NameOrder, AnOlderTagIsKeptByItsOwnRuleUntilAReindexRebuildsIt) {
    makeOlderTag();
    ASSERT_FALSE(foldsLetters());
    // Never misread: its keys are still found and kept by the rule they were made with.
    const std::vector<std::string> byBytes = {"Lewis", "Martin", "Müller", "smith", "Yılmaz", "Évora", "Łukasiewicz",
                                              "Şahin"};
    // Without folding, É, Ł and Ş start with bytes 0xC3 or 0xC5 and sort after every plain letter,
    // so Évora follows Yılmaz. Müller still follows Martin, as the difference comes at the second
    // letter.
    EXPECT_EQ(surnames(), byBytes);
    ASSERT_TRUE(c.seek("Łukas", SeekMode::Partial));
    EXPECT_EQ(surname(), "Łukasiewicz");
    add("Ørsted");
    // One message is expected, about the rule itself. A key for Ørsted made by the newer rule
    // would not fit the others in this tag.
    std::vector<std::string> faults = c.check();
    ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults.front().find("Tag NAME of " + dir.file("Names.nsx") + " keeps its keys by the older rule"),
              std::string::npos)
        << faults.front();

    c.close();
    // The rebuild is run with the table opened exclusively.
    c.open(path, {.mode = OpenMode::Exclusive});
    c.reindex();
    c.setOrder("NAME");
    EXPECT_TRUE(foldsLetters());
    std::vector<std::string> expected(std::begin(kAlphabetical), std::end(kAlphabetical));
    expected[6] = "smith";
    // Ø folds to O, so Ørsted goes between Müller and Şahin. Inserting moves "smith" to index 7,
    // which is why element 6 is replaced first.
    expected.insert(expected.begin() + 5, "Ørsted");
    EXPECT_EQ(surnames(), expected);
    EXPECT_EQ(c.check(), std::vector<std::string>{});
}

TEST_F(NameOrder, AReindexAlsoBringsAnExtraIndexFileToTheCurrentRule) {
    const std::string extra = dir.file("Extra.nsx");
    c.createIndexFile(extra, {{"BYNAME", "UPPER(SURNAME)", "", true}});
    c.close();
    {
        auto nsx = index::NsxFile::open(extra, {.exclusive = true});
        index::TagSpec spec = *nsx->tag("BYNAME");
        spec.foldLetters = false;
        nsx->dropTag("BYNAME");
        // The tag goes back without any keys, so the reindex has to fill it as well as change its
        // rule.
        nsx->addTag(spec);
        nsx->close();
    }
    c.open(path, {.mode = OpenMode::Exclusive});
    // The extra file is opened before the reindex so that its tag is among those rebuilt.
    c.openIndexFile(extra);
    c.reindex();
    c.setOrder("BYNAME");
    std::vector<std::string> expected(std::begin(kAlphabetical), std::end(kAlphabetical));
    expected[6] = "smith";
    EXPECT_EQ(surnames(), expected);
    EXPECT_EQ(c.check(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarlo::dbf
