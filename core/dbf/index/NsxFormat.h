#pragma once
// The .nsx compound index file: one file holds several tags, each a B+tree of fixed-length keys.
//
// The file is a sequence of 8 KiB pages; page n starts at byte n * 8192. Integers are
// little-endian, except the record number inside an entry, which is big-endian so that a whole
// entry (key bytes then record number) sorts with memcmp in (key, recno) order.
//
// Page 0, the header
//   Plain part, bytes 0..127, never encrypted (read on every locked operation):
//      0 char[8]  magic "TARLONSX"
//      8 u16      format version (1)
//     10 u16      flags: bit 0 = encrypted
//     12 u32      page size (8192)
//     16 u64      change counter: every committed change increments it
//     24 u8[16]   cipher salt (zero when plain)
//     40 u8[16]   key check: proves the password before anything is decrypted (zero when plain)
//     56          zero
//    124 u32      CRC32C of bytes 0..123
//   Directory part, bytes 128..8191, encrypted with tweak 0 when the file is encrypted:
//    128 u32      page count, the header included (the file holds at least this many pages)
//    132 u32      first free page (0: none); free pages chain through their `link` field
//    136 u32      number of free pages
//    140 u16      number of tags
//    142 u16      active tag, an index into the directory (0xFFFF: none)
//    144 u32      next tag serial
//    148          tag entries, packed one after another:
//                    0 char[10] name, NUL-padded, spelled as created, matched ignoring case
//                   10 u8   key type 'C', 'N', 'D' or 'L'
//                   11 u8   options: 1 case-insensitive, 2 unique, 4 descending, 8 custom,
//                               16 letters folded (see "Case-insensitive keys" below),
//                               32 deferred: not built yet (root page 0, no pages, no
//                                  entries); built from the records when first read
//                   12 u16  key length in bytes
//                   14 u16  tree height (1: the root is a leaf)
//                   16 u32  root page
//                   20 u32  number of entries
//                   24 u32  serial, stamped in every page of the tag's tree, new on each rebuild
//                   28 u16  length of the key expression
//                   30 u16  length of the for-condition
//                   32      key expression text, then for-condition text
//   8188 u32      CRC32C of bytes 128..8187 (of the plain text)
//
// Tree and free pages (n >= 1), the whole page encrypted with tweak n when the file is encrypted:
//      0 u32      CRC32C of bytes 4..8191 (of the plain text)
//      4 u8       kind: 1 leaf, 2 branch, 3 free
//      5 u8       level: 0 for leaves, one more per level up
//      6 u16      number of entries (branch: number of separators)
//      8 u32      serial of the owning tag (0 for a free page)
//     12 u32      link: branch = leftmost child; free = next free page; leaf = unused
//     16          leaf:   count x (key[keyLen] + recno u32 BE)
//                 branch: count x (separator key[keyLen] + recno u32 BE + child u32)
// Separator i of a branch is <= every entry under child i and > every entry under child i-1,
// so entries equal to a separator always lie to its right.
//
// Case-insensitive keys
//   The text that fields and literals bring into the key of a case-insensitive character tag is
//   upper-cased (simple Unicode case mapping, byte length kept), then, when option 16 is set,
//   letters with diacritics are folded to their base letters as core/dbf/expr/KeyFolds.txt lists
//   them (Ł to L, Ş to S, é to E, ß to SS), so that keys sort in the alphabet a school reads.
//   A fold never lengthens a value: the bytes it frees become blanks before the next two blanks
//   of the value or at its end, where the value's padding lies. Seek keys are folded the same
//   way. Tags without option 16 were made before letters were folded: their keys are only
//   upper-cased, they are kept and searched by that rule, a check reports them, and a reindex
//   rebuilds them with option 16.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarlo::dbf::index::format {

inline constexpr char kMagic[8] = {'T', 'A', 'R', 'L', 'O', 'N', 'S', 'X'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kPageSize = 8192;

// Header page offsets.
inline constexpr std::size_t kPlainSize = 128;
inline constexpr std::size_t kHdrVersion = 8;
inline constexpr std::size_t kHdrFlags = 10;
inline constexpr std::size_t kHdrPageSize = 12;
inline constexpr std::size_t kHdrCounter = 16;
inline constexpr std::size_t kHdrSalt = 24;
inline constexpr std::size_t kHdrKeyCheck = 40;
inline constexpr std::size_t kHdrPlainCrc = 124;
inline constexpr std::size_t kDirPageCount = 128;
inline constexpr std::size_t kDirFreeHead = 132;
inline constexpr std::size_t kDirFreeCount = 136;
inline constexpr std::size_t kDirTagCount = 140;
inline constexpr std::size_t kDirActive = 142;
inline constexpr std::size_t kDirNextSerial = 144;
inline constexpr std::size_t kDirTags = 148;
inline constexpr std::size_t kDirCrc = kPageSize - 4;
inline constexpr std::size_t kTagFixedSize = 32;
inline constexpr std::uint16_t kFlagEncrypted = 1;
inline constexpr std::uint16_t kNoActiveTag = 0xFFFF;

// Tag options.
inline constexpr std::uint8_t kOptCaseInsensitive = 1;
inline constexpr std::uint8_t kOptUnique = 2;
inline constexpr std::uint8_t kOptDescending = 4;
inline constexpr std::uint8_t kOptCustom = 8;
inline constexpr std::uint8_t kOptFoldLetters = 16;
inline constexpr std::uint8_t kOptDeferred = 32;

// Tree page offsets.
inline constexpr std::size_t kPageCrc = 0;
inline constexpr std::size_t kPageKind = 4;
inline constexpr std::size_t kPageLevel = 5;
inline constexpr std::size_t kPageCount = 6;
inline constexpr std::size_t kPageSerial = 8;
inline constexpr std::size_t kPageLink = 12;
inline constexpr std::size_t kPageEntries = 16;
inline constexpr std::uint8_t kKindLeaf = 1;
inline constexpr std::uint8_t kKindBranch = 2;
inline constexpr std::uint8_t kKindFree = 3;

// Keys up to 1024 bytes keep at least seven entries in a page.
inline constexpr std::size_t kMaxKeyLength = 1024;
inline constexpr std::size_t kMaxTagName = 10;
inline constexpr std::size_t kMaxExpression = 1024;
inline constexpr std::size_t kRecnoSize = 4;

inline constexpr std::size_t leafCapacity(std::size_t keyLen) {
    return (kPageSize - kPageEntries) / (keyLen + kRecnoSize);
}
inline constexpr std::size_t branchCapacity(std::size_t keyLen) {
    return (kPageSize - kPageEntries) / (keyLen + kRecnoSize + 4);
}
static_assert(branchCapacity(kMaxKeyLength) >= 7);

// The byte the tree lock sits on: far beyond any real file size.
inline constexpr std::uint64_t kTreeLockByte = std::uint64_t(1) << 38;

inline std::uint16_t get16(const std::uint8_t *p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t get32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t get64(const std::uint8_t *p) {
    return std::uint64_t(get32(p)) | (std::uint64_t(get32(p + 4)) << 32);
}
inline void put16(std::uint8_t *p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void put32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
inline void put64(std::uint8_t *p, std::uint64_t v) {
    put32(p, std::uint32_t(v));
    put32(p + 4, std::uint32_t(v >> 32));
}
inline std::uint32_t getRecno(const std::uint8_t *p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
inline void putRecno(std::uint8_t *p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

}  // namespace tarlo::dbf::index::format
