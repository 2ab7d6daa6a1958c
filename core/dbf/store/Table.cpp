/*
 * Keeps dBase tables on disk: creating, checking, reading, appending, packing and locking them,
 * with optional encryption of the record data. Create writes a header and open resolves an
 * existing file; both then go through load(), which validates the header and sets the schema,
 * cipher, lengths and count that the other methods rely on. Reads take records from the pending
 * append buffer or from the file (by mapping or plain read) and decrypt what came from the file.
 * Appends go straight to disk, or gather in pending_ while the table is open exclusively, until
 * flushPending() seals and writes them. Records are written before the count, so a reader that
 * sees a new count finds its records. Scanner walks the table in blocks on top of readRaw().
 */
#include "Table.h"

#include <openssl/crypto.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <unordered_set>

#include "core/dbf/DbfError.h"
#include "core/dbf/Text.h"
#include "core/dbf/os/Cipher.h"

namespace tarlo::dbf::store {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::uint8_t kTerminator = 0x0D;
constexpr std::uint8_t kEndOfFile = 0x1A;
// The header stores its own length and the record length in two bytes each, so neither can exceed
// this.
constexpr std::size_t kMaxLength = 65535;
// Reads of at least this much (a scan's block) bypass the mapping.
constexpr std::size_t kPlainReadBytes = 32 << 10;
// A table maps its file once it has read this many records (or blocks of them) from it.
constexpr std::uint32_t kReadsBeforeMapping = 256;
constexpr std::uint32_t kLookForMappingEvery = 32;

// The encryption block after the descriptors' terminator: magic, version, the header's code
// (version 2), salt, key check.
constexpr char kCipherMagic[8] = {'T', 'A', 'R', 'L', 'O', 'A', 'E', 'S'};
// The second 8 holds the version byte and the 7 bytes of the header code, which puts the salt at
// offset 16 of the block, followed by the key check.
constexpr std::size_t kCipherBlockSize = 8 + 8 + os::Cipher::kSaltSize + os::Cipher::kCheckSize;
constexpr std::uint8_t kCipherVersion = 2;
constexpr std::size_t kHeaderCodeSize = 7;
// Version 2 stores the data of a shorter record padded to one cipher block, so that every
// record is sealed by XTS: a stream cipher keyed by the record number alone would give away
// the XOR of two versions of a rewritten record.
constexpr std::size_t kMinSealedLength = 1 + 16;

// The code over the header fields that decide how records are read: header and record
// length, the encryption flag, the language driver, the field descriptors and the block's
// version. The count and date change with every append and are left out.
std::array<std::uint8_t, kHeaderCodeSize> headerCode(const os::Cipher &cipher, const std::uint8_t *header,
                                                     std::size_t block) {
    // The range from byte 32 to block takes in the descriptors and their terminator. The version
    // byte at block + 8 must already be in place when this runs, or the code would not match the
    // one load() computes. The result is cut to the 7 bytes free between the version and the salt.
    std::vector<std::uint8_t> bytes(header + 8, header + 12);
    bytes.push_back(header[15]);
    bytes.push_back(header[29]);
    bytes.insert(bytes.end(), header + 32, header + block);
    bytes.push_back(header[block + 8]);
    const auto mac = cipher.authenticate(bytes.data(), bytes.size());
    std::array<std::uint8_t, kHeaderCodeSize> out;
    std::memcpy(out.data(), mac.data(), out.size());
    return out;
}

// Lock regions, far beyond any data so that they never meet: one byte taken shared by every
// open and exclusively by an exclusive open; one byte held while the header's count changes;
// one byte per record, all of which the table lock covers.
constexpr std::uint64_t kLockBase = std::uint64_t{1} << 40;
constexpr std::uint64_t kOpenLock = kLockBase;
constexpr std::uint64_t kHeaderLock = kLockBase + 1;
constexpr std::uint64_t kPresenceLock = kLockBase + 2;
// The byte for record n is kRecordLocks + n, so the byte at the base itself belongs to no record,
// since records count from 1.
constexpr std::uint64_t kRecordLocks = kLockBase + 16;
// One byte for each 32-bit record number, so a table lock overlaps whatever record lock another
// user may hold, and the two exclude each other.
constexpr std::uint64_t kTableLockLength = std::uint64_t{1} << 32;
constexpr int kHeaderLockWaitMs = 10000;

// Appends gathered by a bulk scope are written once they reach this size.
constexpr std::size_t kPendingLimit = 1 << 20;
// An exclusive open flushed at close (a staging table) keeps its appends in memory up to this
// size: the edits and deletions its import makes to them afterwards land there too, and each
// record reaches the file once, when the table closes.
constexpr std::size_t kHeldAtCloseLimit = std::size_t{64} << 20;

// Assembled byte by byte, so neither the machine's byte order nor the alignment of p matters. The
// bytes 2C 01 give 0x2C + 256 = 300.
std::uint16_t le16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t *p) {
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // in a signed int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void putLe16(std::uint8_t *p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void putLe32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Writes the three date bytes in the order year, month, day. Callers pass the address of header
// byte 1, so the count that follows at byte 4 is left alone.
void putToday(std::uint8_t *p) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    p[0] = static_cast<std::uint8_t>(tm.tm_year);  // years since 1900, as dBase stores them
    p[1] = static_cast<std::uint8_t>(tm.tm_mon + 1);
    p[2] = static_cast<std::uint8_t>(tm.tm_mday);
}

std::string hexByte(unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(v >> 4) & 15] + digits[v & 15];
}

// Compares against ASCII ranges instead of calling isalpha, so the locale cannot let other letters
// into a field name.
bool isNameChar(char c, bool first) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return letter || (!first && c >= '0' && c <= '9');
}

// Checks a field list for create and fills the fixed widths of L and D.
void checkNewFields(const std::string &path, std::vector<FieldDef> &fields) {
    // Throws on each call, so the checks below can go on as if the condition they tested were
    // ruled out.
    auto refuse = [&](const std::string &why) {
        throw DbfError(ErrorCode::InvalidArgument, "Table " + path + " cannot be created: " + why);
    };
    if (fields.empty()) refuse("it has no fields");
    // Counts the encryption block whether or not the table will have one, so the limit on fields
    // is the same for plain and encrypted tables. The lone 1 is the terminator byte.
    if (kHeaderSize + fields.size() * kDescriptorSize + 1 + kCipherBlockSize > kMaxLength)
        refuse("it has too many fields (" + std::to_string(fields.size()) + ")");
    std::unordered_set<std::string> names;
    // Starts at 1 for the deletion flag that precedes the fields.
    std::size_t recordLength = 1;
    for (FieldDef &f : fields) {
        const std::string &n = f.name;
        bool goodName = !n.empty() && n.size() <= static_cast<std::size_t>(Table::kMaxFieldNameLength);
        for (std::size_t i = 0; goodName && i < n.size(); ++i) goodName = isNameChar(n[i], i == 0);
        if (!goodName) refuse("\"" + n + "\" is not a field name (a letter, then letters, digits or _, 10 at most)");
        // Done before the duplicate check, so that "Total" and "TOTAL" count as the same name, in
        // line with Schema's lookups that ignore case.
        f.name = upperAscii(f.name);
        if (!names.insert(f.name).second) refuse("field " + f.name + " is named twice");
        std::string what = "field " + f.name + " ";
        switch (f.type) {
        case FieldType::Character:
            // 65534 is the largest record of 65535 bytes less its deletion flag.
            if (f.width < 1 || f.width > 65534) refuse(what + "has width " + std::to_string(f.width));
            f.decimals = 0;
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            if (f.width < 1 || f.width > 20) refuse(what + "has width " + std::to_string(f.width) + " (1 to 20)");
            // Decimals need room for the point and at least one digit before it: a width of 8
            // allows up to 6, as in 0.123456.
            if (f.decimals < 0 || f.decimals > 15 || (f.decimals > 0 && f.decimals > f.width - 2))
                refuse(what + "has " + std::to_string(f.decimals) + " decimals for width " + std::to_string(f.width));
            break;
        case FieldType::Logical:
        case FieldType::Date: {
            int fixed = f.type == FieldType::Logical ? 1 : 8;
            // A width of 0 means the caller left it to the type. Another value is refused instead
            // of being silently corrected.
            if (f.width != 0 && f.width != fixed)
                refuse(what + "has width " + std::to_string(f.width) + " (always " + std::to_string(fixed) + ")");
            f.width = fixed;
            f.decimals = 0;
            break;
        }
        default: refuse(what + "has an unknown type");
        }
        recordLength += static_cast<std::size_t>(f.width);
    }
    if (recordLength > kMaxLength)
        refuse("its records would be " + std::to_string(recordLength) + " bytes long (65535 at most)");
}

// Releases the header lock on the way out of append(), by return or by exception. Construct it
// only once the lock is held, since the destructor unlocks without asking.
class HeaderLockGuard {
public:
    explicit HeaderLockGuard(const os::File &f) : file_(f) {}
    ~HeaderLockGuard() { os::unlock(file_, kHeaderLock, 1); }

private:
    // Held by reference, so the file must outlive the guard.
    const os::File &file_;
};

}  // namespace

Table::Table(Table &&) noexcept = default;
// Closes the table being replaced first, because it may still hold appended records in pending_
// that would vanish if the buffer were simply overwritten. The function is noexcept, so an error
// from that close is swallowed; a caller who needs to know must call close() beforehand.
Table &Table::operator=(Table &&other) noexcept {
    if (this != &other) {
        try {
            close();
        } catch (...) {}
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
        options_ = std::move(other.options_);
        schema_ = std::move(other.schema_);
        cipher_ = std::move(other.cipher_);
        headerBytes_ = std::move(other.headerBytes_);
        headerLength_ = other.headerLength_;
        recordLength_ = other.recordLength_;
        count_ = other.count_;
        dirty_ = other.dirty_;
        map_ = std::move(other.map_);
        unmappedReads_ = other.unmappedReads_;
        pending_ = std::move(other.pending_);
        pendingFirst_ = other.pendingFirst_;
        bulkDepth_ = other.bulkDepth_;
    }
    return *this;
}

// Writes out what is pending, but cannot report a failure, since a destructor must not throw. Call
// close() explicitly where a failed write has to be noticed.
Table::~Table() {
    try {
        close();
    } catch (...) {}
}

// ---- create and open

Table Table::create(const std::string &path, std::vector<FieldDef> fields, const OpenOptions &options) {
    checkNewFields(path, fields);
    Table t;
    t.path_ = os::resolveForCreate(path);
    t.options_ = options;
    // Creating a table means writing it, so the access asked for in the options is overridden.
    t.options_.access = os::Access::ReadWrite;
    t.file_ = os::File::openOrCreate(t.path_);
    // Taken before anything is written: the path may name an existing table that others have open,
    // and its contents are only cut off further down, once this lock is ours.
    if (!os::tryLock(t.file_, kOpenLock, 1, os::LockKind::Exclusive))
        throw DbfError(ErrorCode::Locked, "Table " + t.path_ + " cannot be created: another user has it open");

    const bool encrypted = !options.password.empty();
    // A plain table with 4 fields has 32 + 4 * 32 + 1 = 161 bytes of header.
    std::size_t headerLength = kHeaderSize + fields.size() * kDescriptorSize + 1 + (encrypted ? kCipherBlockSize : 0);
    std::size_t recordLength = 1;
    for (const FieldDef &f : fields) recordLength += static_cast<std::size_t>(f.width);
    // A table with a single logical field has records of 2 bytes; encrypted, they are stored as
    // 17, the flag and one 16-byte block. load() applies the same rule when it checks the record
    // length.
    if (encrypted) recordLength = std::max(recordLength, kMinSealedLength);

    // One byte longer than the header, for the end-of-file mark that follows directly in a table
    // without records. Zero filling also ends the field names and clears the reserved bytes.
    std::vector<std::uint8_t> h(headerLength + 1, 0);
    h[0] = 0x03;
    putToday(&h[1]);
    putLe32(&h[4], 0);
    putLe16(&h[8], static_cast<std::uint32_t>(headerLength));
    putLe16(&h[10], static_cast<std::uint32_t>(recordLength));
    h[15] = encrypted ? 1 : 0;
    h[29] = kUtf8LanguageDriver;
    std::uint8_t *d = &h[kHeaderSize];
    for (const FieldDef &f : fields) {
        // checkNewFields() limits names to 10 bytes, so at least one zero remains of the 11 bytes
        // for the name, and load() stops there.
        std::memcpy(d, f.name.data(), f.name.size());
        // Relies on the FieldType values being the type letters that load() switches on.
        d[11] = static_cast<std::uint8_t>(f.type);
        // Character fields have no decimals, so that byte carries the high half of the width: 300
        // is stored as 0x2C and 0x01, and load() puts them together again as 44 + 256.
        if (f.type == FieldType::Character) {
            d[16] = static_cast<std::uint8_t>(f.width & 0xFF);
            d[17] = static_cast<std::uint8_t>(f.width >> 8);
        } else {
            d[16] = static_cast<std::uint8_t>(f.width);
            d[17] = static_cast<std::uint8_t>(f.decimals);
        }
        d += kDescriptorSize;
    }
    *d++ = kTerminator;
    if (encrypted) {
        os::Cipher::Salt salt = os::Cipher::randomSalt();
        auto cipher = os::Cipher::forPassword(options.password, salt);
        os::Cipher::Check check = cipher->keyCheck();
        std::memcpy(d, kCipherMagic, sizeof kCipherMagic);
        d[8] = kCipherVersion;
        std::memcpy(d + 16, salt.data(), salt.size());
        std::memcpy(d + 16 + salt.size(), check.data(), check.size());
        // Must come after the lengths, the flag, the descriptors and the version byte have been
        // filled in, as the code is computed over them. The salt and key check are not part of it.
        const auto code = headerCode(*cipher, h.data(), static_cast<std::size_t>(d - h.data()));
        std::memcpy(d + 9, code.data(), code.size());
    }
    h[headerLength] = kEndOfFile;

    t.file_.truncate(0);
    t.file_.writeAt(h.data(), h.size(), 0);
    if (options.commit == CommitLevel::Full) t.file_.sync();
    // The exclusive lock is given up only now that the header is complete, so another open cannot
    // meet a half-written table.
    if (options.mode == OpenMode::Shared)
        os::tryLock(t.file_, kOpenLock, 1, os::LockKind::Shared);  // converts our own lock: cannot fail
    // Reads the header back through the same checks as an ordinary open, so the schema, cipher and
    // count are set up in one place only.
    t.load();
    return t;
}

Table Table::open(const std::string &path, const OpenOptions &options) {
    auto resolved = os::resolveExisting(path);
    if (!resolved) throw DbfError(ErrorCode::NotFound, "Table " + path + " does not exist");
    // The exclusive open lock serves writing; readers take the shared one.
    if (options.mode == OpenMode::Exclusive && options.access == os::Access::ReadOnly)
        throw DbfError(ErrorCode::InvalidArgument,
                       "Table " + *resolved + " cannot be opened exclusively for reading only");
    Table t;
    t.path_ = *resolved;
    t.options_ = options;
    t.file_ = os::File::open(t.path_, options.access);
    // The lock comes before load(), so that an exclusive holder cannot be rewriting the file while
    // its header is being read.
    t.takeOpenLock();
    t.load();
    return t;
}

// Every open holds this byte until its file closes: shared opens tolerate each other, while an
// exclusive one is refused as long as any other open exists. The attempt does not wait.
void Table::takeOpenLock() {
    if (options_.mode == OpenMode::Exclusive) {
        if (!os::tryLock(file_, kOpenLock, 1, os::LockKind::Exclusive))
            throw DbfError(ErrorCode::Locked,
                           "Table " + path_ + " cannot be opened for exclusive use: another user has it open");
    } else if (!os::tryLock(file_, kOpenLock, 1, os::LockKind::Shared)) {
        throw DbfError(ErrorCode::Locked, "Table " + path_ + " cannot be opened: another user is using it exclusively");
    }
}

void Table::damaged(const std::string &fault) const {
    throw DbfError(ErrorCode::Damaged, "Table " + path_ + " is damaged: " + fault);
}

// Reads and checks the header, and sets the members only after every check has passed. Both
// create() and open() end here, with file_, path_ and options_ already set and the open lock held.
void Table::load() {
    std::uint8_t h[kHeaderSize];
    std::size_t got = file_.readAt(h, kHeaderSize, 0);
    // The size is read after the count: another process appending writes its record before
    // the count, so the file is never shorter than the count read.
    const std::uint64_t size = file_.size();
    if (got != kHeaderSize) damaged("the file is shorter than a table header (" + std::to_string(got) + " bytes)");
    const std::uint8_t version = h[0];
    if (version != 0x03 && version != 0x04 && version != 0x05 && version != 0x83 && version != 0x8B)
        damaged("it is not a dBase table (version byte " + hexByte(version) + ")");
    const std::uint16_t headerLength = le16(h + 8);
    const std::uint16_t recordLength = le16(h + 10);
    const std::uint32_t count = le32(h + 4);
    // The minimum is 65 bytes: the fixed part, one field descriptor and the terminator.
    if (headerLength < kHeaderSize + kDescriptorSize + 1)
        damaged("the header length " + std::to_string(headerLength) + " is too small");
    // Also keeps the unsigned subtraction size - headerLength further down from wrapping round.
    if (headerLength > size)
        damaged("the header length " + std::to_string(headerLength) + " is beyond the end of the file");

    std::vector<std::uint8_t> header(headerLength);
    if (file_.readAt(header.data(), headerLength, 0) != headerLength) damaged("the header cannot be read whole");

    std::vector<FieldDef> fields;
    std::unordered_set<std::string> names;
    std::size_t pos = kHeaderSize;
    std::size_t sum = 1;
    while (pos < headerLength && header[pos] != kTerminator) {
        // A whole descriptor must lie within the header before its bytes are looked at.
        if (pos + kDescriptorSize > headerLength) damaged("the field descriptors have no terminator");
        const std::uint8_t *d = &header[pos];
        const std::string where = "field descriptor " + std::to_string(fields.size() + 1);
        std::size_t nameLen = 0;
        while (nameLen < 11 && d[nameLen] != 0) ++nameLen;
        FieldDef f;
        // The name takes up to 11 bytes and ends at the first zero; some of it may be blanks used
        // as filling, which are trimmed.
        f.name.assign(reinterpret_cast<const char *>(d), nameLen);
        f.name = trimmedRight(f.name);
        if (f.name.empty()) damaged(where + " has no name");
        for (char c : f.name) {
            if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                damaged(where + " has a name that is not text");
        }
        f.name = upperAscii(f.name);
        const std::string what = "field " + f.name;
        if (!names.insert(f.name).second) damaged(what + " is named twice");
        const char type = static_cast<char>(d[11]);
        switch (type) {
        case 'C':
            f.type = FieldType::Character;
            f.width = d[16] | d[17] << 8;
            break;
        case 'N':
        case 'F':
            f.type = type == 'N' ? FieldType::Numeric : FieldType::Float;
            f.width = d[16];
            f.decimals = d[17];
            // Looser than the rule for new tables: width 5 with 4 decimals opens here, though
            // checkNewFields() would refuse it.
            if (f.decimals >= f.width && f.decimals != 0)
                damaged(what + " has " + std::to_string(f.decimals) + " decimals for width " + std::to_string(f.width));
            break;
        case 'L':
            f.type = FieldType::Logical;
            f.width = d[16];
            if (f.width != 1) damaged(what + " is logical with width " + std::to_string(f.width));
            break;
        case 'D':
            f.type = FieldType::Date;
            f.width = d[16];
            if (f.width != 8) damaged(what + " is a date with width " + std::to_string(f.width));
            break;
        default:
            damaged(what + " has type " +
                    (type >= 0x21 && type < 0x7F ? std::string("'") + type + "'" : hexByte(d[11])) +
                    ", which is not supported");
        }
        // Catches character and numeric fields; logical and date widths have been checked exactly.
        // With every width at least 1, a record is at least 2 bytes long.
        if (f.width == 0) damaged(what + " has width 0");
        sum += static_cast<std::size_t>(f.width);
        fields.push_back(std::move(f));
        pos += kDescriptorSize;
    }
    if (pos >= headerLength) damaged("the field descriptors have no terminator");
    if (fields.empty()) damaged("it has no fields");
    // The encryption block, if there is one, starts right after the terminator, and is recognised
    // by its magic only if it fits whole within the header.
    const std::size_t block = pos + 1;
    const bool hasBlock =
        block + kCipherBlockSize <= headerLength && std::memcmp(&header[block], kCipherMagic, sizeof kCipherMagic) == 0;
    // Without this, clearing the flag byte would make the sealed records pass for plain ones, and
    // new records would be written unencrypted among them.
    if (h[15] == 0 && hasBlock)
        damaged("its header says it is not encrypted, but it holds an encryption block (the header has been changed)");
    std::uint8_t blockVersion = 0;
    if (h[15] != 0) {
        if (!hasBlock || (header[block + 8] != 1 && header[block + 8] != kCipherVersion))
            damaged("it is encrypted in a form Tarlo does not know");
        blockVersion = header[block + 8];
    }
    // Only version 2 pads short records. Fields adding up to 9 bytes with the flag are stored as
    // 17 in version 2, but as 9 in version 1 or in a plain table.
    const std::size_t storedLength = blockVersion >= 2 ? std::max(sum, kMinSealedLength) : sum;
    if (storedLength != recordLength)
        damaged("the record length " + std::to_string(recordLength) + " does not match the fields (" +
                std::to_string(storedLength) + ")");
    // Division drops the end-of-file byte: with a header of 161, 3 records of 50 and the mark, the
    // size is 312, and 151 / 50 gives 3. The file may hold more than the count, as when an append
    // has written its record but not yet the count.
    const std::uint64_t held = (size - headerLength) / recordLength;
    if (count > held)
        damaged("the header counts " + std::to_string(count) + " records but the file holds " + std::to_string(held));

    std::shared_ptr<const os::Cipher> cipher;
    if (blockVersion != 0) {
        if (options_.password.empty())
            throw DbfError(ErrorCode::WrongPassword,
                           "Table " + path_ + " cannot be opened: it is encrypted and no table password was given");
        os::Cipher::Salt salt;
        os::Cipher::Check stored;
        std::memcpy(salt.data(), &header[block + 16], salt.size());
        std::memcpy(stored.data(), &header[block + 16 + salt.size()], stored.size());
        cipher = os::Cipher::forPassword(options_.password, salt);
        os::Cipher::Check check = cipher->keyCheck();
        // The key check comes before the header code, because a wrong password would fail both and
        // should be reported as a wrong password, not as damage. Both comparisons take the same
        // time wherever the bytes differ.
        if (CRYPTO_memcmp(check.data(), stored.data(), check.size()) != 0)
            throw DbfError(ErrorCode::WrongPassword, "Table " + path_ + " cannot be opened: wrong table password");
        if (blockVersion >= 2) {
            const auto code = headerCode(*cipher, header.data(), block);
            if (CRYPTO_memcmp(code.data(), &header[block + 9], code.size()) != 0)
                damaged("its header does not match its encryption block (the header has been changed)");
        }
    }

    // The stored length is passed along because it may exceed the sum of the fields, and Schema
    // then treats the rest as padding.
    schema_ = std::make_shared<const Schema>(path_, std::move(fields), static_cast<int>(recordLength));
    cipher_ = std::move(cipher);
    headerBytes_.assign(h, h + kHeaderSize);
    headerLength_ = headerLength;
    recordLength_ = recordLength;
    count_ = count;
    dirty_ = false;
    pending_.clear();
    pendingFirst_ = 0;
}

// ---- state

HeaderInfo Table::header() const {
    HeaderInfo info;
    info.version = headerBytes_[0];
    info.updatedYear = headerBytes_[1] + 1900;
    info.updatedMonth = headerBytes_[2];
    info.updatedDay = headerBytes_[3];
    info.recordCount = count_;
    info.headerLength = headerLength_;
    info.recordLength = static_cast<std::uint16_t>(recordLength_);
    info.languageDriver = headerBytes_[29];
    info.encrypted = cipher_ != nullptr;
    return info;
}

// Picks up records appended by other processes. An exclusive open skips the read: nobody else can
// append, and its own count_ may be ahead of the file while appends are pending, so reading would
// lose them from the count.
std::uint32_t Table::refresh() {
    if (!isExclusive()) {
        std::uint8_t b[4];
        if (file_.readAt(b, 4, 4) == 4) count_ = le32(b);
    }
    return count_;
}

void Table::requireWritable(const char *what) const {
    if (options_.access != os::Access::ReadWrite)
        throw DbfError(ErrorCode::State,
                       std::string("Cannot ") + what + " table " + path_ + ": it is open for reading only");
}

void Table::requireExclusive(const char *what) const {
    requireWritable(what);
    if (!isExclusive())
        throw DbfError(ErrorCode::State,
                       std::string("Cannot ") + what + " table " + path_ + ": it is not open for exclusive use");
}

// Accepts 1 to count_. A number above the count is tested again after a refresh, so in a shared
// table count_ may grow here even though the method is const. Zero is refused without that read,
// as no append could make it valid, and recordOffset() would wrap on it.
void Table::checkRecno(std::uint32_t recno, const char *what) const {
    if (recno == 0 || recno > count_) {
        if (recno != 0) const_cast<Table *>(this)->refresh();  // another process may have appended
        if (recno == 0 || recno > count_)
            throw DbfError(ErrorCode::InvalidArgument, std::string("Cannot ") + what + " record " +
                                                           std::to_string(recno) + " of table " + path_ + ": it has " +
                                                           std::to_string(count_) + " records");
    }
}

std::uint64_t Table::recordOffset(std::uint32_t recno) const {
    // Widened to 64 bits before multiplying, since large tables pass 4 GB. With a header of 161
    // and records of 50, record 3 starts at 161 + 2 * 50 = 261.
    return headerLength_ + std::uint64_t{recno - 1} * recordLength_;
}

void Table::syncIfFull() {
    if (options_.commit == CommitLevel::Full) file_.sync();
}

// ---- reading

Record Table::read(std::uint32_t recno) const {
    Record r(schema_);
    read(recno, r);
    return r;
}

void Table::read(std::uint32_t recno, Record &into) const {
    checkRecno(recno, "read");
    readRaw(recno, 1, into.data());
    into.setRecno(recno);
}

// Fills out with n records in plain form. readStored() tells how many at the front are still
// encrypted; those from the pending buffer are plain already and must not be decrypted. Several at
// once go to the cipher together, with the record length as the step between them.
void Table::readRaw(std::uint32_t first, std::uint32_t n, std::uint8_t *out) const {
    const std::uint32_t stored = readStored(first, n, out);
    if (stored == 1) decryptStored(first, out);
    else if (stored > 1) cipher_->decryptUnits(first, out + 1, recordLength_, stored, recordLength_ - 1);
}

// Skips the first byte: the deletion flag is stored in the clear, which lets isDeleted() and
// setDeleted() work on that byte alone. The record number takes part in the decryption, so it must
// be the one the record was written under.
void Table::decryptStored(std::uint32_t recno, std::uint8_t *record) const {
    if (cipher_) cipher_->decrypt(recno, record + 1, recordLength_ - 1);
}

// Copies n records as they are held and returns how many at the start of out still need
// decrypting, which is 0 for a plain table. The caller provides room for n * recordLength_ bytes.
std::uint32_t Table::readStored(std::uint32_t first, std::uint32_t n, std::uint8_t *out) const {
    if (n == 0) return 0;
    checkRecno(first, "read");
    checkRecno(first + n - 1, "read");
    std::uint32_t fromFile = n;
    // Splits a range that reaches into the pending appends. With pendingFirst_ 101, reading 5
    // records from 99 takes 2 from the file and copies 101 to 103 behind them.
    if (!pending_.empty() && first + n > pendingFirst_) {
        fromFile = first < pendingFirst_ ? pendingFirst_ - first : 0;
        std::uint32_t p = first + fromFile;
        std::memcpy(out + std::size_t{fromFile} * recordLength_,
                    &pending_[std::size_t{p - pendingFirst_} * recordLength_],
                    std::size_t{n - fromFile} * recordLength_);
    }
    if (fromFile > 0) {
        std::size_t bytes = std::size_t{fromFile} * recordLength_;
        // A scan's blocks are read once each: a plain read copies them without faulting the pages
        // into the process, which would count a whole table scanned as the process's own memory.
        const std::uint64_t offset = recordOffset(first);
        // If the mapping declines or its copy fails, the plain read below takes over, and it is
        // that read which reports a record cut short.
        const bool mapped = bytes < kPlainReadBytes && readMapped(out, bytes, offset);
        if (!mapped && file_.readAt(out, bytes, offset) != bytes)
            damaged("record " + std::to_string(first) + " onwards is cut short");
        if (mapped) {
            // A program that ignores the locks may cut the file short under the mapping: a page
            // wholly beyond the new end faults (and the copy fails), but the rest of the page
            // the end falls in reads as zeros. A record whose flag or last byte came back zero
            // is checked against the file's length.
            bool doubt = false;
            // A zero last byte may be genuine, for instance in encrypted data, so it only leads to
            // the size check and is no error in itself. One such record is enough to ask.
            for (std::uint32_t i = 0; i < fromFile && !doubt; ++i) {
                const std::uint8_t *r = out + std::size_t{i} * recordLength_;
                doubt = (r[0] != ' ' && r[0] != '*') || r[recordLength_ - 1] == 0;
            }
            if (doubt && file_.size() < offset + bytes)
                damaged("record " + std::to_string(first) + " onwards is cut short");
        }
    }
    return cipher_ ? fromFile : 0;
}

// Returns false when the caller should read from the file instead. The first 256 small reads go
// there unless a mapping already exists in the process; after that the table maps the file itself,
// and maps it again when records lie beyond the mapping.
bool Table::readMapped(std::uint8_t *out, std::size_t len, std::uint64_t offset) const {
    if (!map_ && unmappedReads_ < kReadsBeforeMapping) {
        // The first touch of a mapped page costs more than reading it: a lookup of a few records
        // reads them from the file, unless another open in the process has the file mapped
        // already (looked for now and then: that open may come and go meanwhile).
        if (unmappedReads_++ % kLookForMappingEvery != 0) return false;
        const std::uint64_t size = file_.size();
        if (offset + len > size || size > SIZE_MAX) return false;
        map_ = os::Mapping::existing(file_, static_cast<std::size_t>(size));
        if (!map_) return false;
    }
    if (offset + len > map_.size()) {
        // The file has grown since it was mapped (records are never read beyond its end).
        const std::uint64_t size = file_.size();
        if (offset + len > size || size > SIZE_MAX) return false;
        // An exclusive open that appends record by record and reads each one back would map
        // the whole file anew per record: the records beyond the mapping are read from the
        // file until they amount to a quarter of what is mapped.
        if (isExclusive() && map_ && size - map_.size() < map_.size() / 4) return false;
        map_.reset();
        map_ = os::Mapping::map(file_, static_cast<std::size_t>(size));
    }
    return map_.copy(out, static_cast<std::size_t>(offset), len);
}

// Reads just the flag byte, which needs no decryption, and looks in the pending buffer first
// because the file does not hold those records yet.
bool Table::isDeleted(std::uint32_t recno) const {
    checkRecno(recno, "read");
    if (!pending_.empty() && recno >= pendingFirst_)
        return pending_[std::size_t{recno - pendingFirst_} * recordLength_] == '*';
    std::uint8_t flag = ' ';
    if (file_.readAt(&flag, 1, recordOffset(recno)) != 1) damaged("record " + std::to_string(recno) + " is cut short");
    return flag == '*';
}

// ---- writing

void Table::write(const Record &record) {
    requireWritable("write to");
    const std::uint32_t recno = record.recno();
    checkRecno(recno, "write");
    if (!pending_.empty() && recno >= pendingFirst_) {
        std::memcpy(&pending_[std::size_t{recno - pendingFirst_} * recordLength_], record.data(), recordLength_);
        return;
    }
    if (cipher_) {
        // Encrypts a copy, as the caller's record must stay readable.
        std::vector<std::uint8_t> buf(record.data(), record.data() + recordLength_);
        cipher_->encrypt(recno, buf.data() + 1, recordLength_ - 1);
        file_.writeAt(buf.data(), recordLength_, recordOffset(recno));
    } else {
        file_.writeAt(record.data(), recordLength_, recordOffset(recno));
    }
    dirty_ = true;
    syncIfFull();
}

// Adds the record at the end, gives it its number and returns that number. lockNew matters only in
// a shared table; an exclusive one has nobody to lock out.
std::uint32_t Table::append(Record &record, bool lockNew) {
    requireWritable("add a record to");
    // Holding appends back requires exclusive use, since other processes would not see them.
    // CommitLevel::Full rules it out even in a bulk scope, because each append must then be on
    // disk before returning.
    if (isExclusive() && (bulkDepth_ > 0 || options_.commit == CommitLevel::AtClose) &&
        options_.commit != CommitLevel::Full) {
        // The buffer holds the records from pendingFirst_ to count_ without gaps; the other
        // methods find a record in it by that distance alone.
        if (pending_.empty()) pendingFirst_ = count_ + 1;
        pending_.insert(pending_.end(), record.data(), record.data() + recordLength_);
        record.setRecno(++count_);
        if (pending_.size() >= (options_.commit == CommitLevel::AtClose ? kHeldAtCloseLimit : kPendingLimit))
            flushPending();
        return count_;
    }

    // The end-of-file mark goes out together with the record and replaces the old mark, which
    // stood where the record now begins.
    std::vector<std::uint8_t> buf(recordLength_ + 1);
    std::memcpy(buf.data(), record.data(), recordLength_);
    buf[recordLength_] = kEndOfFile;
    auto put = [&](std::uint32_t recno) {
        if (cipher_) cipher_->encrypt(recno, buf.data() + 1, recordLength_ - 1);
        // The record goes first and the count second, so a failure in between leaves the old
        // count, and the bytes after it are overwritten by the next append.
        file_.writeAt(buf.data(), buf.size(), recordOffset(recno));
        writeCountAndDate(recno);
        count_ = recno;
    };
    if (isExclusive()) {
        put(count_ + 1);
    } else {
        if (!os::lockWait(file_, kHeaderLock, 1, os::LockKind::Exclusive, kHeaderLockWaitMs))
            throw DbfError(ErrorCode::Locked,
                           "Cannot add a record to table " + path_ + ": another user keeps its header locked");
        HeaderLockGuard guard(file_);
        std::uint8_t b[4];
        if (file_.readAt(b, 4, 4) != 4) damaged("the header cannot be read");
        // Taken from the file under the header lock, not from count_, because another process may
        // have appended since. Using count_ could overwrite that process's record.
        const std::uint32_t recno = le32(b) + 1;
        // Nobody can lock a record beyond the count, so the lock is free while we hold the header.
        if (lockNew && !os::lockWait(file_, kRecordLocks + recno, 1, os::LockKind::Exclusive, kHeaderLockWaitMs))
            throw DbfError(ErrorCode::Locked,
                           "Cannot add a record to table " + path_ + ": its new record is locked by another user");
        // The new record's lock was taken before the count makes it visible, so nobody can lock it
        // first. If writing fails, the lock must not remain on a record that does not exist.
        try {
            put(recno);
        } catch (...) {
            if (lockNew) os::unlock(file_, kRecordLocks + recno, 1);
            throw;
        }
    }
    syncIfFull();
    record.setRecno(count_);
    return count_;
}

// Marks or recalls a record by overwriting its flag byte alone; the data stays in place until
// pack() drops it.
void Table::setDeleted(std::uint32_t recno, bool deleted) {
    requireWritable(deleted ? "delete from" : "recall in");
    checkRecno(recno, deleted ? "delete" : "recall");
    const std::uint8_t flag = deleted ? '*' : ' ';
    if (!pending_.empty() && recno >= pendingFirst_) {
        pending_[std::size_t{recno - pendingFirst_} * recordLength_] = flag;
        return;
    }
    file_.writeAt(&flag, 1, recordOffset(recno));
    dirty_ = true;
    syncIfFull();
}

// Writes the pending records as one run, then the header's count. The file knows nothing of them
// until this has finished.
void Table::flushPending() {
    if (pending_.empty()) return;
    // Sealed in place before the end-of-file mark is added, so that the size divided by the record
    // length is the exact number of records.
    if (cipher_)
        cipher_->encryptUnits(pendingFirst_, pending_.data() + 1, recordLength_, pending_.size() / recordLength_,
                              recordLength_ - 1);
    pending_.push_back(kEndOfFile);
    file_.writeAt(pending_.data(), pending_.size(), recordOffset(pendingFirst_));
    pending_.clear();
    pendingFirst_ = 0;
    writeCountAndDate(count_);
}

// Seven bytes from offset 1 cover the date (1 to 3) and the count (4 to 7) in one write. As the
// date is now current, dirty_ is cleared too.
void Table::writeCountAndDate(std::uint32_t count) {
    putToday(&headerBytes_[1]);
    putLe32(&headerBytes_[4], count);
    file_.writeAt(&headerBytes_[1], 7, 1);
    dirty_ = false;
}

void Table::beginBulk() { ++bulkDepth_; }

// Scopes may nest, and the buffer is written when the outermost one ends; a call without an open
// scope does nothing. A table flushed at close keeps holding its appends.
void Table::commitBulk() {
    if (bulkDepth_ == 0) return;
    if (--bulkDepth_ == 0 && isOpen() && options_.access == os::Access::ReadWrite &&
        options_.commit != CommitLevel::AtClose)
        flushPending();
}

// Brings pending records and the header date to the file and syncs whatever the commit level,
// unlike close(), which syncs only for Full and AtClose.
void Table::flush() {
    if (!isOpen() || options_.access != os::Access::ReadWrite) return;
    flushPending();
    if (dirty_) {
        // A shared open writes only the date: the count belongs to whoever appended last.
        putToday(&headerBytes_[1]);
        file_.writeAt(&headerBytes_[1], 3, 1);
        dirty_ = false;
    }
    file_.sync();
}

// May be called again on a closed table, which is left alone. If writing fails, the exception
// passes before the file is closed.
void Table::close() {
    if (!isOpen()) return;
    if (options_.access == os::Access::ReadWrite) {
        flushPending();
        if (dirty_) {
            putToday(&headerBytes_[1]);
            file_.writeAt(&headerBytes_[1], 3, 1);
            dirty_ = false;
        }
        if (options_.commit == CommitLevel::Full || options_.commit == CommitLevel::AtClose) file_.sync();
    }
    map_.reset();
    file_.close();
}

// Empties the table but keeps its header, so the fields and the encryption block stay valid.
// Pending appends are discarded unwritten.
void Table::zap() {
    requireExclusive("zap");
    pending_.clear();
    pendingFirst_ = 0;
    // Unmapped before the file shrinks, since touching mapped pages beyond the new end would
    // fault.
    map_.reset();
    file_.truncate(headerLength_);
    file_.writeAt(&kEndOfFile, 1, headerLength_);
    count_ = 0;
    writeCountAndDate(0);
    file_.sync();
}

// Copies the records not marked deleted into a new file, which then takes the table's place.
// Remaining records move up, so record numbers noted before the call may no longer fit. Until the
// replacement the old file is not changed beyond the flush of pending appends.
void Table::pack(const Progress &progress) {
    requireExclusive("pack");
    flushPending();

    std::size_t slash = path_.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    // The temporary file sits in the table's own folder: for data/STOCK.DBF and process 4711 it is
    // data/.STOCK.DBF.pack-4711.
    std::string tmpPath = folder + "." + base + ".pack-" + std::to_string(::getpid());

    os::File out = os::File::create(tmpPath);
    try {
        // Locked before it takes over the table's name, so the table remains exclusively ours
        // across the switch.
        os::tryLock(out, kOpenLock, 1, os::LockKind::Exclusive);  // nobody else knows the file yet
        std::vector<std::uint8_t> header(headerLength_);
        if (file_.readAt(header.data(), headerLength_, 0) != headerLength_) damaged("the header cannot be read");
        // Copied whole, encryption block included. The header code stays valid, as it leaves out
        // the count and date, the only fields changed below.
        out.writeAt(header.data(), header.size(), 0);

        const std::uint32_t total = count_;
        const std::uint32_t perBlock = std::max<std::uint32_t>(1, (1u << 20) / recordLength_);
        std::vector<std::uint8_t> in(std::size_t{perBlock} * recordLength_);
        std::vector<std::uint8_t> kept;
        kept.reserve(in.size());
        std::uint32_t written = 0;
        for (std::uint32_t first = 1; first <= total; first += perBlock) {
            std::uint32_t n = std::min(perBlock, total - first + 1);
            std::size_t bytes = std::size_t{n} * recordLength_;
            if (file_.readAt(in.data(), bytes, recordOffset(first)) != bytes)
                damaged("record " + std::to_string(first) + " onwards is cut short");
            kept.clear();
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint8_t *rec = &in[std::size_t{i} * recordLength_];
                if (rec[0] == '*') continue;
                ++written;
                if (cipher_) {
                    // The encryption depends on the record number, so a record that moves must be
                    // opened under its old number and sealed under its new one. If records 1 and 2
                    // are dropped, record 3 is decrypted as 3 and encrypted as 1.
                    cipher_->decrypt(first + i, rec + 1, recordLength_ - 1);
                    cipher_->encrypt(written, rec + 1, recordLength_ - 1);
                }
                kept.insert(kept.end(), rec, rec + recordLength_);
            }
            // written already includes this block, so its own records are taken off to find where
            // it starts: with 30 written and 10 of them here, it begins after 20 records.
            out.writeAt(kept.data(), kept.size(),
                        headerLength_ + std::uint64_t{written - kept.size() / recordLength_} * recordLength_);
            if (progress) progress(first + n - 1, total);
        }
        out.writeAt(&kEndOfFile, 1, headerLength_ + std::uint64_t{written} * recordLength_);
        putToday(&headerBytes_[1]);
        putLe32(&headerBytes_[4], written);
        out.writeAt(&headerBytes_[1], 7, 1);
        out.sync();
        map_.reset();  // it maps the old file, which the new one is about to replace
        out.replace(path_);
    } catch (...) {
        try {
            os::removeFile(tmpPath);
        } catch (...) {}
        throw;
    }
    // The lock taken on the new file moves into the table with it.
    file_ = std::move(out);  // the old file, already unlinked, closes here
    count_ = le32(&headerBytes_[4]);
    dirty_ = false;
}

// ---- locks

bool Table::lockRecord(std::uint32_t recno, int timeoutMs) {
    requireWritable("lock a record of");
    checkRecno(recno, "lock");
    return os::lockWait(file_, kRecordLocks + recno, 1, os::LockKind::Exclusive, timeoutMs);
}

void Table::unlockRecord(std::uint32_t recno) { os::unlock(file_, kRecordLocks + recno, 1); }

bool Table::lockTable(int timeoutMs) {
    requireWritable("lock");
    return os::lockWait(file_, kRecordLocks, kTableLockLength, os::LockKind::Exclusive, timeoutMs);
}

void Table::unlockTable() { os::unlock(file_, kRecordLocks, kTableLockLength); }

const std::uint64_t Table::kPresenceLockByte = kPresenceLock;

// Also true when another user holds the table lock, which covers this byte.
bool Table::isRecordLockedByOther(std::uint32_t recno) const {
    return os::isLockedByOther(file_, kRecordLocks + recno, 1, os::LockKind::Exclusive);
}

// Asks whether an exclusive open would be refused, which even a shared open causes. A missing file
// counts as not in use. The answer can change as soon as it is given, so it does not replace
// taking the lock.
bool Table::isInUse(const std::string &path) {
    auto resolved = os::resolveExisting(path);
    if (!resolved) return false;
    os::File probe = os::File::open(*resolved, os::Access::ReadOnly);
    return os::isLockedByOther(probe, kOpenLock, 1, os::LockKind::Exclusive);
}

bool Table::isOpenExclusively(const std::string &path) {
    auto resolved = os::resolveExisting(path);
    if (!resolved) return false;
    os::File probe = os::File::open(*resolved, os::Access::ReadOnly);
    // Tested with a shared lock, which other shared opens do not hinder, so only an exclusive one
    // makes this true.
    return os::isLockedByOther(probe, kOpenLock, 1, os::LockKind::Shared);
}

// ---- scanning

Scanner::Scanner(const Table &table, bool showDeleted)
    : table_(table), showDeleted_(showDeleted), record_(table.schema()) {}

// Moves to the next record and copies it into record_, skipping deleted ones unless they were
// asked for. Returns false at the end. Changes made to a record after its block was loaded are not
// seen.
bool Scanner::next() {
    const std::uint32_t length = static_cast<std::uint32_t>(record_.size());
    for (;;) {
        if (nextRecno_ >= blockFirst_ + blockCount_) {
            // The count is asked for again with each new block, so records added during the scan
            // can still be met.
            const std::uint32_t count = table_.recordCount();
            if (nextRecno_ > count) return false;
            // Records of 50 bytes come 1310 to a block of 64 KB; a full block is large enough for
            // readStored() to bypass the mapping.
            const std::uint32_t perBlock = std::max<std::uint32_t>(1, (64u << 10) / length);
            blockCount_ = std::min(perBlock, count - nextRecno_ + 1);
            blockFirst_ = nextRecno_;
            block_.resize(std::size_t{blockCount_} * length);
            table_.readRaw(blockFirst_, blockCount_, block_.data());
        }
        const std::uint8_t *rec = &block_[std::size_t{nextRecno_ - blockFirst_} * length];
        // Advanced before the deleted check, so that skipping a record still moves the scan on.
        const std::uint32_t recno = nextRecno_++;
        if (rec[0] == '*' && !showDeleted_) continue;
        std::memcpy(record_.data(), rec, length);
        record_.setRecno(recno);
        return true;
    }
}

}  // namespace tarlo::dbf::store
