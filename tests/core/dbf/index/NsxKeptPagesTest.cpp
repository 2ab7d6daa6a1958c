// An index file opened again in the same process reads the file as it now is, whatever changed it
// since the last open closed: this process, another one, a writer killed part-way, a new file put
// in its place.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "IndexTestSupport.h"
#include "core/dbf/DbfError.h"

namespace tarlo::dbf::index::test {
namespace {

constexpr int kWidth = 24;
constexpr int kKeys = 12000;  // a tree of more than 32 pages
const std::string kPassword = "c0rnfl0ur";

std::string key(const std::string &stem, int n) { return textKey(stem + std::to_string(100000 + n), kWidth); }

OpenOptions optionsFor(bool encrypted, bool exclusive = false) {
    OpenOptions o;
    if (encrypted) o.password = kPassword;
    o.exclusive = exclusive;
    return o;
}

// A file of one tag holding kKeys keys made from `stem`; files made from stems of one length
// have the same shape and, unencrypted, the same header bytes.
void makeFile(const std::string &path, const std::string &stem, bool encrypted) {
    std::unique_ptr<NsxFile> f = NsxFile::create(path, optionsFor(encrypted));
    TagSpec s;
    s.name = "KEY";
    s.keyLength = kWidth;
    f->addTag(s);
    KeyBatch batch(kWidth);
    for (int n = 0; n < kKeys; ++n) batch.add(key(stem, n), std::uint32_t(n + 1));
    f->build("KEY", std::move(batch));
    f->close();
}

// What an open of the file reads: its entries in order, or the kind of error it meets.
std::vector<std::string> view(const std::string &path, bool encrypted) {
    std::vector<std::string> out;
    try {
        std::unique_ptr<NsxFile> f = NsxFile::open(path, optionsFor(encrypted));
        NsxIterator it(*f, "KEY");
        for (bool ok = it.first(); ok; ok = it.next())
            out.push_back(std::string(it.key()) + "#" + std::to_string(it.recno()));
        f->close();
    } catch (const DbfError &e) {
        out = {"error " + std::to_string(static_cast<int>(e.code()))};
    }
    return out;
}

// The same as read by an open that has never seen the file: a copy of it, under another name.
std::vector<std::string> freshView(const std::string &path, const std::string &copy, bool encrypted) {
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    return view(copy, encrypted);
}

std::uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return 0;
}

// Waits until the clock has moved past the file's last change (by two seconds where the file
// system keeps whole seconds), so that a later change cannot carry the same time.
void waitUntilSettled(const std::string &path) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const bool wholeSeconds = st.st_ctim.tv_nsec == 0 && st.st_mtim.tv_nsec == 0;
    const auto last = std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec) +
                      std::chrono::seconds(wholeSeconds ? 2 : 0);
    for (;;) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) > last) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int runChild(const std::function<int()> &body) {
    const pid_t pid = spawn(body);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

struct Change {
    const char *name;
    // Changes the file at `path`; `other` is a file of the same shape made beforehand, `open` an
    // open of `path` made before the file was last read (with keepsAnOpen, else null).
    std::function<void(const std::string &path, const std::string &other, bool encrypted, NsxFile *open)> apply;
    // Whether the change leaves the header of an unencrypted file byte for byte as it was.
    bool headerStays = false;
    bool keepsAnOpen = false;
};

TEST(NsxKeptPages, AnOpenAfterAnyChangeReadsTheFileAsItNowIs) {
    const std::vector<Change> changes = {
        {"another process commits an update",
         [](const std::string &path, const std::string &, bool encrypted, NsxFile *) {
             EXPECT_EQ(runChild([&] {
                           std::unique_ptr<NsxFile> f = NsxFile::open(path, optionsFor(encrypted));
                           if (!f->remove("KEY", key("AAAA", 7), 8)) return 2;
                           return f->insert("KEY", key("AAAB", 7), 9001) ? 0 : 3;
                       }),
                       0);
         }},
        {"an open of this process that stayed open commits an update",
         [](const std::string &, const std::string &, bool, NsxFile *open) {
             ASSERT_TRUE(open->remove("KEY", key("AAAA", 7), 8));
             ASSERT_TRUE(open->insert("KEY", key("AAAB", 7), 9001));
         },
         false, true},
        {"another process deletes the file and makes it again with other keys",
         [](const std::string &path, const std::string &, bool encrypted, NsxFile *) {
             EXPECT_EQ(runChild([&] {
                           std::filesystem::remove(path);
                           makeFile(path, "BBBB", encrypted);
                           return 0;
                       }),
                       0);
         },
         true},
        {"this process makes the file again with other keys",
         [](const std::string &path, const std::string &, bool encrypted, NsxFile *) { makeFile(path, "CCCC", encrypted); },
         true},
        {"another file is renamed over it",
         [](const std::string &path, const std::string &other, bool, NsxFile *) {
             std::filesystem::rename(other, path);
         },
         true},
        {"an exclusive writer is killed after freeing the tree's pages, before writing its header",
         [](const std::string &path, const std::string &, bool encrypted, NsxFile *) {
             EXPECT_EQ(runChild([&] {
                           std::unique_ptr<NsxFile> f = NsxFile::open(path, optionsFor(encrypted, true));
                           f->setDeferred(true);
                           f->clearTag("KEY");
                           ::raise(SIGKILL);
                           return 0;
                       }),
                       100 + SIGKILL);
         },
         true},
    };

    for (bool encrypted : {false, true}) {
        for (const Change &change : changes) {
            SCOPED_TRACE(std::string(change.name) + (encrypted ? ", encrypted" : ", plain"));
            TempDir dir;
            const std::string path = dir.file("Pupils.nsx");
            const std::string other = dir.file("Other.nsx");
            makeFile(path, "AAAA", encrypted);
            makeFile(other, "DDDD", encrypted);
            std::unique_ptr<NsxFile> open;
            if (change.keepsAnOpen) open = NsxFile::open(path, optionsFor(encrypted));
            waitUntilSettled(path);
            waitUntilSettled(other);

            const std::vector<std::string> before = view(path, encrypted);
            ASSERT_EQ(before.size(), std::size_t(kKeys));
            // Opened again with nothing changed, the file's tree is not read again: the open
            // before left its pages.
            const std::uint64_t readBefore = bytesReadSoFar();
            EXPECT_EQ(view(path, encrypted), before);
            EXPECT_LT(bytesReadSoFar() - readBefore, 3 * 8192u);

            const std::string header = readRaw(path).substr(0, 8192);
            change.apply(path, other, encrypted, open.get());
            open.reset();
            // The hard cases: nothing in the header tells the change.
            if (change.headerStays && !encrypted) EXPECT_EQ(readRaw(path).substr(0, 8192), header);

            const std::vector<std::string> now = freshView(path, dir.file("Copy.nsx"), encrypted);
            EXPECT_NE(now, before);
            EXPECT_EQ(view(path, encrypted), now);
        }
    }
}

// Pages an open leaves behind are plain text: an open still has to prove its password before it
// gets them, and the right one afterwards reads the file.
TEST(NsxKeptPages, AWrongPasswordIsRefusedThoughPagesAreKept) {
    TempDir dir;
    const std::string path = dir.file("Secret.nsx");
    makeFile(path, "AAAA", true);
    waitUntilSettled(path);
    const std::vector<std::string> before = view(path, true);
    ASSERT_EQ(before.size(), std::size_t(kKeys));
    for (const std::string &password : {std::string(), std::string("cornflour")}) {
        OpenOptions o;
        o.password = password;
        try {
            NsxFile::open(path, o);
            ADD_FAILURE() << "an open with the password \"" << password << "\" was let in";
        } catch (const DbfError &e) {
            EXPECT_EQ(e.code(), ErrorCode::WrongPassword);
        }
    }
    EXPECT_EQ(view(path, true), before);
}

}  // namespace
}  // namespace tarlo::dbf::index::test
