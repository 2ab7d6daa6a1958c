// Seeks and moves in logical order: exact and prefix seeks, both ends, page boundaries,
// descending and unique tags, numeric and date keys, and iterators that keep their place
// while the tree changes.

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>
#include <random>

#include "IndexTestSupport.h"

namespace tarlo::dbf::index::test {
namespace {

constexpr int kWidth = 200;  // 40 entries a page: 500 entries span many pages

std::string kKey(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%04d", n);
    return textKey(buf, kWidth);
}

// Keys K0000..K0249, each for two records (recno n+1 and n+1001).
class NsxNavigation : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = NsxFile::create(dir_.file("Nav.nsx"));
        const std::tuple<const char *, bool, bool> tags[] = {
            {"ASC", false, false}, {"DESC", false, true}, {"UNIQ", true, false}, {"UDESC", true, true}};
        for (const auto &[name, unique, descending] : tags) {
            TagSpec s;
            s.name = name;
            s.keyLength = kWidth;
            s.unique = unique;
            s.descending = descending;
            file_->addTag(s);
            KeyBatch batch(kWidth);
            for (int n = 0; n < 250; ++n) {
                batch.add(kKey(n), std::uint32_t(n + 1));
                batch.add(kKey(n), std::uint32_t(n + 1001));
            }
            file_->build(name, std::move(batch));
        }
    }

    TempDir dir_;
    std::unique_ptr<NsxFile> file_;
};

struct SeekCase {
    const char *tag;
    std::string key;
    bool onEntry;
    std::string wantKey;  // when on an entry
    std::uint32_t wantRecno;
};

TEST_F(NsxNavigation, SeekFindsTheFirstEntryAtOrAfterTheKeyInLogicalOrder) {
    const SeekCase cases[] = {
        // exact: the first of the key's run in logical order
        {"ASC", kKey(17), true, kKey(17), 18},
        {"DESC", kKey(17), true, kKey(17), 1018},
        {"UNIQ", kKey(17), true, kKey(17), 18},
        {"UDESC", kKey(17), true, kKey(17), 18},
        // prefix: "K01" covers K0100..K0199
        {"ASC", "K01", true, kKey(100), 101},
        {"DESC", "K01", true, kKey(199), 1200},
        {"UDESC", "K01", true, kKey(199), 200},
        // between keys: the next key in logical order
        {"ASC", "K0017A", true, kKey(18), 19},
        {"DESC", "K0017A", true, kKey(17), 1018},
        // beyond the last key
        {"ASC", "K9", false, "", 0},
        {"DESC", "K9", true, kKey(249), 1250},
        {"UNIQ", "K9", false, "", 0},
        // before the first key
        {"ASC", "A", true, kKey(0), 1},
        {"DESC", "A", false, "", 0},
        {"UDESC", "A", false, "", 0},
    };
    for (const SeekCase &c : cases) {
        NsxIterator it(*file_, c.tag);
        SCOPED_TRACE(std::string(c.tag) + " seek \"" + c.key.substr(0, 8) + "\"");
        EXPECT_EQ(it.seek(c.key), c.onEntry);
        EXPECT_EQ(it.eof(), !c.onEntry);
        if (c.onEntry && it.onEntry()) {
            EXPECT_EQ(it.key(), c.wantKey);
            EXPECT_EQ(it.recno(), c.wantRecno);
        }
    }
}

TEST_F(NsxNavigation, WalksEveryTagBothWaysAcrossPageBoundaries) {
    std::vector<Entry> asc;
    for (int n = 0; n < 250; ++n) {
        asc.emplace_back(kKey(n), n + 1);
        asc.emplace_back(kKey(n), n + 1001);
    }
    std::vector<Entry> uniq;
    for (int n = 0; n < 250; ++n) uniq.emplace_back(kKey(n), n + 1);
    std::vector<Entry> desc(asc.rbegin(), asc.rend());
    std::vector<Entry> udesc(uniq.rbegin(), uniq.rend());

    const std::pair<const char *, const std::vector<Entry> &> tags[] = {
        {"ASC", asc}, {"DESC", desc}, {"UNIQ", uniq}, {"UDESC", udesc}};
    for (const auto &[tag, want] : tags) {
        SCOPED_TRACE(tag);
        NsxIterator it(*file_, tag);
        EXPECT_EQ(readForward(it), want);
        std::vector<Entry> back(want.rbegin(), want.rend());
        EXPECT_EQ(readBackward(it), back);
        // Past either end and back again.
        EXPECT_TRUE(it.bof());
        EXPECT_TRUE(it.next());
        EXPECT_EQ(Entry(std::string(it.key()), it.recno()), want.front());
        it.last();
        EXPECT_FALSE(it.next());
        EXPECT_TRUE(it.eof());
        EXPECT_TRUE(it.prev());
        EXPECT_EQ(Entry(std::string(it.key()), it.recno()), want.back());
    }
}

TEST_F(NsxNavigation, SeekExactFindsOneEntryOrStopsWhereItWouldBe) {
    NsxIterator asc(*file_, "ASC");
    EXPECT_TRUE(asc.seekExact(kKey(40), 1041));
    EXPECT_EQ(asc.recno(), 1041u);
    EXPECT_FALSE(asc.seekExact(kKey(40), 500));
    EXPECT_EQ(asc.key(), kKey(40));
    EXPECT_EQ(asc.recno(), 1041u);

    NsxIterator desc(*file_, "DESC");
    EXPECT_FALSE(desc.seekExact(kKey(40), 500));
    EXPECT_EQ(desc.recno(), 41u);

    // In a unique tag the higher recno of a key is stored but hidden.
    NsxIterator uniq(*file_, "UNIQ");
    EXPECT_TRUE(uniq.seekExact(kKey(40), 41));
    EXPECT_FALSE(uniq.seekExact(kKey(40), 1041));
    EXPECT_EQ(uniq.recno(), 41u);
}

TEST_F(NsxNavigation, AUniqueTagShowsTheNextRecordOfAKeyWhenTheFirstGoes) {
    ASSERT_TRUE(file_->remove("UNIQ", kKey(5), 6));
    ASSERT_TRUE(file_->remove("UDESC", kKey(5), 6));
    for (const char *tag : {"UNIQ", "UDESC"}) {
        NsxIterator it(*file_, tag);
        ASSERT_TRUE(it.seek(kKey(5)));
        EXPECT_EQ(it.recno(), 1006u) << tag;
        EXPECT_EQ(readForward(it).size(), 250u) << tag;
    }
}

TEST_F(NsxNavigation, AnIteratorKeepsItsPlaceWhenTheTreeChanges) {
    NsxIterator it(*file_, "ASC");
    ASSERT_TRUE(it.seekExact(kKey(100), 101));

    // Its own entry removed: next() goes to what followed it, prev() to what preceded it.
    ASSERT_TRUE(file_->remove("ASC", kKey(100), 101));
    ASSERT_TRUE(it.next());
    EXPECT_EQ(Entry(std::string(it.key()), it.recno()), Entry(kKey(100), 1101));
    ASSERT_TRUE(file_->remove("ASC", kKey(100), 1101));
    ASSERT_TRUE(it.prev());
    EXPECT_EQ(Entry(std::string(it.key()), it.recno()), Entry(kKey(99), 1100));

    // Entries added right after it are seen; changes elsewhere do not move it.
    ASSERT_TRUE(file_->insert("ASC", kKey(99), 5000));
    ASSERT_TRUE(file_->insert("ASC", kKey(0), 5001));
    ASSERT_TRUE(it.next());
    EXPECT_EQ(Entry(std::string(it.key()), it.recno()), Entry(kKey(99), 5000));

    // A second open of the file (another open description, as another process has) changes
    // the tree; this one notices through the change counter.
    {
        std::unique_ptr<NsxFile> other = NsxFile::open(file_->path());
        KeyBatch batch(kWidth);
        for (int n = 0; n < 250; n += 2) batch.add(kKey(n), std::uint32_t(n + 1));
        other->build("ASC", std::move(batch));
    }
    ASSERT_TRUE(it.next());
    EXPECT_EQ(Entry(std::string(it.key()), it.recno()), Entry(kKey(100), 101));
    ASSERT_TRUE(it.next());
    EXPECT_EQ(Entry(std::string(it.key()), it.recno()), Entry(kKey(102), 103));
}

TEST(NsxKeys, NumericAndDateKeysOrderAsTheirValues) {
    TempDir dir;
    std::unique_ptr<NsxFile> file = NsxFile::create(dir.file("Keys.nsx"));
    TagSpec num;
    num.name = "AMOUNT";
    num.keyType = KeyType::Numeric;
    num.keyLength = 8;
    file->addTag(num);
    TagSpec date = num;
    date.name = "DOB";
    date.keyType = KeyType::Date;
    file->addTag(date);

    const std::vector<double> numbers = {-1e12, -1234.5, -2, -1,    -0.75, -1e-9,  0,   1e-9, 0.25,
                                         1,     2,       10, 99.99, 100,   1234.5, 1e6, 1e15};
    // (year, month, day); year 0 is the blank date, which sorts first.
    const std::vector<std::array<int, 3>> dates = {{0, 0, 0},     {1899, 12, 31}, {1900, 1, 1},  {1999, 12, 31},
                                                   {2000, 1, 1},  {2000, 2, 29},  {2000, 3, 1},  {2011, 9, 1},
                                                   {2012, 8, 31}, {2038, 1, 19},  {2100, 12, 31}};
    std::vector<std::size_t> order(std::max(numbers.size(), dates.size()));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (std::size_t i : order) {
        if (i < numbers.size()) file->insert("AMOUNT", numKey(numbers[i]), std::uint32_t(i + 1));
        if (i < dates.size()) file->insert("DOB", dateKey(dates[i][0], dates[i][1], dates[i][2]), std::uint32_t(i + 1));
    }

    NsxIterator amounts(*file, "AMOUNT");
    std::vector<std::uint32_t> seen;
    for (const Entry &e : readForward(amounts)) seen.push_back(e.second);
    std::vector<std::uint32_t> want;
    for (std::size_t i = 0; i < numbers.size(); ++i) want.push_back(std::uint32_t(i + 1));
    EXPECT_EQ(seen, want);

    NsxIterator dobs(*file, "DOB");
    seen.clear();
    for (const Entry &e : readForward(dobs)) seen.push_back(e.second);
    want.resize(dates.size());
    EXPECT_EQ(seen, want);

    // A seek by value lands on the first value at or above it.
    EXPECT_TRUE(amounts.seek(numKey(-1.5)));
    EXPECT_EQ(amounts.key(), numKey(-1));
    EXPECT_TRUE(dobs.seek(dateKey(2000, 2, 1)));
    EXPECT_EQ(dobs.key(), dateKey(2000, 2, 29));
}

}  // namespace
}  // namespace tarlo::dbf::index::test
