// Random inserts, edits and removes against an in-memory model: the trees must always show what
// a fresh bulk build of the same entries shows.

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>

#include "IndexTestSupport.h"

namespace tarlo::dbf::index::test {
namespace {

struct TagDef {
    const char *name;
    int width;
    int distinctValues;  // few values: many duplicate keys
    bool unique;
    bool descending;
};

// WIDE holds about ten entries a page, so the run splits and merges pages on several levels.
const TagDef kTags[] = {
    {"PLAIN", 12, 300, false, false}, {"WIDE", 700, 2000, false, false}, {"UNIQ", 40, 50, true, false},
    {"DESC", 200, 500, false, true},  {"UDESC", 20, 100, true, true},
};
constexpr std::size_t kTagCount = std::size(kTags);

using Model = std::multiset<Entry>;

std::string keyFor(const TagDef &d, int value) {
    // A long common prefix, so that comparisons run to the far end of wide keys.
    std::string digits = std::to_string(value);
    digits.insert(0, 6 - digits.size(), '0');
    std::string k(std::size_t(d.width), 'x');
    k.replace(k.size() - 6, 6, digits);
    return k;
}

std::vector<Entry> logicalOrder(const Model &m, const TagDef &d) {
    std::vector<Entry> out;
    for (const Entry &e : m)
        if (!d.unique || out.empty() || out.back().first != e.first) out.push_back(e);
    if (d.descending) std::reverse(out.begin(), out.end());
    return out;
}

TagSpec specOf(const TagDef &d, const std::string &name) {
    TagSpec s;
    s.name = name;
    s.expression = std::string("FIELD_") + d.name;
    s.keyLength = d.width;
    s.unique = d.unique;
    s.descending = d.descending;
    return s;
}

void expectMatchesModel(NsxFile &file, const std::string &tag, const Model &model, const TagDef &d) {
    std::vector<Entry> want = logicalOrder(model, d);
    NsxIterator it(file, tag);
    EXPECT_EQ(readForward(it), want) << tag;
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(readBackward(it), want) << tag;
}

TEST(NsxModel, RandomChangesMatchTheModelAndAFreshBuild) {
    TempDir dir;
    const std::string path = dir.file("Model.nsx");
    std::unique_ptr<NsxFile> file = NsxFile::create(path);
    for (const TagDef &d : kTags) file->addTag(specOf(d, d.name));

    std::mt19937 rng(20240611);
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

    std::map<std::uint32_t, std::array<int, kTagCount>> records;
    std::vector<std::uint32_t> live;
    std::vector<std::uint32_t> removed;
    Model model[kTagCount];
    std::uint32_t nextRecno = 1;

    // Shared phases change the file through two objects (two open descriptions), so each must
    // notice the other's writes; exclusive phases use the deferred-write path.
    std::unique_ptr<NsxFile> other;
    auto reopen = [&](int phase) {
        other.reset();
        file.reset();
        OpenOptions o;
        o.exclusive = phase % 2 == 1;
        file = NsxFile::open(path, o);
        if (!o.exclusive) other = NsxFile::open(path, o);
    };
    reopen(0);

    auto setKeys = [&](NsxFile &f, std::uint32_t recno, const std::array<int, kTagCount> &values, bool add) {
        for (std::size_t t = 0; t < kTagCount; ++t) {
            const std::string key = keyFor(kTags[t], values[t]);
            if (add) {
                ASSERT_TRUE(f.insert(kTags[t].name, key, recno));
                model[t].insert({key, recno});
            } else {
                ASSERT_TRUE(f.remove(kTags[t].name, key, recno));
                model[t].erase(model[t].find({key, recno}));
            }
        }
    };

    constexpr int kOps = 10000;
    for (int op = 0; op < kOps; ++op) {
        if (op > 0 && op % 2500 == 0) {
            reopen(op / 2500);
            ASSERT_NO_THROW(file->verify());
        }
        NsxFile &f = other && pick(5) == 0 ? *other : *file;
        // Grow, shrink to a few entries (merging pages on every level), then grow again.
        const int insertPercent = op < 4000 ? 70 : op < 7000 ? 5 : 50;
        const int removePercent = op < 4000 ? 10 : op < 7000 ? 80 : 25;
        const int roll = pick(100);
        NsxFile::WriteGuard guard = f.writeGuard();
        if (live.empty() || roll < insertPercent) {
            std::uint32_t recno;
            if (!removed.empty() && pick(4) == 0) {
                std::swap(removed[std::size_t(pick(int(removed.size())))], removed.back());
                recno = removed.back();
                removed.pop_back();
            } else {
                recno = nextRecno++;
            }
            std::array<int, kTagCount> values;
            for (std::size_t t = 0; t < kTagCount; ++t) values[t] = pick(kTags[t].distinctValues);
            setKeys(f, recno, values, true);
            records[recno] = values;
            live.push_back(recno);
        } else {
            const std::size_t at = std::size_t(pick(int(live.size())));
            const std::uint32_t recno = live[at];
            setKeys(f, recno, records[recno], false);
            if (roll < insertPercent + removePercent) {
                live[at] = live.back();
                live.pop_back();
                records.erase(recno);
                removed.push_back(recno);
            } else {
                std::array<int, kTagCount> &values = records[recno];
                values[std::size_t(pick(int(kTagCount)))] = pick(50);
                setKeys(f, recno, values, true);
            }
        }
        guard.commit();
        if (HasFatalFailure()) return;
        if (op % 1000 == 999) {
            ASSERT_NO_THROW(file->verify()) << "after operation " << op;
            // The check's walk reads the pages ahead of the one it needs; what it shows is the
            // tree as it stands, changes not yet written (exclusive phases) and the other
            // object's writes (shared phases) included.
            for (std::size_t t = 0; t < kTagCount; ++t) {
                struct Walked final : EntryVisitor {
                    std::vector<Entry> entries;
                    void entry(std::string_view key, std::uint32_t recno) override {
                        entries.emplace_back(std::string(key), recno);
                    }
                } walked;
                file->verify(kTags[t].name, walked);
                // Every entry as stored, in key order (a unique or descending view comes later).
                ASSERT_EQ(walked.entries, std::vector<Entry>(model[t].begin(), model[t].end()))
                    << kTags[t].name << " after " << op;
            }
        }
    }

    other.reset();
    file.reset();
    file = NsxFile::open(path);
    for (std::size_t t = 0; t < kTagCount; ++t) {
        const TagDef &d = kTags[t];
        EXPECT_EQ(file->count(d.name), model[t].size());
        expectMatchesModel(*file, d.name, model[t], d);

        const std::string fresh = std::string("F_") + d.name;
        file->addTag(specOf(d, fresh));
        KeyBatch batch(d.width);
        for (const Entry &e : model[t]) batch.add(e.first, e.second);
        file->build(fresh, std::move(batch));
        NsxIterator a(*file, d.name);
        NsxIterator b(*file, fresh);
        EXPECT_EQ(readForward(a), readForward(b)) << d.name;
    }
    EXPECT_NO_THROW(file->verify());
}

// A bulk build packs branch pages full, so removing runs of keys makes half-empty branches
// borrow from full neighbours, and removing everything folds the tree down to an empty root.
TEST(NsxModel, ABuiltTreeEmptiesAndRefills) {
    TempDir dir;
    const TagDef &d = kTags[1];
    std::unique_ptr<NsxFile> file = NsxFile::create(dir.file("Shrink.nsx"));
    file->addTag(specOf(d, d.name));
    Model model;
    KeyBatch batch(d.width);
    for (std::uint32_t r = 1; r <= 3000; ++r) {
        const std::string key = keyFor(d, int(r));
        batch.add(key, r);
        model.insert({key, r});
    }
    file->build(d.name, std::move(batch));

    std::vector<std::uint32_t> order(3000);
    for (std::uint32_t r = 1; r <= 3000; ++r) order[r - 1] = r;
    // Runs from the front, the back and the middle first, then the rest at random.
    std::rotate(order.begin(), order.begin() + 1200, order.end());
    std::shuffle(order.begin() + 2400, order.end(), std::mt19937(7));
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t r = order[i];
        const std::string key = keyFor(d, int(r));
        ASSERT_TRUE(file->remove(d.name, key, r));
        model.erase({key, r});
        if (i % 250 == 0) {
            ASSERT_NO_THROW(file->verify()) << "after " << i << " removes";
            expectMatchesModel(*file, d.name, model, d);
        }
    }
    EXPECT_EQ(file->count(d.name), 0u);
    EXPECT_NO_THROW(file->verify());
    NsxIterator it(*file, d.name);
    EXPECT_FALSE(it.first());
    EXPECT_TRUE(it.bof() && it.eof());

    for (std::uint32_t r = 1; r <= 300; ++r) {
        const std::string key = keyFor(d, int(r * 7 % 300));
        ASSERT_TRUE(file->insert(d.name, key, r));
        model.insert({key, r});
    }
    expectMatchesModel(*file, d.name, model, d);
    EXPECT_NO_THROW(file->verify());
}

}  // namespace
}  // namespace tarlo::dbf::index::test
