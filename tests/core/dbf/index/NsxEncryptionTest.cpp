// Index files of tables with a password: no key text on disk, the right password reads them,
// a wrong or missing one is refused by name.

#include "IndexTestSupport.h"
#include "core/dbf/DbfError.h"

namespace tarlo::dbf::index::test {
namespace {

// Writes index files with and without a password and checks what reaches the disk. writeFile makes
// a file of 700 entries and closes it; the tests then take it up by its path, to search its raw
// bytes, open it with various passwords or change a byte. The right password must give back the
// entries as written, and the failures must arrive as DbfError with the expected code and text.
constexpr int kWidth = 30;
const std::string kSecret = "ZEBRACROSSING";  // appears in keys and in the key expression

// Adding 1000 keeps the number at four digits, so the keys sort in the order of n: n = 0 gives
// ZEBRACROSSING1000 and n = 699 gives ZEBRACROSSING1699.
std::string secretKey(int n) { return textKey(kSecret + std::to_string(1000 + n), kWidth); }

void writeFile(const std::string &path, const std::string &password, bool exclusive) {
    OpenOptions o;
    o.password = password;
    o.exclusive = exclusive;
    std::unique_ptr<NsxFile> f = NsxFile::create(path, o);
    TagSpec s;
    s.name = "SECRET";
    s.expression = "UPPER(" + kSecret + ")";
    s.keyLength = kWidth;
    f->addTag(s);
    KeyBatch batch(kWidth);
    for (int n = 0; n < 500; ++n) batch.add(secretKey(n), std::uint32_t(n + 1));
    f->build("SECRET", std::move(batch));
    // The last 200 entries go in one at a time, so the bytes searched later come from single
    // inserts as well as from a bulk build.
    for (int n = 500; n < 700; ++n) f->insert("SECRET", secretKey(n), std::uint32_t(n + 1));
    f->close();
}

TEST(NsxEncryption, AnEncryptedFileHoldsNoKeyTextAndReadsBackWithItsPassword) {
    TempDir dir;
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        const std::string plain = dir.file("Plain.nsx");
        const std::string secret = dir.file("Secret.nsx");
        writeFile(plain, "", exclusive);
        writeFile(secret, "k#r#vbo", exclusive);

        // The search finds the text where it is stored plainly, so its absence means something.
        EXPECT_NE(readRaw(plain).find(kSecret), std::string::npos);
        EXPECT_EQ(readRaw(secret).find(kSecret), std::string::npos);
        EXPECT_EQ(readRaw(secret).find("SECRET"), std::string::npos);  // the tag directory too

        OpenOptions o;
        o.password = "k#r#vbo";
        std::unique_ptr<NsxFile> f = NsxFile::open(secret, o);
        EXPECT_TRUE(f->isEncrypted());
        ASSERT_TRUE(f->tag("SECRET").has_value());
        EXPECT_EQ(f->tag("SECRET")->expression, "UPPER(" + kSecret + ")");
        NsxIterator it(*f, "SECRET");
        std::vector<Entry> read = readForward(it);
        ASSERT_EQ(read.size(), 700u);
        for (int n = 0; n < 700; ++n) EXPECT_EQ(read[std::size_t(n)], Entry(secretKey(n), std::uint32_t(n + 1)));
        EXPECT_NO_THROW(f->verify());
    }
}

TEST(NsxEncryption, AWrongOrMissingPasswordIsRefusedNamingTheFile) {
    TempDir dir;
    const std::string path = dir.file("Secret.nsx");
    writeFile(path, "k#r#vbo", false);
    // The empty string stands for no password, and the second differs from the right one only in
    // the case of its last letter.
    for (const std::string &password : {std::string(), std::string("k#r#vbO"), std::string("wrong")}) {
        OpenOptions o;
        o.password = password;
        try {
            NsxFile::open(path, o);
            ADD_FAILURE() << "opened with \"" << password << "\"";
        } catch (const DbfError &e) {
            EXPECT_EQ(e.code(), ErrorCode::WrongPassword) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST(NsxEncryption, AFlippedByteInAnEncryptedPageIsDamage) {
    TempDir dir;
    const std::string path = dir.file("Secret.nsx");
    writeFile(path, "k#r#vbo", false);
    // With pages of 8192 bytes counted from 0, offset 3 * 8192 + 100 = 24676 lies in page 3, the
    // page the message below must name.
    std::string byte = readRaw(path).substr(3 * 8192 + 100, 1);
    // Flipping the lowest bit changes the byte whatever its value, which writing a fixed byte
    // would not ensure.
    byte[0] = static_cast<char>(byte[0] ^ 1);
    patchRaw(path, 3 * 8192 + 100, byte.data(), 1);
    OpenOptions o;
    o.password = "k#r#vbo";
    // Stands outside the try block: the open itself must succeed and leave the damage for verify
    // to find.
    std::unique_ptr<NsxFile> f = NsxFile::open(path, o);
    try {
        f->verify();
        ADD_FAILURE() << "no error";
    } catch (const DbfError &e) {
        EXPECT_EQ(e.code(), ErrorCode::Damaged) << e.what();
        EXPECT_NE(std::string(e.what()).find("page 3 has a bad checksum"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tarlo::dbf::index::test
