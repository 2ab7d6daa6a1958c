#pragma once
// The DBF record store: one dBase III-style file, its header and field descriptors, its records
// by number, and the lock regions that several processes share.
//
// File layout (as other DBF tools write it): a 32-byte header, one 32-byte descriptor per field,
// 0x0D, then fixed-length records (byte 0 '*' when deleted, ' ' otherwise) and a closing 0x1A.
// Text is UTF-8, marked by language-driver byte 0xF0. Character fields wider than 255 bytes keep
// the high byte of their width in the decimals byte. An encrypted table sets header byte 15 and
// keeps its salt and key check in a block after the 0x0D; each record's bytes after the deletion
// flag are encrypted with the record number as tweak.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dbf/os/File.h"
#include "core/dbf/store/Record.h"
#include "core/dbf/store/Schema.h"

// Only the table's source and the few readers that decrypt blocks themselves need the cipher's
// definition; the rest of the program includes this header without it.
namespace tarlo::dbf::os {
class Cipher;
}

namespace tarlo::dbf::store {

enum class OpenMode { Shared, Exclusive };

// Full flushes every post to disk; None and Default leave it to the system. AtClose is for
// tables whose content is rebuilt from elsewhere on every use: an exclusive open gathers its
// writes as a bulk scope does (appends here, index pages in the cursor) for the whole open, and
// the file is flushed to disk once, when it closes.
enum class CommitLevel { None, Default, Full, AtClose };

struct OpenOptions {
    os::Access access = os::Access::ReadWrite;
    OpenMode mode = OpenMode::Shared;
    std::string password = {};  // empty: a plain table
    CommitLevel commit = CommitLevel::Default;
};

struct HeaderInfo {
    std::uint8_t version = 0x03;
    int updatedYear = 0, updatedMonth = 0, updatedDay = 0;
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    std::uint8_t languageDriver = 0;
    bool encrypted = false;
};

// Progress of long operations: done out of total.
using Progress = std::function<void(std::uint32_t done, std::uint32_t total)>;

class Table {
public:
    static constexpr std::uint8_t kUtf8LanguageDriver = 0xF0;
    static constexpr int kMaxFieldNameLength = 10;

    // Creates the table (replacing a file of that name that nobody has open) and opens it with
    // `options` (mode and commit level; access is always read-write). The name is resolved
    // without regard to case. Throws DbfError(InvalidArgument) for an unsound field list and
    // DbfError(Locked) when another user has the file open.
    static Table create(const std::string &path, std::vector<FieldDef> fields, const OpenOptions &options = {});
    // Opens an existing table; the name is resolved without regard to case. Throws DbfError:
    // NotFound, Locked (opened exclusively elsewhere, or in use when asking for exclusive use),
    // WrongPassword, Damaged (with the fault), Io. A damaged file is never written.
    static Table open(const std::string &path, const OpenOptions &options = {});

    Table(Table &&) noexcept;
    Table &operator=(Table &&) noexcept;
    ~Table();  // closes; errors on the final flush are swallowed, call close() to see them

    // Writes what is pending and the header's date, then releases the file and its locks.
    void close();
    bool isOpen() const { return file_.isOpen(); }

    const std::string &path() const { return path_; }
    const OpenOptions &options() const { return options_; }
    bool isExclusive() const { return options_.mode == OpenMode::Exclusive; }
    const std::shared_ptr<const Schema> &schema() const { return schema_; }
    const std::vector<FieldDef> &fields() const { return schema_->fields(); }
    HeaderInfo header() const;

    // The record count as last read; refresh() reads it again from the file (another process
    // may have appended).
    std::uint32_t recordCount() const { return count_; }
    std::uint32_t refresh();

    // Records are numbered from 1. Throws DbfError(InvalidArgument) for a number out of range.
    Record newRecord() const { return Record(schema_); }
    Record read(std::uint32_t recno) const;
    void read(std::uint32_t recno, Record &into) const;
    // Reads `n` whole records (deletion flag included) from `first` into `out`, decrypted.
    void readRaw(std::uint32_t first, std::uint32_t n, std::uint8_t *out) const;
    // For readers that look at a few fields of many records before they want any whole: reads
    // as readRaw does, but the first records, as many as it returns (those that came from the
    // file), are left as stored, encrypted when the table is; the rest are plain. Returns 0 for
    // a plain table. decryptStored() finishes such a record; cipher() reaches single blocks.
    std::uint32_t readStored(std::uint32_t first, std::uint32_t n, std::uint8_t *out) const;
    void decryptStored(std::uint32_t recno, std::uint8_t *record) const;
    const os::Cipher *cipher() const { return cipher_.get(); }
    bool isDeleted(std::uint32_t recno) const;

    // Writes the record at its number (its deletion flag too).
    void write(const Record &record);
    // Adds the record at the end and sets its number. Safe against appends by other processes.
    // With `lockNew` (a shared open), the new record's lock is taken before the record becomes
    // visible to others, so nobody can edit it until the caller has finished with it (its index
    // keys) and calls unlockRecord().
    std::uint32_t append(Record &record, bool lockNew = false);
    void setDeleted(std::uint32_t recno, bool deleted);

    // Exclusive use only. zap removes every record; pack removes the deleted ones and
    // renumbers the rest (the file is rebuilt beside the old one and replaces it whole).
    void zap();
    void pack(const Progress &progress = {});

    // Writes what is pending and the header, and flushes to disk.
    void flush();

    // Once append() returns, the record is in the file. An exclusive open may instead gather
    // appends in a bulk scope: they reach the file together at commitBulk() (or close()), and a
    // crash before that loses them. Scopes nest; shared opens ignore them.
    void beginBulk();
    void commitBulk();
    bool inBulk() const { return bulkDepth_ > 0; }

    // Record locks and the table lock (which covers every record lock). Non-blocking unless
    // a time-out in milliseconds is given; true when taken. Locks of one Table never conflict
    // with each other.
    bool lockRecord(std::uint32_t recno, int timeoutMs = 0);
    void unlockRecord(std::uint32_t recno);
    bool lockTable(int timeoutMs = 0);
    void unlockTable();
    // True when another open of the file holds the record (or the table) lock.
    bool isRecordLockedByOther(std::uint32_t recno) const;

    // True when some other open of the file exists (the file cannot be had exclusively).
    // A probe only: takes no lock, drops none. False when the file does not exist.
    static bool isInUse(const std::string &path);
    // True when another open of the file holds it for exclusive use (as the system lock holds
    // Lck.dbf); shared opens do not count. A probe only, like isInUse.
    static bool isOpenExclusively(const std::string &path);

    // One byte of the lock area that no open, header or record lock ever touches, left to the
    // programs: they take it on the lock table to say that they are using the data tree.
    static const std::uint64_t kPresenceLockByte;

private:
    Table() = default;
    void load();
    void takeOpenLock();
    void requireWritable(const char *what) const;
    void requireExclusive(const char *what) const;
    void checkRecno(std::uint32_t recno, const char *what) const;
    std::uint64_t recordOffset(std::uint32_t recno) const;
    void flushPending();
    void writeCountAndDate(std::uint32_t count);
    void syncIfFull();
    [[noreturn]] void damaged(const std::string &fault) const;

    os::File file_;
    std::string path_;
    OpenOptions options_;
    std::shared_ptr<const Schema> schema_;
    std::shared_ptr<const os::Cipher> cipher_;
    std::vector<std::uint8_t> headerBytes_;  // the first 32 bytes
    std::uint16_t headerLength_ = 0;
    std::uint32_t recordLength_ = 0;
    std::uint32_t count_ = 0;
    bool dirty_ = false;  // written since open or the last flush: the header date is due

    // Records are read through a mapping of the file (grown as the file grows): a shared open
    // sees at once what another process wrote, and no read costs a system call.
    bool readMapped(std::uint8_t *out, std::size_t len, std::uint64_t offset) const;
    mutable os::Mapping map_;
    // Reads made from the file while no mapping of it was at hand: a lookup of a few records
    // reads them so, and only work that goes on to read more maps the file.
    mutable std::uint32_t unmappedReads_ = 0;

    // Appends of a bulk scope, written in blocks: records pendingFirst_ to count_.
    std::vector<std::uint8_t> pending_;
    std::uint32_t pendingFirst_ = 0;
    int bulkDepth_ = 0;
};

// Reads a table's records in natural order, a block at a time, up to the record count the
// table knows (refresh() first to include other processes' appends).
class Scanner {
public:
    explicit Scanner(const Table &table, bool showDeleted = false);
    // Moves to the next record (the first on the first call); false after the last.
    bool next();
    const Record &record() const { return record_; }

private:
    const Table &table_;
    bool showDeleted_;
    Record record_;
    std::vector<std::uint8_t> block_;
    std::uint32_t blockFirst_ = 1;
    std::uint32_t blockCount_ = 0;
    std::uint32_t nextRecno_ = 1;
};

}  // namespace tarlo::dbf::store
