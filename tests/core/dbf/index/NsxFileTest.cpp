// The file as a whole: the tag directory, misuse, updates that are undone, page reuse and the
// page checksum.

#include <functional>
#include <random>
#include <set>

#include "IndexTestSupport.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/index/Crc32c.h"

namespace tarlo::dbf::index::test {
namespace {

// Drives NsxFile through its public calls and compares what it reads back with what was put in.
// The tests share a pattern: create a file in a temporary directory, add tags made by this helper,
// fill them by a bulk build or by single inserts, then read entries through an iterator and let
// verify check the structure. Several close and reopen the file in between, so that the comparison
// covers the bytes on disk and not just the state in memory. File sizes serve as the measure for
// page reuse and page filling, and the checksum is tested by itself at the end.
TagSpec spec(const std::string &name, int width) {
    TagSpec s;
    s.name = name;
    s.expression = name;
    s.keyLength = width;
    return s;
}

TEST(NsxFile, TheTagDirectorySurvivesReopeningAndMatchesNamesIgnoringCase) {
    TempDir dir;
    std::vector<TagSpec> specs;
    TagSpec a = spec("NAME", 70);
    a.expression = "UPPER(SURNAME+FORENAME)";
    a.caseInsensitive = true;
    TagSpec b = spec("YearScoreU", 7);
    b.expression = "STR(YEAR+20,3,0)+STR(SCORE,4,1)";
    b.forCondition = "ON_ROLL";
    b.unique = true;
    b.descending = true;
    TagSpec c = spec("RYOINDEX", 100);
    c.expression = "sxChar(100)";
    c.custom = true;
    TagSpec d = spec("DOB", 8);
    d.keyType = KeyType::Date;
    specs = {a, b, c, d};
    {
        // The file object lives only in this block, so the tags and the active tag read below come
        // from the file.
        std::unique_ptr<NsxFile> f = NsxFile::create(dir.file("Pupils.nsx"));
        for (const TagSpec &s : specs) f->addTag(s);
        f->setActiveTag("yearscoreu");
    }
    // The name is given in another case than at creation, and the open must still find the file.
    std::unique_ptr<NsxFile> f = NsxFile::open(dir.file("PUPILS.NSX"));
    std::vector<TagInfo> tags = f->tags();
    // The loop below compares by position, so it needs equal counts and also requires the tags to
    // come back in the order they were added.
    ASSERT_EQ(tags.size(), specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const TagSpec &want = specs[i];
        const TagInfo &got = tags[i];
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.expression, want.expression);
        EXPECT_EQ(got.forCondition, want.forCondition);
        EXPECT_EQ(got.keyType, want.keyType);
        EXPECT_EQ(got.keyLength, want.keyLength);
        EXPECT_EQ(got.caseInsensitive, want.caseInsensitive);
        EXPECT_EQ(got.unique, want.unique);
        EXPECT_EQ(got.descending, want.descending);
        EXPECT_EQ(got.custom, want.custom);
        EXPECT_EQ(got.entryCount, 0u);
    }
    EXPECT_EQ(f->activeTag(), "YearScoreU");
    // The lookup ignores case but returns the name as it was spelled when the tag was added.
    EXPECT_EQ(f->tag("ryoindex")->name, "RYOINDEX");
    EXPECT_FALSE(f->tag("NOSUCH").has_value());

    // Dropping the active tag leaves none active; dropping one before it keeps it.
    f->setActiveTag("DOB");
    // This moves DOB from the fourth place to the third, so the active tag has to follow the tag
    // and not its position.
    f->dropTag("name");
    EXPECT_EQ(f->activeTag(), "DOB");
    f->dropTag("DOB");
    EXPECT_EQ(f->activeTag(), "");
    EXPECT_EQ(f->tags().size(), 2u);
    EXPECT_NO_THROW(f->verify());
}

TEST(NsxFile, MisuseIsRefusedWithAClearError) {
    TempDir dir;
    const std::string path = dir.file("Misuse.nsx");
    std::unique_ptr<NsxFile> f = NsxFile::create(path);
    f->addTag(spec("NAME", 10));
    // One entry gives the checks at the end something to lose: a refused call that still changed
    // the tag would alter the count.
    f->insert("NAME", textKey("A", 10), 1);
    f->close();
    f = NsxFile::open(path);
    OpenOptions ro;
    ro.readOnly = true;
    std::unique_ptr<NsxFile> readOnly = NsxFile::open(path, ro);

    // Each case pairs a call with the error code it must raise. The lambdas capture by reference
    // and run in the loop below, so f, readOnly and dir have to outlive it.
    const struct {
        const char *what;
        ErrorCode code;
        std::function<void()> call;
    } cases[] = {
        {"empty tag name", ErrorCode::InvalidArgument, [&] { f->addTag(spec("", 10)); }},
        {"11-character tag name", ErrorCode::InvalidArgument, [&] { f->addTag(spec("ABCDEFGHIJK", 10)); }},
        {"blank in a tag name", ErrorCode::InvalidArgument, [&] { f->addTag(spec("A B", 10)); }},
        {"tag name taken, other case", ErrorCode::InvalidArgument, [&] { f->addTag(spec("name", 10)); }},
        {"key length 0", ErrorCode::InvalidArgument, [&] { f->addTag(spec("ZERO", 0)); }},
        {"key length 1025", ErrorCode::InvalidArgument, [&] { f->addTag(spec("HUGE", 1025)); }},
        {"numeric key of 4 bytes", ErrorCode::InvalidArgument,
         [&] {
             TagSpec s = spec("NUM", 4);
             s.keyType = KeyType::Numeric;
             f->addTag(s);
         }},
        {"insert into an unknown tag", ErrorCode::InvalidArgument, [&] { f->insert("NOSUCH", "A", 1); }},
        {"key shorter than the tag's", ErrorCode::InvalidArgument, [&] { f->insert("NAME", "A", 2); }},
        {"remove a key too long", ErrorCode::InvalidArgument, [&] { f->remove("NAME", std::string(11, 'A'), 1); }},
        {"iterator on an unknown tag", ErrorCode::InvalidArgument, [&] { NsxIterator it(*f, "NOSUCH"); }},
        {"seek longer than the key", ErrorCode::InvalidArgument,
         [&] {
             NsxIterator it(*f, "NAME");
             it.seek(std::string(11, 'A'));
         }},
        {"batch key of the wrong length", ErrorCode::InvalidArgument,
         [&] {
             // The batch knows its key length from the start and must refuse the key by itself,
             // with no file involved.
             KeyBatch b(10);
             b.add("A", 1);
         }},
        {"batch with one entry twice", ErrorCode::InvalidArgument,
         [&] {
             // Both the key and the record number repeat here. Equal keys with different record
             // numbers are ordinary duplicates and are allowed.
             KeyBatch b(10);
             b.add(textKey("A", 10), 1);
             b.add(textKey("A", 10), 1);
             f->build("NAME", std::move(b));
         }},
        {"batch of another key length", ErrorCode::InvalidArgument, [&] { f->build("NAME", KeyBatch(12)); }},
        {"change a read-only file", ErrorCode::State, [&] { readOnly->insert("NAME", textKey("B", 10), 2); }},
        {"open a missing file", ErrorCode::NotFound, [&] { NsxFile::open(dir.file("Missing.nsx")); }},
    };
    for (const auto &c : cases) {
        // Only DbfError is caught, so an exception of another type leaves the loop and fails the
        // test.
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const DbfError &e) {
            EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
        }
    }
    // None of it changed the file.
    EXPECT_EQ(f->tags().size(), 1u);
    EXPECT_EQ(f->count("NAME"), 1u);
    EXPECT_NO_THROW(f->verify());
}

TEST(NsxFile, AGuardDroppedWithoutCommitUndoesItsChanges) {
    TempDir dir;
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        const std::string path = dir.file(exclusive ? "Excl.nsx" : "Shared.nsx");
        OpenOptions o;
        o.exclusive = exclusive;
        std::unique_ptr<NsxFile> f = NsxFile::create(path, o);
        f->addTag(spec("A", 300));
        f->addTag(spec("B", 8));
        f->addTag(spec("D", 100));
        for (std::uint32_t r = 1; r <= 200; ++r) {
            f->insert("A", textKey(std::to_string(r), 300), r);
            f->insert("D", textKey(std::to_string(r), 100), r);
        }
        auto read = [&](const char *tag) {
            NsxIterator it(*f, tag);
            return readForward(it);
        };
        // Holds the entries as copies, so they can be compared after the update is undone and
        // again after the file is reopened.
        const std::vector<Entry> before = read("A");
        const std::vector<Entry> beforeD = read("D");
        {
            // The guard's lifetime is the block: it is destroyed at the closing brace without a
            // commit, and that is what undoes the steps made under it.
            NsxFile::WriteGuard guard = f->writeGuard();
            // Enough to split and merge pages and to take pages from the free list.
            for (std::uint32_t r = 1; r <= 100; ++r) f->remove("A", textKey(std::to_string(r), 300), r);
            // Keys sort as text, so 1010 falls between 101 and 102: the new entries land among
            // those that were kept, not just at one end.
            for (std::uint32_t r = 1000; r < 1100; ++r) f->insert("A", textKey(std::to_string(r), 300), r);
            f->insert("B", "12345678", 1);
            f->addTag(spec("C", 10));
            f->dropTag("D");
            // A refused step changes nothing and does not spoil the update...
            EXPECT_THROW(f->insert("NOSUCH", "x", 1), DbfError);
            // ...but the update is dropped all the same.
        }
        // These reads go through the object that made the changes, so its state in memory must be
        // rolled back too. The reopen further down checks the file itself.
        EXPECT_EQ(read("A"), before);
        EXPECT_EQ(read("D"), beforeD);
        EXPECT_EQ(f->count("B"), 0u);
        EXPECT_FALSE(f->tag("C").has_value());
        EXPECT_NO_THROW(f->verify());
        f->close();
        f = NsxFile::open(path);
        NsxIterator again(*f, "A");
        EXPECT_EQ(readForward(again), before);
        EXPECT_NO_THROW(f->verify());
    }
}

// A build sorts whole entries (key bytes, then the record number) exactly as comparing their
// bytes does, whatever the key length and however long the prefixes its keys share.
TEST(NsxFile, ABuildOrdersEntriesByTheirWholeBytes) {
    // One kind of key: key is called once for each record number and draws from the generator it
    // is given, so the fixed seed gives the same keys in every run.
    struct Case {
        const char *what;
        int width;
        std::function<std::string(std::mt19937 &)> key;
    };
    auto pick = [](std::mt19937 &rng, std::initializer_list<const char *> from) {
        return std::string(*(from.begin() + rng() % from.size()));
    };
    const std::vector<Case> cases = {
        {"one byte", 1, [](std::mt19937 &rng) { return std::string(1, char('A' + rng() % 3)); }},
        {"seven bytes", 7, [](std::mt19937 &rng) { return textKey(std::to_string(rng() % 40), 7); }},
        {"a shared prefix beyond two rounds", 21,
         [&](std::mt19937 &rng) {
             // The common part is 15 bytes long. The last choice starts with the byte 0xC3, which
             // sorts after A and B only if bytes are compared as unsigned.
             return textKey("SCHOOL0001SMITH" + pick(rng, {"A", "B", "\xC3\xA9"}), 21);
         }},
        {"keys that differ only in their last byte", 40,
         [](std::mt19937 &rng) { return std::string(39, 'Q') + char(rng() % 256); }},
        {"every key the same", 16, [](std::mt19937 &) { return std::string(16, '\0'); }},
        // Entries keep the blanks around their bytes apart: windows across every boundary.
        {"blanks before, between and after", 29,
         [](std::mt19937 &rng) {
             // At most 11 leading blanks and 13 bytes after them make 24, so the padding to 29 is
             // at least 5 blanks and the subtraction cannot go below zero.
             std::string k(rng() % 12, ' ');
             for (std::size_t n = rng() % 14; n > 0; --n) k += rng() % 5 == 0 ? ' ' : char('0' + rng() % 3);
             return k + std::string(29 - k.size(), ' ');
         }},
        // Few keys, so that the record numbers order most entries; seven bytes of padding end
        // each key just before them.
        {"few keys and the record numbers after their padding", 31,
         [](std::mt19937 &rng) { return textKey(std::string(rng() % 3, ' ') + "1" + std::string(rng() % 2, '0'), 31); }},
        {"random bytes", 13,
         [](std::mt19937 &rng) {
             std::string k(13, ' ');
             // About a quarter of the bytes are forced to 0xFF, so the highest byte value turns up
             // often and at every position.
             for (char &c : k) c = char(rng() % 4 == 0 ? 0xFF : rng() % 256);
             return k;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::unique_ptr<NsxFile> f = NsxFile::create(dir.file("Order.nsx"));
        f->addTag(spec("K", c.width));
        std::mt19937 rng(11);
        std::vector<std::uint32_t> recnos;
        // These values lie around the points where a number needs another byte: 255 is FF and 256
        // is 0100, so comparing the low byte first would misplace them. The last one does not fit
        // a signed 32-bit integer.
        for (std::uint32_t r : {1u, 255u, 256u, 257u, 65535u, 65536u, 16777216u, 4000000000u}) recnos.push_back(r);
        // The product wraps at 32 bits and scatters the numbers. For r = 2 it is 1013904226, the
        // remainder is 13904226 and the record number 13904526. The added 300 keeps the results
        // clear of 1 and 255 to 257.
        for (std::uint32_t r = 2; r < 3000; ++r) recnos.push_back(r * 2654435761u % 100000000u + 300);
        // The expected order comes from the set: std::string compares bytes as unsigned, and the
        // record number decides between equal keys.
        std::set<Entry> want;
        KeyBatch b(c.width);
        for (std::uint32_t r : recnos) {
            const std::string k = c.key(rng);
            // Scattered record numbers may coincide, and with equal keys that would be one entry
            // twice, which a build refuses. Such a pair is left out of both the set and the batch.
            if (!want.insert({k, r}).second) continue;
            b.add(k, r);
        }
        f->build("K", std::move(b));
        NsxIterator it(*f, "K");
        EXPECT_EQ(readForward(it), std::vector<Entry>(want.begin(), want.end()));
        EXPECT_NO_THROW(f->verify());

        // The repeated entry is added with another one between, so comparing neighbours in the
        // order of adding would miss it. The set holds at least two entries, because record
        // numbers 1 and 255 differ, so std::next is valid here.
        KeyBatch twice(c.width);
        twice.add(want.begin()->first, want.begin()->second);
        twice.add(std::next(want.begin())->first, std::next(want.begin())->second);
        twice.add(want.begin()->first, want.begin()->second);
        EXPECT_THROW(f->build("K", std::move(twice)), DbfError);
    }
}

TEST(NsxFile, FreedPagesAreUsedAgain) {
    TempDir dir;
    const std::string path = dir.file("Reuse.nsx");
    std::unique_ptr<NsxFile> f = NsxFile::create(path);
    auto fill = [&](const std::string &tag) {
        KeyBatch b(500);
        // 3001 is prime, so the remainders for r = 1 to 3000 are the numbers 1 to 3000, once each
        // and out of order: r = 1 gives 1917 and r = 2 gives 833.
        for (std::uint32_t r = 1; r <= 3000; ++r) b.add(textKey(std::to_string(r * 7919 % 3001), 500), r);
        f->build(tag, std::move(b));
    };
    f->addTag(spec("BIG", 500));
    fill("BIG");
    // The size after one load is the yardstick. Three more loads of 3000 keys follow, so without
    // reuse the file would end near four times this size, well over the limit of twice.
    const auto full = std::filesystem::file_size(path);

    // Rebuilding, clearing and refilling, dropping and re-adding: the file does not grow.
    fill("BIG");
    f->clearTag("BIG");
    // The numbers ascend but their text does not, since 10 sorts before 2, so these inserts land
    // all over the tree.
    for (std::uint32_t r = 1; r <= 3000; ++r) f->insert("BIG", textKey(std::to_string(r), 500), r);
    f->dropTag("BIG");
    f->addTag(spec("OTHER", 500));
    fill("OTHER");
    EXPECT_NO_THROW(f->verify());
    f->close();
    // Inserting one at a time leaves pages part-full, so allow for that once.
    EXPECT_LE(std::filesystem::file_size(path), full * 2);
    f = NsxFile::open(path);
    EXPECT_EQ(f->count("OTHER"), 3000u);
    EXPECT_NO_THROW(f->verify());
}

TEST(NsxFile, AscendingAppendsFillPagesAsFullAsABuild) {
    TempDir dir;
    const std::string built = dir.file("Built.nsx");
    const std::string appended = dir.file("Appended.nsx");
    for (const std::string &path : {built, appended}) {
        std::unique_ptr<NsxFile> f = NsxFile::create(path);
        f->addTag(spec("ID", 100));
        KeyBatch b(100);
        for (std::uint32_t r = 1; r <= 5000; ++r) {
            // Starting from 100001 gives every key six digits, so ascending numbers are also
            // ascending keys and each insert goes at the end of the tree.
            const std::string key = textKey(std::to_string(100000 + r), 100);
            if (path == built)
                b.add(key, r);
            else
                f->insert("ID", key, r);
        }
        if (path == built) f->build("ID", std::move(b));
        EXPECT_NO_THROW(f->verify());
    }
    // Both files were closed when their objects left the loop body, so the sizes are final. The
    // appended file may be at most a tenth larger than the built one.
    EXPECT_LE(std::filesystem::file_size(appended), std::filesystem::file_size(built) * 11 / 10);
}

// Deferred (bulk) writes keep changed pages in the cache until the file closes, others write
// them as each update commits: either way every change reaches the file.
TEST(NsxFile, AnExclusiveFileWritesItsChangesWhenClosed) {
    TempDir dir;
    const std::string path = dir.file("Work.nsx");
    OpenOptions o;
    o.exclusive = true;
    o.cachePages = 16;  // small, so that changed pages are also written when they leave the cache
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "written at each commit");
        std::vector<Entry> kept;
        {
            std::unique_ptr<NsxFile> f = NsxFile::create(path, o);
            f->addTag(spec("KEY", 50));
            f->setDeferred(deferred);
            std::mt19937 rng(11);
            std::multiset<Entry> model;
            for (std::uint32_t r = 1; r <= 3000; ++r) {
                const std::string key = textKey(std::to_string(rng()), 50);
                f->insert("KEY", key, r);
                model.insert({key, r});
            }
            // Steps of 3 from 1 to 2998 make 1000 rounds, each removing the entry that is first at
            // that moment. That leaves 3000 - 1000 = 2000 entries, the count expected below.
            for (std::uint32_t r = 1; r <= 3000; r += 3) {
                NsxIterator it(*f, "KEY");
                it.first();
                // The key is copied into a string of its own before the remove changes the tree
                // the iterator stands in.
                f->remove("KEY", std::string(it.key()), it.recno());
                model.erase(model.begin());
            }
            kept.assign(model.begin(), model.end());
        }
        std::unique_ptr<NsxFile> f = NsxFile::open(path);
        EXPECT_EQ(f->count("KEY"), 2000u);
        NsxIterator it(*f, "KEY");
        EXPECT_EQ(readForward(it), kept);
        EXPECT_NO_THROW(f->verify());
    }

    // With syncWrites every update reaches the disk as it commits.
    o.syncWrites = true;
    std::unique_ptr<NsxFile> f = NsxFile::open(path, o);
    for (std::uint32_t r = 5000; r < 5010; ++r) f->insert("KEY", textKey(std::to_string(r), 50), r);
    // The writer is still open at this point, so the ten inserts must already be in the file and
    // cannot be waiting for its close: 2000 + 10 = 2010.
    std::unique_ptr<NsxFile> reader = NsxFile::open(path, OpenOptions{});
    EXPECT_EQ(reader->count("KEY"), 2010u);
    EXPECT_NO_THROW(reader->verify());
}

TEST(NsxChecksum, MatchesTheCrc32cCheckValueInBothForms) {
    // 0xE3069283 is the published CRC-32C result for the nine digits, so it ties both functions to
    // the standard and not merely to each other.
    EXPECT_EQ(crc32c("123456789", 9), 0xE3069283u);
    EXPECT_EQ(detail::crc32cPortable("123456789", 9), 0xE3069283u);
    std::mt19937 rng(5);
    std::string data(8192, '\0');
    for (char &c : data) c = static_cast<char>(rng());
    // The lengths cover empty input and both sides of a multiple of 8. Starting 3 bytes in also
    // tries an unaligned address, and the longest run ends at 3 + 8188 = 8191, inside the 8192
    // bytes.
    for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 63u, 4096u, 8188u})
        EXPECT_EQ(crc32c(data.data() + 3, len), detail::crc32cPortable(data.data() + 3, len)) << len;
}

}  // namespace
}  // namespace tarlo::dbf::index::test
