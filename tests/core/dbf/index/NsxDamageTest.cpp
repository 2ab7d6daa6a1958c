// A damaged index file is reported as damaged, naming the file and the fault, on open or on
// first use, and is never read as a wrong order.

#include <cstring>
#include <functional>

#include "IndexTestSupport.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/index/Crc32c.h"
#include "core/dbf/index/NsxFormat.h"

namespace tarlo::dbf::index::test {
namespace {

namespace fmt = format;
constexpr int kWidth = 100;  // 78 entries a leaf: 2,000 entries make 26 leaves under one root
constexpr std::uint64_t kPage = fmt::kPageSize;

std::string key(int n) { return textKey("NAME" + std::to_string(100000 + n), kWidth); }

class NsxDamage : public ::testing::Test {
protected:
    void SetUp() override {
        pristine_ = dir_.file("Pristine.nsx");
        std::unique_ptr<NsxFile> f = NsxFile::create(pristine_);
        TagSpec s;
        s.name = "NAME";
        s.keyLength = kWidth;
        f->addTag(s);
        KeyBatch batch(kWidth);
        for (int n = 0; n < 2000; ++n) batch.add(key(n), std::uint32_t(n + 1));
        f->build("NAME", std::move(batch));
        f->close();
        pages_ = readRaw(pristine_).size() / kPage;
    }

    // A fresh copy of the good file.
    std::string copy(const std::string &name) {
        const std::string path = dir_.file(name);
        std::filesystem::copy_file(pristine_, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    // Opens, walks the tag and verifies; expects Damaged naming the file and the fault, and
    // that whatever was read before the fault was in order.
    void expectDamaged(const std::string &path, const std::string &fault) {
        std::vector<Entry> read;
        try {
            std::unique_ptr<NsxFile> f = NsxFile::open(path);
            NsxIterator it(*f, "NAME");
            for (bool ok = it.first(); ok; ok = it.next()) read.emplace_back(std::string(it.key()), it.recno());
            f->verify();
            ADD_FAILURE() << "no error for " << fault;
        } catch (const DbfError &e) {
            EXPECT_EQ(e.code(), ErrorCode::Damaged) << e.what();
            EXPECT_NE(std::string(e.what()).find("Index file " + path + " is damaged: "), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
        }
        EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    }

    // Changes a page and gives it a valid checksum again, as a faulty writer would.
    static void rewritePage(const std::string &path, std::uint32_t pno,
                            const std::function<void(std::uint8_t *)> &change) {
        std::string raw = readRaw(path);
        auto *p = reinterpret_cast<std::uint8_t *>(raw.data()) + pno * kPage;
        change(p);
        if (pno == 0)
            fmt::put32(p + fmt::kDirCrc, crc32c(p + fmt::kPlainSize, fmt::kPageSize - fmt::kPlainSize - 4));
        else
            fmt::put32(p, crc32c(p + 4, fmt::kPageSize - 4));
        patchRaw(path, pno * kPage, p, kPage);
    }

    TempDir dir_;
    std::string pristine_;
    std::uint64_t pages_ = 0;
};

TEST_F(NsxDamage, FlippedBytesAreCaughtByTheChecksums) {
    // Page 1 is the first leaf; the root, written last, is the last page.
    const struct {
        const char *what;
        std::uint64_t offset;
        const char *fault;
    } cases[] = {
        {"magic", 0, "not an index file"},
        {"change counter", fmt::kHdrCounter + 1, "header has a bad checksum"},
        {"tag directory", fmt::kDirTags + 3, "tag directory has a bad checksum"},
        {"first leaf", 1 * kPage + 5000, "page 1 has a bad checksum"},
        {"middle leaf", 9 * kPage + 200, "page 9 has a bad checksum"},
        {"last leaf, page header", (pages_ - 2) * kPage + fmt::kPageCount, "bad checksum"},
        {"root", (pages_ - 1) * kPage + 40, "bad checksum"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = copy("Flipped.nsx");
        std::string byte = readRaw(path).substr(c.offset, 1);
        byte[0] = static_cast<char>(byte[0] ^ 0x10);
        patchRaw(path, c.offset, byte.data(), 1);
        expectDamaged(path, c.fault);
    }
}

TEST_F(NsxDamage, StructuralFaultsWithValidChecksumsAreCaught) {
    const std::uint32_t root = static_cast<std::uint32_t>(pages_ - 1);
    const struct {
        const char *what;
        std::uint32_t page;
        std::function<void(std::uint8_t *)> change;
        const char *fault;
    } cases[] = {
        {"two keys swapped", 3,
         [](std::uint8_t *p) {
             std::uint8_t *a = p + fmt::kPageEntries + 10 * (kWidth + 4);
             std::swap_ranges(a, a + kWidth, a + kWidth + 4);
         },
         "keys of tag NAME are out of order in page 3"},
        {"child beyond the file", root, [](std::uint8_t *p) { fmt::put32(p + fmt::kPageLink, 999999); }, "page 999999"},
        {"leaf marked free", 2, [](std::uint8_t *p) { p[fmt::kPageKind] = fmt::kKindFree; },
         "page 2 of tag NAME is a free page where a leaf belongs"},
        {"leaf of another tag", 4, [](std::uint8_t *p) { fmt::put32(p + fmt::kPageSerial, 77); },
         "page 4 does not belong to tag NAME"},
        {"root beyond the file", 0, [](std::uint8_t *p) { fmt::put32(p + fmt::kDirTags + 16, 5000); },
         "root at page 5000"},
        {"entry count too large", 0, [](std::uint8_t *p) { fmt::put32(p + fmt::kDirTags + 20, 2001); },
         "counts 2001 entries but holds 2000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = copy("Faulty.nsx");
        rewritePage(path, c.page, c.change);
        expectDamaged(path, c.fault);
    }
}

// A leaf whose keys are in order among themselves but outside the range its parent gives it: a
// reader descending to a key would miss it, so the check calls the tree out of order.
TEST_F(NsxDamage, KeysOutsideTheirParentsRangeAreCaught) {
    const struct {
        const char *what;
        int entry;  // of leaf page 3 (entries 156 to 233); -1: its last
        const char *text;
    } cases[] = {
        {"first key below the leaf's range", 0, "NAME0"},
        {"last key above the leaf's range", -1, "NAME9"},
        {"first key above the leaf's range", 0, "NAME9"},
        {"last key below the leaf's range", -1, "NAME0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = copy("Bounds.nsx");
        rewritePage(path, 3, [&](std::uint8_t *p) {
            const int entry = c.entry >= 0 ? c.entry : static_cast<int>(fmt::get16(p + fmt::kPageCount)) - 1;
            const std::string k = textKey(c.text, kWidth);
            std::memcpy(p + fmt::kPageEntries + std::size_t(entry) * (kWidth + 4), k.data(), k.size());
        });
        try {
            NsxFile::open(path)->verify();
            ADD_FAILURE() << "no error";
        } catch (const DbfError &e) {
            EXPECT_EQ(e.code(), ErrorCode::Damaged) << e.what();
            EXPECT_NE(std::string(e.what()).find("keys of tag NAME are out of order in page 3"), std::string::npos)
                << e.what();
        }
    }
}

TEST_F(NsxDamage, ATruncatedFileIsRefusedOnOpen) {
    const std::string path = copy("Short.nsx");
    std::filesystem::resize_file(path, 3 * kPage);
    expectDamaged(path, "shorter than the");
    std::filesystem::resize_file(path, 100);
    expectDamaged(path, "too short");
}

TEST_F(NsxDamage, AFileThatIsNoIndexIsRefused) {
    const std::string path = dir_.file("Table.nsx");
    std::ofstream(path) << std::string(3 * kPage, 'x');
    expectDamaged(path, "not an index file");
}

}  // namespace
}  // namespace tarlo::dbf::index::test
