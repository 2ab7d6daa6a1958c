// Tags left to be built when first read: nothing reads an empty answer from one, the layer that
// makes keys builds it on first use, changes before that leave it alone, and a kill part-way
// through its build leaves it either not built or built, with the file sound.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include "IndexTestSupport.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/index/Crc32c.h"
#include "core/dbf/index/NsxFormat.h"

namespace tarlo::dbf::index::test {
namespace {

constexpr int kWide = 200;  // about forty entries a leaf: a build of a few thousand fills many pages

std::string wideKey(int n) { return textKey("NAME" + std::to_string(100000 + (n * 7919) % 100003), kWide); }

TagSpec spec(const std::string &name, int width, bool deferred) {
    TagSpec s;
    s.name = name;
    s.expression = "FIELD_" + name;
    s.keyLength = width;
    s.deferred = deferred;
    return s;
}

// What "the records" give for tag LATER: n entries, record numbers 1..n.
std::vector<Entry> laterEntries(int n) {
    std::set<Entry> sorted;
    for (int i = 1; i <= n; ++i) sorted.insert({wideKey(i), std::uint32_t(i)});
    return {sorted.begin(), sorted.end()};
}

KeyBatch laterBatch(int n) {
    KeyBatch b(kWide);
    for (int i = 1; i <= n; ++i) b.add(wideKey(i), std::uint32_t(i));
    return b;
}

// The builder the cursor layer would set: builds LATER from "the records", counting its calls.
struct Builder {
    NsxFile &file;
    int rows;
    int calls = 0;
    void install() {
        file.setTagBuilder([this](std::string_view tag) {
            ++calls;
            EXPECT_EQ(tag, "LATER");
            file.build(tag, laterBatch(rows));
        });
    }
};

// A file with a built tag NOW (a few entries) and a deferred tag LATER.
void makeFile(const std::string &path, const OpenOptions &options = {}) {
    std::unique_ptr<NsxFile> f = NsxFile::create(path, options);
    f->addTag(spec("NOW", 12, false));
    f->addTag(spec("LATER", kWide, true));
    for (std::uint32_t r = 1; r <= 3; ++r) f->insert("NOW", textKey("K" + std::to_string(r), 12), r);
    f->close();
}

std::optional<ErrorCode> codeOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const DbfError &e) {
        return e.code();
    }
    return std::nullopt;
}

bool isDeferred(NsxFile &f, const std::string &tag) { return f.tag(tag)->deferred; }

// Every way of reading a tag: each must build a deferred tag first (and only once).
struct ReadPath {
    const char *name;
    std::function<void(NsxFile &)> read;
};
const ReadPath kReadPaths[] = {
    {"an iterator", [](NsxFile &f) { NsxIterator it(f, "later"); }},
    {"a count", [](NsxFile &f) { EXPECT_EQ(f.count("LATER"), 500u); }},
};

struct Collect final : EntryVisitor {
    std::vector<Entry> seen;
    void entry(std::string_view key, std::uint32_t recno) override { seen.emplace_back(std::string(key), recno); }
};

TEST(NsxDeferredTag, NothingReadsAnEmptyAnswerFromATagNotBuiltYet) {
    TempDir dir;
    const std::string path = dir.file("Deferred.nsx");
    makeFile(path);
    std::unique_ptr<NsxFile> f = NsxFile::open(path);
    const std::optional<TagInfo> later = f->tag("LATER");
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->deferred);
    EXPECT_EQ(later->entryCount, 0u);
    EXPECT_FALSE(f->tag("NOW")->deferred);
    // Changes before the build leave the tag alone: it is built from the records as they are then.
    EXPECT_TRUE(f->insert("LATER", wideKey(1), 1));
    EXPECT_TRUE(f->remove("LATER", wideKey(2), 2));
    EXPECT_EQ(codeOf([&] { f->insert("LATER", "short", 1); }), ErrorCode::InvalidArgument);
    // The whole file is sound; a deferred tag owns no page.
    EXPECT_NO_THROW(f->verify());
    // With nothing to build it, reading it is an error, never an empty tag.
    for (const ReadPath &p : kReadPaths) EXPECT_EQ(codeOf([&] { p.read(*f); }), ErrorCode::State) << p.name;
    // A check finds nothing wrong in it and builds nothing: it holds no entries to be wrong.
    Builder b{*f, 500};
    b.install();
    Collect c;
    EXPECT_NO_THROW(f->verify("LATER"));
    EXPECT_NO_THROW(f->verify("LATER", c));
    EXPECT_TRUE(c.seen.empty());
    EXPECT_EQ(b.calls, 0);
    EXPECT_TRUE(isDeferred(*f, "LATER"));
    // The other tag reads as before.
    NsxIterator now(*f, "NOW");
    EXPECT_EQ(readForward(now).size(), 3u);
}

TEST(NsxDeferredTag, EveryWayOfReadingBuildsItOnceAndTheBuildIsKept) {
    for (const ReadPath &p : kReadPaths) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        const std::string path = dir.file("Deferred.nsx");
        makeFile(path);
        {
            std::unique_ptr<NsxFile> f = NsxFile::open(path);
            Builder b{*f, 500};
            b.install();
            p.read(*f);
            EXPECT_EQ(b.calls, 1);
            EXPECT_FALSE(isDeferred(*f, "LATER"));
            NsxIterator it(*f, "LATER");
            EXPECT_EQ(readForward(it), laterEntries(500));
            Collect c;
            f->verify("LATER", c);
            EXPECT_EQ(c.seen, laterEntries(500));
            EXPECT_EQ(b.calls, 1);
            // Built, it is kept up as any tag.
            EXPECT_TRUE(f->insert("LATER", wideKey(501), 501));
            EXPECT_NO_THROW(f->verify());
        }
        std::unique_ptr<NsxFile> f = NsxFile::open(path);
        EXPECT_FALSE(isDeferred(*f, "LATER"));
        NsxIterator it(*f, "LATER");
        std::vector<Entry> want = laterEntries(501);
        EXPECT_EQ(readForward(it), want);
        EXPECT_NO_THROW(f->verify());
    }
}

TEST(NsxDeferredTag, ClearingLeavesItBuiltAndEmptyAndDroppingLeavesNoPage) {
    TempDir dir;
    const std::string path = dir.file("Deferred.nsx");
    makeFile(path);
    {
        std::unique_ptr<NsxFile> f = NsxFile::open(path);
        f->clearTag("LATER");
        EXPECT_FALSE(isDeferred(*f, "LATER"));
        EXPECT_EQ(f->count("LATER"), 0u);
        EXPECT_TRUE(f->insert("LATER", wideKey(7), 7));
        EXPECT_NO_THROW(f->verify());
    }
    makeFile(path);
    std::unique_ptr<NsxFile> f = NsxFile::open(path);
    f->dropTag("LATER");
    EXPECT_FALSE(f->tag("LATER"));
    EXPECT_NO_THROW(f->verify());
    f->addTag(spec("AGAIN", kWide, true));
    f->dropTag("AGAIN");
    EXPECT_NO_THROW(f->verify());
}

TEST(NsxDeferredTag, ABuildUnderAnotherOpenIsSeenByIt) {
    TempDir dir;
    const std::string path = dir.file("Deferred.nsx");
    makeFile(path);
    std::unique_ptr<NsxFile> a = NsxFile::open(path);
    std::unique_ptr<NsxFile> b = NsxFile::open(path);
    EXPECT_TRUE(isDeferred(*b, "LATER"));
    Builder builder{*a, 300};
    builder.install();
    { NsxIterator it(*a, "LATER"); }
    // The other open has no builder of its own: it reads what the first built.
    NsxIterator it(*b, "LATER");
    EXPECT_EQ(readForward(it), laterEntries(300));
    EXPECT_TRUE(b->insert("LATER", wideKey(301), 301));
    NsxIterator again(*a, "LATER");
    EXPECT_EQ(readForward(again), laterEntries(301));
    EXPECT_EQ(builder.calls, 1);
}

// Free pages from a dropped tag lie at the front of the file, where a build would take them first.
void addFreePages(const std::string &path, const OpenOptions &options) {
    std::unique_ptr<NsxFile> f = NsxFile::open(path, options);
    f->addTag(spec("SPARE", kWide, false));
    f->build("SPARE", laterBatch(800));
    f->dropTag("SPARE");
    f->close();
}

// What the file holds after a kill: sound, and LATER either not built or built whole.
void expectDeferredOrWhole(const std::string &path, const OpenOptions &options, int rows, bool mustBeDeferred) {
    std::unique_ptr<NsxFile> f = NsxFile::open(path, options);
    EXPECT_NO_THROW(f->verify());
    // The builder must outlive the reads below: the file calls it when they first touch LATER.
    Builder b{*f, rows};
    if (isDeferred(*f, "LATER")) {
        b.install();
    } else {
        EXPECT_FALSE(mustBeDeferred);
    }
    NsxIterator it(*f, "LATER");
    EXPECT_EQ(readForward(it), laterEntries(rows));
    NsxIterator now(*f, "NOW");
    EXPECT_EQ(readForward(now).size(), 3u);
    EXPECT_NO_THROW(f->verify());
}

// The build's pages are on the disk and its directory is not: the kill lands exactly between.
TEST(NsxDeferredTag, AKillAfterTheTreeIsWrittenButBeforeTheDirectoryLeavesItNotBuilt) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        TempDir dir;
        const std::string path = dir.file("Deferred.nsx");
        OpenOptions options;
        if (encrypted) options.password = "kill-test";
        makeFile(path, options);
        addFreePages(path, options);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = spawn([&]() {
            OpenOptions mine = options;
            mine.exclusive = true;
            std::unique_ptr<NsxFile> f = NsxFile::open(path, mine);
            // Committed updates stay in memory: the directory is written only at the end.
            f->setDeferred(true);
            Builder b{*f, 3000};
            b.install();
            { NsxIterator it(*f, "LATER"); }
            char c = 'b';
            if (::write(ready[1], &c, 1) != 1) return 2;
            for (;;) ::pause();
        });
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        expectDeferredOrWhole(path, options, 3000, true);
    }
}

// Kills at many moments of a shared open's build: whatever the moment, the file is sound and the
// tag is either still to be built or built whole.
TEST(NsxDeferredTag, AKillAtAnyMomentOfTheBuildLeavesItNotBuiltOrBuiltWhole) {
    for (const int afterMs : {0, 1, 2, 4, 8, 15, 30, 60, 120}) {
        SCOPED_TRACE("kill after " + std::to_string(afterMs) + " ms");
        TempDir dir;
        const std::string path = dir.file("Deferred.nsx");
        makeFile(path);
        addFreePages(path, {});
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = spawn([&]() {
            std::unique_ptr<NsxFile> f = NsxFile::open(path);
            Builder b{*f, 20000};
            b.install();
            char c = 'b';
            if (::write(ready[1], &c, 1) != 1) return 2;
            { NsxIterator it(*f, "LATER"); }
            return 0;
        });
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        expectDeferredOrWhole(path, {}, 20000, false);
    }
}

// A tag marked not built that claims a root page or entries cannot be trusted either way.
TEST(NsxDeferredTag, ADirectoryEntryMarkedNotBuiltThatClaimsPagesIsDamaged) {
    namespace fmt = format;
    // The second tag's entry follows the first's: its fixed part, then "FIELD_NOW".
    const std::size_t later = fmt::kDirTags + fmt::kTagFixedSize + std::string("FIELD_NOW").size();
    const struct {
        const char *what;
        std::size_t offset;
        const char *fault;
    } cases[] = {
        {"a root page", later + 16, "tag LATER is not built yet but has a root page or entries"},
        {"entries", later + 20, "tag LATER is not built yet but has a root page or entries"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("Deferred.nsx");
        makeFile(path);
        std::string raw;
        {
            std::ifstream in(path, std::ios::binary);
            raw.assign(std::istreambuf_iterator<char>(in), {});
        }
        auto *p = reinterpret_cast<std::uint8_t *>(raw.data());
        ASSERT_EQ(std::string(reinterpret_cast<const char *>(p + later), 5), "LATER");
        ASSERT_EQ(p[later + 11] & fmt::kOptDeferred, fmt::kOptDeferred);
        fmt::put32(p + c.offset, 1);
        fmt::put32(p + fmt::kDirCrc, crc32c(p + fmt::kPlainSize, fmt::kPageSize - fmt::kPlainSize - 4));
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(raw.data(), static_cast<std::streamsize>(raw.size()));
        }
        try {
            std::unique_ptr<NsxFile> f = NsxFile::open(path);
            f->tags();
            ADD_FAILURE() << "no error";
        } catch (const DbfError &e) {
            EXPECT_EQ(e.code(), ErrorCode::Damaged);
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tarlo::dbf::index::test
