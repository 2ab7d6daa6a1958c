// Several processes on one index file at once, each with its own open file.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <random>
#include <set>

#include "IndexTestSupport.h"
#include "core/dbf/DbfError.h"

namespace tarlo::dbf::index::test {
namespace {

constexpr int kWidth = 24;
constexpr int kPerWriter = 2000;

std::string writerKey(int writer, int n) {
    // Both writers' keys interleave, so they split and fill the same pages.
    return textKey("KEY" + std::to_string(100000 + n) + "-" + std::to_string(writer), kWidth);
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(NsxProcesses, TwoWritersAndAReaderShareOneFile) {
    TempDir dir;
    const std::string path = dir.file("Shared.nsx");
    const std::string done = dir.file("writers-done");
    {
        std::unique_ptr<NsxFile> f = NsxFile::create(path);
        TagSpec s;
        s.name = "KEY";
        s.keyLength = kWidth;
        f->addTag(s);
    }

    auto writer = [&](int w) {
        return [&, w]() {
            std::unique_ptr<NsxFile> f = NsxFile::open(path);
            std::vector<int> order(kPerWriter);
            for (int n = 0; n < kPerWriter; ++n) order[std::size_t(n)] = n;
            std::shuffle(order.begin(), order.end(), std::mt19937(unsigned(w)));
            for (int n : order)
                if (!f->insert("KEY", writerKey(w, n), std::uint32_t(w * 100000 + n + 1))) return 2;
            return 0;
        };
    };
    // The reader walks the tag one locked step at a time while the writers change it; every
    // walk must come out in strict order. It stops after one walk that began once both
    // writers had finished.
    auto reader = [&]() {
        std::unique_ptr<NsxFile> f = NsxFile::open(path);
        NsxIterator it(*f, "KEY");
        for (;;) {
            const bool last = std::filesystem::exists(done);
            Entry prev;
            bool any = false;
            for (bool ok = it.first(); ok; ok = it.next()) {
                Entry e(std::string(it.key()), it.recno());
                if (any && !(prev < e)) return 3;
                prev = e;
                any = true;
            }
            if (last) return 0;
        }
    };

    pid_t r = spawn(reader);
    pid_t w1 = spawn(writer(1));
    pid_t w2 = spawn(writer(2));
    EXPECT_EQ(waitFor(w1), 0);
    EXPECT_EQ(waitFor(w2), 0);
    std::ofstream(done) << "done";
    EXPECT_EQ(waitFor(r), 0);

    std::unique_ptr<NsxFile> f = NsxFile::open(path);
    EXPECT_NO_THROW(f->verify());
    std::set<Entry> want;
    for (int w = 1; w <= 2; ++w)
        for (int n = 0; n < kPerWriter; ++n) want.insert({writerKey(w, n), std::uint32_t(w * 100000 + n + 1)});
    NsxIterator it(*f, "KEY");
    std::vector<Entry> read = readForward(it);
    EXPECT_EQ(read, std::vector<Entry>(want.begin(), want.end()));
}

TEST(NsxProcesses, AWriteGuardKeepsItsUpdateFromOtherProcessesUntilCommit) {
    TempDir dir;
    const std::string path = dir.file("Guarded.nsx");
    std::unique_ptr<NsxFile> f = NsxFile::create(path);
    TagSpec s;
    s.name = "KEY";
    s.keyLength = kWidth;
    f->addTag(s);

    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    // The child counts once the guard is held: it must wait for the commit and see both keys.
    pid_t child = spawn([&]() {
        std::unique_ptr<NsxFile> g = NsxFile::open(path);
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) return 4;
        return g->count("KEY") == 2 ? 0 : 5;
    });
    char c = 'g';
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    {
        NsxFile::WriteGuard guard = f->writeGuard();
        f->insert("KEY", writerKey(0, 1), 1);
        ASSERT_EQ(::write(go[1], &c, 1), 1);
        // Lets the child reach the lock; the outcome does not depend on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        f->insert("KEY", writerKey(0, 2), 2);
        guard.commit();
    }
    EXPECT_EQ(waitFor(child), 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

// Two opens of one file behave as two processes do. A reader whose pages are cached walks
// without the tree lock: an update still open in the other open neither holds it up nor shows,
// and once committed it shows at the reader's very next step, cached pages or not.
TEST(NsxProcesses, ACachedReaderSeesEveryCommitAndNothingBefore) {
    TempDir dir;
    const std::string path = dir.file("Cached.nsx");
    std::unique_ptr<NsxFile> writer = NsxFile::create(path);
    TagSpec s;
    s.name = "KEY";
    s.keyLength = kWidth;
    writer->addTag(s);
    std::set<Entry> want;
    for (int n = 0; n < 500; ++n) {
        writer->insert("KEY", writerKey(1, n), std::uint32_t(n + 1));
        want.insert({writerKey(1, n), std::uint32_t(n + 1)});
    }
    std::unique_ptr<NsxFile> reader = NsxFile::open(path);
    NsxIterator it(*reader, "KEY");
    ASSERT_EQ(readForward(it), std::vector<Entry>(want.begin(), want.end()));

    {
        NsxFile::WriteGuard guard = writer->writeGuard();
        writer->insert("KEY", writerKey(2, 7), 9001);
        writer->remove("KEY", writerKey(1, 3), 4);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(readForward(it), std::vector<Entry>(want.begin(), want.end()));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        guard.commit();
    }
    want.insert({writerKey(2, 7), 9001});
    want.erase({writerKey(1, 3), 4});
    EXPECT_EQ(readForward(it), std::vector<Entry>(want.begin(), want.end()));
    ASSERT_TRUE(it.seekExact(writerKey(2, 7), 9001));
    EXPECT_FALSE(it.seekExact(writerKey(1, 3), 4));

    // Inside one batch the view stays that of the batch's start, even across a commit.
    {
        NsxFile::ReadGuard batch = reader->batchGuard();
        ASSERT_TRUE(it.first());
        writer->insert("KEY", writerKey(0, 0), 9002);
        std::vector<Entry> seen;
        for (bool on = it.first(); on; on = it.next()) seen.emplace_back(std::string(it.key()), it.recno());
        EXPECT_EQ(seen, std::vector<Entry>(want.begin(), want.end()));
    }
    want.insert({writerKey(0, 0), 9002});
    EXPECT_EQ(readForward(it), std::vector<Entry>(want.begin(), want.end()));
}

// A commit lands inside a reader's batch, after the pages it holds were read: the first page it
// then lacks shows the commit. The step that needs it starts again from where the walk was, so
// the walk stays in order and goes on in the committed tree; a seek that lacks a page finds what
// the commit left.
TEST(NsxProcesses, ACommitInsideABatchShowsAtThePageTheReaderLacks) {
    constexpr int kKeys = 3000;  // about a dozen leaves
    auto removed = [](int n) { return n % 5 == 4 && n > kKeys / 2; };
    for (const bool walk : {true, false}) {
        SCOPED_TRACE(walk ? "a walk" : "a seek");
        TempDir dir;
        const std::string path = dir.file("Missed.nsx");
        std::unique_ptr<NsxFile> writer = NsxFile::create(path);
        TagSpec s;
        s.name = "KEY";
        s.keyLength = kWidth;
        writer->addTag(s);
        std::set<Entry> before, after;
        {
            NsxFile::WriteGuard guard = writer->writeGuard();
            for (int n = 0; n < kKeys; ++n) {
                writer->insert("KEY", writerKey(1, n), std::uint32_t(n + 1));
                before.insert({writerKey(1, n), std::uint32_t(n + 1)});
            }
            guard.commit();
        }
        std::unique_ptr<NsxFile> reader = NsxFile::open(path);
        NsxIterator it(*reader, "KEY");
        ASSERT_TRUE(it.first());  // the root and the first leaf, no more
        std::vector<Entry> seen;
        {
            NsxFile::ReadGuard batch = reader->batchGuard();
            ASSERT_TRUE(it.first());
            // Every leaf splits, and those of the second half lose keys.
            after = before;
            NsxFile::WriteGuard guard = writer->writeGuard();
            for (int n = 0; n < kKeys; ++n) {
                writer->insert("KEY", writerKey(2, n), std::uint32_t(200001 + n));
                after.insert({writerKey(2, n), std::uint32_t(200001 + n)});
                if (!removed(n)) continue;
                writer->remove("KEY", writerKey(1, n), std::uint32_t(n + 1));
                after.erase({writerKey(1, n), std::uint32_t(n + 1)});
            }
            guard.commit();
            if (walk) {
                for (bool on = it.first(); on; on = it.next()) seen.emplace_back(std::string(it.key()), it.recno());
            } else {
                EXPECT_TRUE(it.seekExact(writerKey(2, kKeys - 2), 200001 + kKeys - 2));
                EXPECT_FALSE(it.seekExact(writerKey(1, kKeys - 1), kKeys));
                EXPECT_TRUE(it.seekExact(writerKey(1, kKeys - 2), kKeys - 1));
            }
        }
        if (!walk) continue;
        // The old tree's entries up to some entry, then the committed tree's after it.
        ASSERT_FALSE(seen.empty());
        bool fits = false;
        for (std::size_t cut = 1; cut <= seen.size() && !fits; ++cut) {
            const Entry &last = seen[cut - 1];
            std::vector<Entry> want;
            for (const Entry &e : before)
                if (!(last < e)) want.push_back(e);
            for (const Entry &e : after)
                if (last < e) want.push_back(e);
            fits = want == seen;
        }
        EXPECT_TRUE(fits) << seen.size() << " entries seen";
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Entry &e) { return e.second > 200000; }));
    }
}

// A reader stepping in batches while two writers insert and remove: every batch comes out in
// strict order, and a walk begun after the writers finished shows exactly what they left.
TEST(NsxProcesses, BatchedReadsStayInOrderWhileOthersWrite) {
    TempDir dir;
    const std::string path = dir.file("Batched.nsx");
    const std::string done = dir.file("writers-done");
    {
        std::unique_ptr<NsxFile> f = NsxFile::create(path);
        TagSpec s;
        s.name = "KEY";
        s.keyLength = kWidth;
        f->addTag(s);
    }
    auto writer = [&](int w) {
        return [&, w]() {
            std::unique_ptr<NsxFile> f = NsxFile::open(path);
            for (int n = 0; n < kPerWriter; ++n) {
                if (!f->insert("KEY", writerKey(w, n), std::uint32_t(w * 100000 + n + 1))) return 2;
                // Every third key goes again, so that pages also merge under the reader.
                if (n % 3 == 2 && !f->remove("KEY", writerKey(w, n - 1), std::uint32_t(w * 100000 + n))) return 2;
            }
            return 0;
        };
    };
    auto reader = [&]() {
        std::unique_ptr<NsxFile> f = NsxFile::open(path);
        NsxIterator it(*f, "KEY");
        for (;;) {
            const bool last = std::filesystem::exists(done);
            bool on = false;
            {
                NsxFile::ReadGuard batch = f->batchGuard();
                on = it.first();
            }
            while (on) {
                NsxFile::ReadGuard batch = f->batchGuard();
                Entry prev(std::string(it.key()), it.recno());
                for (int i = 0; i < 16 && (on = it.next()); ++i) {
                    Entry e(std::string(it.key()), it.recno());
                    if (!(prev < e)) return 3;
                    prev = e;
                }
            }
            if (last) return 0;
        }
    };
    pid_t r = spawn(reader);
    pid_t w1 = spawn(writer(1));
    pid_t w2 = spawn(writer(2));
    EXPECT_EQ(waitFor(w1), 0);
    EXPECT_EQ(waitFor(w2), 0);
    std::ofstream(done) << "done";
    EXPECT_EQ(waitFor(r), 0);

    std::unique_ptr<NsxFile> f = NsxFile::open(path);
    EXPECT_NO_THROW(f->verify());
    std::set<Entry> want;
    for (int w = 1; w <= 2; ++w)
        for (int n = 0; n < kPerWriter; ++n)
            if (n % 3 != 1 || n == kPerWriter - 1) want.insert({writerKey(w, n), std::uint32_t(w * 100000 + n + 1)});
    NsxIterator it(*f, "KEY");
    EXPECT_EQ(readForward(it), std::vector<Entry>(want.begin(), want.end()));
}

}  // namespace
}  // namespace tarlo::dbf::index::test
