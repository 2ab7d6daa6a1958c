/*
 * Turns an Excel workbook, .xls or .xlsx, into sheets of plain text cells. readWorkbook checks the
 * file and picks the reader by the extension: readXls walks the cells through freexl, readXlsx
 * opens the zip package and follows its relationships to the workbook, the shared texts, the
 * styles and then the sheets. Shared texts and styles must be loaded before the first sheet,
 * because a cell there holds only indexes into them. Both readers pass each cell's text to a
 * SheetBuilder, which bounds the used range and hands over a rectangular sheet; sheets without any
 * text are left out. Numbers, dates and Booleans are given the same wording on both paths, and a
 * file that cannot be read ends in an ImportError.
 */
#include "import/common/WorkbookReader.h"

#include <freexl.h>
#include <zip.h>

#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "core/base/Text.h"
#include "import/common/ImportFile.h"
#include "import/common/XmlScanner.h"

namespace tarlo::imports {

namespace {

// Parts larger than this (uncompressed) refuse the workbook: a 64 MB package of repeated cells
// may inflate a hundredfold, and nothing a school exports comes near it.
constexpr zip_uint64_t kPartLimit = 512ull * 1024 * 1024;
// A used range beyond this many cells is a damaged or hostile file, not a school's data.
constexpr std::uint64_t kCellLimit = 30'000'000;

// WorkbookSheet::cell returns this by reference for a position outside the sheet, so it has to
// live as long as the program and not inside a function call.
const std::string kEmpty;

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void civilFromDays(long z, int &y, int &m, int &d) {
    // Moves day 0 from 1970-01-01 to 0000-03-01. With years that start in March the leap day is
    // the last day of its year, so the month lengths follow one formula. Day 12847 becomes 732315:
    // era 5, day 1830 of the era, year 5 of the era, day 4 of that year, which gives 5 March 2005.
    z += 719468;
    // Division in C++ rounds towards zero, so a negative day is moved down by 146096 first to land
    // in the 400-year era before it.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they get one year more.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::string ukDate(int y, int m, int d) { return two(d) + "/" + two(m) + "/" + std::to_string(y); }

// "2005-03-05" or "2005-03-05 10:00:00" as 05/03/2005; anything else unchanged.
std::string isoToUkDate(const std::string &iso) {
    // Only the length and the two hyphens are tested, not the digits. The time after the tenth
    // character is dropped.
    if (iso.size() >= 10 && iso[4] == '-' && iso[7] == '-')
        return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
    return iso;
}

// A sheet's cells gathered as they are read, rows and columns from 0. The used range is checked
// as it grows, so a damaged file naming a far-away cell is refused before memory is spent on it.
struct SheetBuilder {
    std::string name;
    std::vector<std::vector<std::string>> cells;  // rows grow only as wide as their last cell
    // The used range: the highest row and column given to put(), plus one. Blank rows and columns
    // before them count too, so positions in the sheet stay as they are in the file.
    int rows = 0, columns = 0;

    bool empty() const { return rows == 0; }
    // Takes a text for one cell; row and column must not be negative. Cells may come in any order,
    // and a position given twice keeps the later text.
    void put(int row, int column, std::string text) {
        // The new size is worked out and checked before anything is stored, and as a full
        // rectangle, because take() pads each row to the full width. With a text in row 1048576,
        // 28 columns make 29,360,128 cells and pass, while 29 make 30,408,704 and are refused.
        const int newRows = std::max(rows, row + 1), newColumns = std::max(columns, column + 1);
        if (static_cast<std::uint64_t>(newRows) * static_cast<std::uint64_t>(newColumns) > kCellLimit)
            throw ImportError("The sheet " + quotedValue(name) + " is too large to read (" + std::to_string(newRows) +
                              " rows by " + std::to_string(newColumns) + " columns).");
        rows = newRows;
        columns = newColumns;
        if (cells.size() <= static_cast<std::size_t>(row)) cells.resize(static_cast<std::size_t>(row) + 1);
        auto &r = cells[static_cast<std::size_t>(row)];
        // A new row is likely as wide as the rows before it.
        if (r.empty()) r.reserve(static_cast<std::size_t>(columns));
        if (r.size() <= static_cast<std::size_t>(column)) r.resize(static_cast<std::size_t>(column) + 1);
        r[static_cast<std::size_t>(column)] = std::move(text);
    }
    // Pads the rows to one width and moves the cells out, so it is for one call at the end of a
    // sheet. WorkbookSheet::cell checks only against rows and columns and relies on this padding.
    WorkbookSheet take() {
        WorkbookSheet s;
        s.name = name;
        s.rows = rows;
        s.columns = columns;
        cells.resize(static_cast<std::size_t>(rows));
        for (auto &r : cells) r.resize(static_cast<std::size_t>(columns));
        s.cells = std::move(cells);
        return s;
    }
};

// ---- Excel 97-2003 ----------------------------------------------------------------------------


// freexl reads a Boolean cell of an .xls as the number 0 or 1. The BOOLERR records that hold
// them are found here: the "Workbook" stream of the compound file, then each sheet's records,
// found through the sheet list (BOUNDSHEET) in the order freexl numbers the sheets. Anything
// unexpected leaves the numbers as freexl gave them; freexl has checked the file already.
using CellKey = std::pair<int, int>;  // row, column
using SheetBooleans = std::map<CellKey, bool>;

// Finds one named stream in a compound file held whole in memory. The sectors of a stream are
// scattered and joined by an allocation table, which is itself scattered, so stream() first
// rebuilds the table, then the directory, then the stream's own chain. Each offset is tested
// against the file's size, and whatever does not fit gives no stream.
class CompoundFile {
public:
    explicit CompoundFile(std::string bytes) : b_(std::move(bytes)) {}

    std::optional<std::string> stream(std::u16string_view wanted) {
        // The header takes 512 bytes and starts with a fixed signature; an .xls that is a bare
        // record stream without this container ends here.
        if (b_.size() < 512 || b_.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0) return std::nullopt;
        const unsigned shift = u16(0x1E), miniShift = u16(0x20);
        // The two sector sizes of the format: a shift of 9 gives 512 bytes, 12 gives 4096.
        if (shift != 9 && shift != 12) return std::nullopt;
        sector_ = std::size_t(1) << shift;
        mini_ = std::size_t(1) << miniShift;
        // The allocation table: its sectors listed in the header, then in the DIFAT chain.
        std::vector<std::uint32_t> fatSectors;
        for (int i = 0; i < 109; ++i) fatSectors.push_back(u32(0x4C + 4 * static_cast<std::size_t>(i)));
        std::uint32_t difat = u32(0x44);
        // Values from 0xFFFFFFFA up are markers (end of chain, free) and not sector numbers. The
        // guard ends a chain that loops back on itself, since it cannot have more links than the
        // file has sectors.
        for (std::size_t guard = 0; difat < 0xFFFFFFFA && guard < sectorCount(); ++guard) {
            const std::size_t at = offsetOf(difat);
            if (at + sector_ > b_.size()) return std::nullopt;
            // The last entry of a DIFAT sector is the number of the next one, so it is kept out of
            // the list: a 512-byte sector gives 127 table sectors and one link.
            for (std::size_t k = 0; k + 1 < sector_ / 4; ++k) fatSectors.push_back(u32(at + 4 * k));
            difat = u32(at + sector_ - 4);
        }
        for (std::uint32_t s : fatSectors) {
            // The header's 109 slots are read whether used or not; the unused ones hold a marker.
            if (s >= 0xFFFFFFFA) continue;
            const std::size_t at = offsetOf(s);
            if (at + sector_ > b_.size()) return std::nullopt;
            for (std::size_t k = 0; k < sector_ / 4; ++k) fat_.push_back(u32(at + 4 * k));
        }
        // The directory is a chain like any stream; its first sector number is at 0x30 of the
        // header.
        const auto directory = chain(u32(0x30), fat_, sector_, [this](std::uint32_t s) { return offsetOf(s); });
        if (!directory) return std::nullopt;
        std::optional<std::string> root;
        for (std::size_t e = 0; e + 128 <= directory->size(); e += 128) {
            const std::string_view entry(directory->data() + e, 128);
            // The length counts bytes, including the closing zero that is taken off below. It is
            // held to 64, the room the entry has for a name.
            const std::size_t nameBytes = std::min<std::size_t>(le16(entry, 0x40), 64);
            std::u16string name;
            for (std::size_t i = 0; i + 2 <= nameBytes; i += 2) name += static_cast<char16_t>(le16(entry, i));
            while (!name.empty() && name.back() == 0) name.pop_back();
            const int type = static_cast<unsigned char>(entry[0x42]);
            const std::uint32_t start = le32(entry, 0x74);
            const std::uint32_t size = le32(entry, 0x78);
            // Type 5 is the root entry. Its chain holds the small streams packed together, and it
            // stands first in the directory, so it is known before a small stream is looked up.
            if (type == 5) {
                root = chain(start, fat_, sector_, [this](std::uint32_t s) { return offsetOf(s); });
                if (root) root->resize(std::min<std::size_t>(root->size(), size));
            } else if (type == 2 && name == wanted) {
                std::optional<std::string> data;
                // Streams shorter than the header's cutoff are kept in the root's chain, cut into
                // mini sectors with a table of their own; longer ones use ordinary sectors.
                if (size < u32(0x38)) {
                    if (!root) return std::nullopt;
                    const auto miniFat = chain(u32(0x3C), fat_, sector_, [this](std::uint32_t s) { return offsetOf(s); });
                    if (!miniFat) return std::nullopt;
                    std::vector<std::uint32_t> table;
                    for (std::size_t k = 0; k + 4 <= miniFat->size(); k += 4) table.push_back(le32(*miniFat, k));
                    const std::string &ministream = *root;
                    data = chainIn(ministream, start, table, mini_);
                } else {
                    data = chain(start, fat_, sector_, [this](std::uint32_t s) { return offsetOf(s); });
                }
                // A chain yields whole sectors, so the tail is cut off: a stream of 5000 bytes in
                // 512-byte sectors arrives as 5120 bytes. Fewer bytes than the entry states means
                // a broken chain.
                if (!data || data->size() < size) return std::nullopt;
                data->resize(size);
                return data;
            }
        }
        return std::nullopt;
    }

private:
    static std::uint16_t le16(std::string_view s, std::size_t at) {
        return at + 2 <= s.size() ? static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                                               (static_cast<unsigned char>(s[at + 1]) << 8))
                                  : 0;
    }
    // A read past the end gives 0xFFFFFFFF, which the callers take as a marker: a chain stops
    // there instead of following a made-up sector.
    static std::uint32_t le32(std::string_view s, std::size_t at) {
        return at + 4 <= s.size() ? std::uint32_t(le16(s, at)) | (std::uint32_t(le16(s, at + 2)) << 16) : 0xFFFFFFFF;
    }
    std::uint16_t u16(std::size_t at) const { return le16(b_, at); }
    std::uint32_t u32(std::size_t at) const { return le32(b_, at); }
    // The header fills the place of one sector, so sector 0 starts at sector_. With 512-byte
    // sectors, sector 3 starts at byte 2048.
    std::size_t offsetOf(std::uint32_t s) const { return (std::size_t(s) + 1) * sector_; }
    std::size_t sectorCount() const { return b_.size() / sector_ + 1; }

    // Joins the sectors of a chain, `offset` telling where a sector lies in the file. A start that
    // is already a marker gives an empty text, not a failure. Nothing is returned when a link
    // leaves the table, a sector leaves the file, or more links are followed than the table has
    // entries, as in a loop.
    template <class Offset>
    std::optional<std::string> chain(std::uint32_t start, const std::vector<std::uint32_t> &table, std::size_t size,
                                     Offset offset) const {
        std::string out;
        for (std::size_t guard = 0; start < 0xFFFFFFFA; ++guard) {
            if (guard > table.size() || start >= table.size()) return std::nullopt;
            const std::size_t at = offset(start);
            if (at + size > b_.size()) return std::nullopt;
            out.append(b_, at, size);
            start = table[start];
        }
        return out;
    }
    // The same walk inside the root's chain. There is no header in front here, so mini sector 3 of
    // 64 bytes starts at byte 192 and not at 256.
    static std::optional<std::string> chainIn(const std::string &from, std::uint32_t start,
                                              const std::vector<std::uint32_t> &table, std::size_t size) {
        std::string out;
        for (std::size_t guard = 0; start < 0xFFFFFFFA; ++guard) {
            if (guard > table.size() || start >= table.size()) return std::nullopt;
            const std::size_t at = std::size_t(start) * size;
            if (at + size > from.size()) return std::nullopt;
            out.append(from, at, size);
            start = table[start];
        }
        return out;
    }

    std::string b_;
    std::size_t sector_ = 512, mini_ = 64;
    std::vector<std::uint32_t> fat_;
};

// One map for each sheet in the workbook's sheet list, holding the cells that are Booleans. An
// unreadable file or a missing stream gives an empty list, which readXls takes as no Booleans
// known.
std::vector<SheetBooleans> xlsBooleans(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    CompoundFile file{std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    const auto workbook = file.stream(u"Workbook");
    if (!workbook) return {};
    const std::string_view w = *workbook;
    // Gives 0 past the end, so a record cut short by the end of the stream cannot cause a read
    // outside it.
    const auto u16at = [&w](std::size_t at) {
        return at + 2 <= w.size() ? unsigned(static_cast<unsigned char>(w[at]) | (static_cast<unsigned char>(w[at + 1]) << 8)) : 0u;
    };
    // The sheet list of the globals: where each sheet's records begin.
    std::vector<std::size_t> sheetStarts;
    for (std::size_t at = 0; at + 4 <= w.size();) {
        const unsigned type = u16at(at), length = u16at(at + 2);
        // The sheet's start is a 32-bit offset into this stream, put together from its low and
        // high halves.
        if (type == 0x0085 && length >= 4) sheetStarts.push_back(u16at(at + 4) | (std::size_t(u16at(at + 6)) << 16));
        // A record is a 4-byte head (type and length) and then its body. The step is at least 4
        // bytes, so the loop ends even on records of length 0.
        at += 4 + length;
        if (type == 0x000A) break;  // EOF of the globals
    }
    std::vector<SheetBooleans> sheets;
    // A start beyond the stream still adds an empty map, so that the sheets after it keep their
    // index.
    for (std::size_t start : sheetStarts) {
        SheetBooleans booleans;
        for (std::size_t at = start; at + 4 <= w.size();) {
            const unsigned type = u16at(at), length = u16at(at + 2);
            // The record takes 12 bytes with its head: row at 4, column at 6, the value at 10 and
            // at 11 a flag that is not 0 for an error value such as #N/A. Those are passed over,
            // as their value byte is an error code.
            if (type == 0x0205 && length >= 8 && at + 12 <= w.size() && w[at + 11] == 0)
                booleans[{static_cast<int>(u16at(at + 4)), static_cast<int>(u16at(at + 6))}] = w[at + 10] != 0;
            at += 4 + length;
            if (type == 0x000A) break;
        }
        sheets.push_back(std::move(booleans));
    }
    return sheets;
}

// Closes the workbook on every way out of readXls, including the ImportErrors and a cancel.
struct FreeXlHandle {
    const void *handle = nullptr;
    ~FreeXlHandle() {
        if (handle) freexl_close(handle);
    }
};

// Reads the sheets through freexl, in the order freexl numbers them, and lays the Booleans found
// by xlsBooleans over its numbers.
Workbook readXls(const std::string &path, const CancelCheck &cancel) {
    FreeXlHandle xl;
    if (freexl_open(path.c_str(), &xl.handle) != FREEXL_OK)
        throw ImportError("The file is not an Excel 97-2003 workbook, or it is damaged.");
    unsigned int info = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw ImportError("The workbook is protected by a password.");
    unsigned int sheetCount = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        throw ImportError("The workbook's sheets cannot be read.");
    std::vector<SheetBooleans> booleans = xlsBooleans(path);
    // When the two counts differ, the maps cannot be matched to freexl's sheets by index, so none
    // is used and Booleans stay 0 or 1. It also makes booleans[i] valid for each sheet below.
    if (booleans.size() != sheetCount) booleans.assign(sheetCount, {});
    Workbook book;
    for (unsigned short i = 0; i < sheetCount; ++i) {
        throwIfCancelled(cancel);
        const char *name = nullptr;
        if (freexl_get_worksheet_name(xl.handle, i, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(xl.handle, i) != FREEXL_OK)
            throw ImportError("Sheet " + std::to_string(i + 1) + " of the workbook cannot be read.");
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(xl.handle, &rows, &columns) != FREEXL_OK)
            throw ImportError("Sheet " + std::to_string(i + 1) + " of the workbook cannot be read.");
        SheetBuilder sheet;
        sheet.name = name ? name : "";
        for (unsigned int r = 0; r < rows; ++r) {
            // The cancel is asked at row 0 and then every 4096 rows, to keep its cost out of the
            // cell loop.
            if ((r & 0xFFF) == 0) throwIfCancelled(cancel);
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                // A cell freexl cannot give is left blank; it does not end the import.
                if (freexl_get_cell_value(xl.handle, r, c, &v) != FREEXL_OK) continue;
                std::string text;
                switch (v.type) {
                case FREEXL_CELL_INT: {
                    // A cell holding 1 becomes "True" when its position is in the map, and stays
                    // "1" when it is an ordinary number.
                    const auto b = booleans[i].find({static_cast<int>(r), static_cast<int>(c)});
                    text = b != booleans[i].end() ? (b->second ? "True" : "False") : std::to_string(v.value.int_value);
                    break;
                }
                case FREEXL_CELL_DOUBLE: text = shortestNumberText(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT: text = core::trimmed(v.value.text_value ? v.value.text_value : ""); break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME: text = isoToUkDate(v.value.text_value ? v.value.text_value : ""); break;
                case FREEXL_CELL_TIME: text = v.value.text_value ? v.value.text_value : ""; break;
                default: break;
                }
                // Blank cells are not put, so rows that are only formatted do not widen the used
                // range that freexl reports.
                if (!text.empty()) sheet.put(static_cast<int>(r), c, std::move(text));
            }
        }
        // An empty sheet is dropped, so an index into book.sheets may be lower than the sheet's
        // place in the workbook.
        if (!sheet.empty()) book.sheets.push_back(sheet.take());
    }
    return book;
}

// ---- Office Open XML --------------------------------------------------------------------------

class Package {
public:
    explicit Package(const std::string &path) {
        int error = 0;
        zip_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (!zip_) throw ImportError("The file is not an Excel workbook (.xlsx), or it is damaged.");
    }
    ~Package() {
        // Closes the archive without writing anything back to it.
        if (zip_) zip_discard(zip_);
    }
    // The object owns the zip handle; a copy would close it twice.
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    // The part's bytes, or nothing when the package has no such part.
    std::optional<std::string> part(const std::string &name) {
        // Part names are compared without regard to case, as a package may spell a name
        // differently in its relationships and in the zip directory.
        const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return std::nullopt;
        zip_stat_t st;
        zip_stat_init(&st);
        // The size must be known and within the limit before a buffer of that size is allocated.
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kPartLimit)
            throw ImportError("The workbook part " + quotedValue(name) + " cannot be read.");
        zip_file_t *f = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!f) throw ImportError("The workbook part " + quotedValue(name) + " cannot be read.");
        std::string bytes;
        bytes.resize(static_cast<std::size_t>(st.size));
        zip_int64_t got = 0, n;
        // One call may give fewer bytes than asked for, so the read goes on until the stated size
        // is reached, or until an end or an error comes too early.
        while (got < static_cast<zip_int64_t>(st.size) &&
               (n = zip_fread(f, bytes.data() + got, st.size - static_cast<zip_uint64_t>(got))) > 0)
            got += n;
        // The read past the end must find nothing: more bytes, or a checksum that fails there, is
        // a damaged part.
        char extra;
        const bool unsound = zip_fread(f, &extra, 1) != 0;
        const bool failed = got != static_cast<zip_int64_t>(st.size) || unsound;
        zip_fclose(f);
        if (failed) throw ImportError("The workbook part " + quotedValue(name) + " is damaged.");
        return bytes;
    }

    // A part read piece by piece, checked as the whole part is: no larger than the limit, and as
    // long as the package says.
    class Stream {
    public:
        // Takes over the open file and closes it. It reads through the archive, so it must not
        // outlive its Package.
        Stream(zip_file_t *file, zip_uint64_t size, std::string name) : file_(file), size_(size), name_(std::move(name)) {}
        ~Stream() { zip_fclose(file_); }
        Stream(const Stream &) = delete;
        Stream &operator=(const Stream &) = delete;

        // Gives up to `size` bytes, and 0 once the part is finished. Until then `size` must be
        // above 0, because a read that brings nothing before the stated end counts as damage.
        std::size_t read(char *into, std::size_t size) {
            if (done_) return 0;
            const zip_uint64_t want = std::min<zip_uint64_t>(size, size_ - got_);
            const zip_int64_t n = want ? zip_fread(file_, into, want) : 0;
            if (n < 0 || (n == 0 && got_ != size_)) damaged();
            got_ += static_cast<zip_uint64_t>(n);
            // The check past the end is made in the call that reaches the stated size, so the last
            // piece is handed out only after the checksum has held. Earlier pieces have been used
            // by then; a reader must be ready for the error at the end.
            if (got_ == size_) {
                char extra;
                if (zip_fread(file_, &extra, 1) != 0) damaged();
                done_ = true;
            }
            return static_cast<std::size_t>(n);
        }

    private:
        [[noreturn]] void damaged() const { throw ImportError("The workbook part " + quotedValue(name_) + " is damaged."); }
        zip_file_t *file_;
        zip_uint64_t size_, got_ = 0;
        std::string name_;
        bool done_ = false;
    };

    // Null when the package has no such part; a part that is there but cannot be opened, or is
    // over the limit, throws. The size check is the same as in part().
    std::unique_ptr<Stream> openPart(const std::string &name) {
        const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return nullptr;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kPartLimit)
            throw ImportError("The workbook part " + quotedValue(name) + " cannot be read.");
        zip_file_t *f = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!f) throw ImportError("The workbook part " + quotedValue(name) + " cannot be read.");
        return std::make_unique<Stream>(f, st.size, name);
    }

private:
    zip_t *zip_ = nullptr;
};

// A relationship's target as a part name: relative to the folder of the part that names it, or
// from the package's root when it starts with "/". ".." refuses the file.
std::string partName(const std::string &folder, std::string target) {
    // Done before the split, so that "..\" is found as ".." below.
    for (char &c : target)
        if (c == '\\') c = '/';
    // With the folder "xl", both "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" become
    // "xl/worksheets/sheet1.xml".
    std::string joined = target.starts_with('/') ? target.substr(1) : (folder.empty() ? target : folder + "/" + target);
    std::string out;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const auto end = std::min(joined.find('/', start), joined.size());
        const std::string piece = joined.substr(start, end - start);
        // Whole pieces are compared, so a name that merely contains two dots is accepted. Empty
        // pieces and "." are dropped below, which also takes care of doubled and trailing slashes.
        if (piece == "..")
            throw ImportError("The workbook names the part " + quotedValue(target) + ", which lies outside it; the file is refused.");
        if (!piece.empty() && piece != ".") out += (out.empty() ? "" : "/") + piece;
        start = end + 1;
    }
    return out;
}

// "xl/workbook.xml" gives "xl"; a part at the root gives an empty folder, which partName takes as
// the root.
std::string folderOf(const std::string &part) {
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash);
}

// The relationships of a part lie in a "_rels" folder beside it: "xl/workbook.xml" has them in
// "xl/_rels/workbook.xml.rels".
std::string relsOf(const std::string &part) {
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? "_rels/" + part + ".rels"
                                      : part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

[[noreturn]] void xmlFailed(const std::string &part, const QXmlStreamReader &xml) {
    throw ImportError("The workbook part " + quotedValue(part) + " is not well-formed: " + xml.errorString().toStdString() +
                      " (line " + std::to_string(xml.lineNumber()) + ", column " +
                      std::to_string(xml.columnNumber()) + ").");
}

void configure(QXmlStreamReader &xml) {
    // With namespaces on, name() is the local name, so the readers find an element whatever prefix
    // the file gives it.
    xml.setNamespaceProcessing(true);
    // Bounds what entities may grow to, so that a small part cannot expand without end.
    xml.setEntityExpansionLimit(4096);
}

// Only the end of the type URI is kept, as the strict and the transitional form of the format
// differ in the front of the URI and share the last word.
struct Relationship {
    std::string type;  // the last part of the type URI: "worksheet", "sharedStrings", "styles"
    std::string target;
};

// The relationships of one part by their Id, with the targets already made into part names. A
// missing part gives an empty map and not an error, so the callers decide what they cannot do
// without. An Id used twice keeps the later entry.
std::map<std::string, Relationship> readRelationships(Package &pkg, const std::string &relsPart,
                                                      const std::string &ownerFolder) {
    std::map<std::string, Relationship> rels;
    const auto bytes = pkg.part(relsPart);
    if (!bytes) return rels;
    // fromRawData does not copy: `bytes` has to stay alive and unchanged as long as the reader is
    // in use.
    QXmlStreamReader xml(QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size())));
    configure(xml);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
            const auto a = xml.attributes();
            // External targets are addresses outside the package, such as links. They are passed
            // over before partName, which might otherwise refuse the whole file for one.
            if (a.value(QLatin1String("TargetMode")) == u"External") continue;
            std::string type = a.value(QLatin1String("Type")).toString().toStdString();
            // Without a slash rfind gives npos, and npos + 1 is 0, so the whole type is kept.
            type = type.substr(type.rfind('/') + 1);
            rels[a.value(QLatin1String("Id")).toString().toStdString()] = {type, partName(ownerFolder, a.value(QLatin1String("Target")).toString().toStdString())};
        }
    }
    // atEnd() is also true after an error, so only this check tells a finished part from one that
    // broke off.
    if (xml.hasError()) xmlFailed(relsPart, xml);
    return rels;
}

// A day or year letter outside quotes, brackets and escapes makes a date. "dd/mm/yyyy" is one;
// "[Red]0.00" and 0 "days" are not, as their letters are in brackets or quotes. An m alone does
// not decide, since it stands for months and for minutes: "hh:mm" is no date.
bool isDateFormatCode(const QString &code) {
    bool quoted = false, bracket = false, escaped = false;
    for (QChar ch : code) {
        if (escaped) {
            escaped = false;
            continue;
        }
        if (ch == u'\\') escaped = true;
        else if (ch == u'"') quoted = !quoted;
        else if (quoted) continue;
        else if (ch == u'[') bracket = true;
        else if (ch == u']') bracket = false;
        else if (!bracket && (ch == u'd' || ch == u'D' || ch == u'y' || ch == u'Y')) return true;
    }
    return false;
}

// Formats a workbook may use by number without writing out their codes. The times 18 to 21 are
// left out, so such cells stay numbers.
bool isBuiltInDateFormat(int id) { return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58); }

// Which cell styles (by index) show a number as a date.
std::vector<bool> readDateStyles(Package &pkg, const std::string &part) {
    std::vector<bool> dateStyle;
    const auto bytes = pkg.part(part);
    if (!bytes) return dateStyle;
    // Formats the workbook defines itself, by id. An entry here goes before the built-in meaning
    // of the same id.
    std::map<int, bool> custom;
    QXmlStreamReader xml(QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size())));
    configure(xml);
    // Other lists in the styles part hold xf elements too. A cell's style counts only those in
    // cellXfs, so taking in others would shift every index.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"numFmt") {
                custom[xml.attributes().value(QLatin1String("numFmtId")).toInt()] = isDateFormatCode(xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                const auto it = custom.find(id);
                // Pushed for every xf, date or not, because the position in this list is the style
                // number the cells use.
                dateStyle.push_back(it != custom.end() ? it->second : isBuiltInDateFormat(id));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (xml.hasError()) xmlFailed(part, xml);
    return dateStyle;
}

// A large part's XML for the scanner: read piece by piece as it stands when it is plain UTF-8,
// else read whole and made UTF-8 first.
class ScannedPart {
public:
    // A missing part leaves xml_ empty and exists() false. Otherwise the scanner is ready, but a
    // damaged part may still throw while it is being scanned.
    ScannedPart(Package &pkg, const std::string &part) : what_("The workbook part " + quotedValue(part)) {
        stream_ = pkg.openPart(part);
        if (!stream_) return;
        std::string head(4096, '\0');
        std::size_t got = 0;
        // A read may bring less than asked for, so the head is filled in a loop before its
        // encoding is judged; a part shorter than 4096 bytes ends it early.
        while (got < head.size()) {
            const std::size_t n = stream_->read(head.data() + got, head.size() - got);
            if (n == 0) break;
            got += n;
        }
        head.resize(got);
        if (isPlainUtf8XmlHead(head)) {
            // The three bytes are the UTF-8 byte order mark, which is not part of the XML.
            if (head.starts_with("\xEF\xBB\xBF")) head.erase(0, 3);
            Package::Stream *stream = stream_.get();
            // The bytes already taken for the test go in first, and the scanner fetches the rest
            // from the stream as it needs it. A large sheet is thus never held whole.
            xml_.emplace(std::move(head), [stream](char *into, std::size_t size) { return stream->read(into, size); },
                         what_);
            return;
        }
        std::string whole = std::move(head);
        for (std::size_t n; (n = stream_->read(chunk_, sizeof chunk_)) > 0;) whole.append(chunk_, n);
        whole_ = utf8XmlDocument(std::move(whole), what_);
        xml_.emplace(whole_, what_);
    }
    // The scanner's reading function holds a pointer to this object's stream. Deleting the copies
    // also rules out moves.
    ScannedPart(const ScannedPart &) = delete;
    ScannedPart &operator=(const ScannedPart &) = delete;

    // Has to be asked before xml(), which reads the optional without a check.
    bool exists() const { return xml_.has_value(); }
    XmlScanner &xml() { return *xml_; }

private:
    std::string what_;
    std::unique_ptr<Package::Stream> stream_;
    std::string whole_;
    char chunk_[65536];
    // Declared last so that it is destroyed first, while the stream and the text it was built on
    // still exist.
    std::optional<XmlScanner> xml_;
};

// The shared texts in the order of the part, which is the order the cells' indexes count in. A
// workbook without the part gives an empty list.
std::vector<std::string> readSharedStrings(Package &pkg, const std::string &part, const CancelCheck &cancel) {
    std::vector<std::string> strings;
    ScannedPart doc(pkg, part);
    if (!doc.exists()) return strings;
    XmlScanner &xml = doc.xml();
    std::string current;
    // The depth of phonetic guides (rPh). Their text is a reading aid beside the real text, and
    // would otherwise be added to it.
    int phonetic = 0;
    for (auto token = xml.next(); token != XmlScanner::Token::EndOfDocument; token = xml.next()) {
        const std::string_view name = xml.localName();
        if (token == XmlScanner::Token::StartElement) {
            // The text of an entry may be split into formatted runs; each t is appended, so "Ann"
            // and "a" become "Anna".
            if (name == "si") current.clear();
            else if (name == "rPh") ++phonetic;
            else if (name == "t" && phonetic == 0) xml.appendElementText(current);
        } else if (name == "si") {
            // Pushed for every entry, including an empty one, as leaving one out would move all
            // later indexes.
            strings.push_back(current);
            if ((strings.size() & 0xFFFF) == 0) throwIfCancelled(cancel);
        } else if (name == "rPh") {
            --phonetic;
        }
    }
    return strings;
}

std::string_view trimmedXmlBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A whole number with optional surrounding blanks and sign; false otherwise or when too large.
bool cellIntegerOf(std::string_view s, int &out) {
    // After a false result `out` may still have been changed: "12x" leaves 12 in it. Callers that
    // go on must set their own value.
    s = trimmedXmlBlanks(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool cellNumberOf(std::string_view s, double &out) {
    s = trimmedXmlBlanks(s);
    // from_chars takes no plus sign, so one is removed, but "+-5" is left to fail. Exponents such
    // as "1E3" are read.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// "AB12" as column 27 and row 11 (from 0); false when it is not a cell reference.
bool parseCellRef(std::string_view ref, int &row, int &column) {
    // Works from left to right: for "AB12", A gives 1, B gives 1 * 26 + 2 = 28, and the digits
    // give 12. `row` and `column` are written only on success, so a caller's values outlast a
    // failure.
    int col = 0, r = 0;
    std::size_t i = 0;
    for (; i < ref.size(); ++i) {
        const char ch = ref[i];
        int letter;
        if (ch >= 'A' && ch <= 'Z') letter = ch - 'A' + 1;
        else if (ch >= 'a' && ch <= 'z') letter = ch - 'a' + 1;
        else break;
        col = col * 26 + letter;
        // The limits are the sheet size of the format, column XFD and row 1048576. Testing them at
        // each character also keeps a long reference from overflowing the int.
        if (col > 16384) return false;
    }
    // Letters and digits must both be there: "12" stops at i == 0, and "AB" runs to the end.
    if (i == 0 || i == ref.size()) return false;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9') return false;
        r = r * 10 + (ref[i] - '0');
        if (r > 1048576) return false;
    }
    if (r == 0) return false;
    row = r - 1;
    column = col - 1;
    return true;
}

// The strings and styles are held by reference, so they must outlive the reading of the sheets.
struct SheetContext {
    const std::vector<std::string> &strings;
    const std::vector<bool> &dateStyles;
    bool date1904;
};

// A cell's type attribute ("t"); anything else reads as a number, as it always has.
enum class CellKind { Number, Shared, Inline, Boolean, Text, Date };

// Formula texts ("str") and error values ("e") both carry their text in the cell, so an error
// reaches the import as its text, such as "#N/A".
CellKind cellKindOf(std::string_view t) {
    if (t == "s") return CellKind::Shared;
    if (t == "inlineStr") return CellKind::Inline;
    if (t == "b") return CellKind::Boolean;
    if (t == "str" || t == "e") return CellKind::Text;
    if (t == "d") return CellKind::Date;
    return CellKind::Number;
}

// Whether `raw` (blanks trimmed) is already the text shortestNumberText gives for its value:
// plain decimals without a plus sign, leading or trailing zeros, of at most 15 significant digits
// (which read back as the same digits) and at most kLongestPlainNumber characters. Most numbers a
// workbook holds ("12", "4.5") are; the rest are formatted from their value.
bool isShortestNumberText(std::string_view raw) {
    std::string_view s = raw;
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    const std::size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    const auto allDigits = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction)) return false;
    // "4." and "4.50" are turned away here, as their shortest forms are "4" and "4.5".
    if (point != std::string_view::npos && (fraction.empty() || fraction.back() == '0')) return false;
    if (whole.size() > 1 && whole.front() == '0') return false;
    std::size_t significant;
    if (whole == "0") {
        if (fraction.empty()) return raw == "0";  // "-0" reads as "0"
        // Zeros in front are not significant: "0.05" has 2 digits after the point and the first
        // that is not 0 at index 1, which leaves 1. The last digit is not 0 by the test above, so
        // one is always found.
        significant = fraction.size() - fraction.find_first_not_of('0');
    } else {
        const std::size_t lastWhole = whole.find_last_not_of('0');
        // Closing zeros of a whole number are not counted: "1200" has 2 significant digits. With a
        // fraction all digits count: "12.5" has 3.
        significant = fraction.empty() ? lastWhole + 1 : whole.size() + fraction.size();
    }
    return significant <= 15 && raw.size() <= kLongestPlainNumber;
}

// Gives the text of a finished cell from what readSheet gathered: `value` is the content of v,
// `inlineText` that of the t elements, and `style` the index into the date styles, -1 when the
// cell names none.
std::string cellText(CellKind kind, std::string_view value, std::string_view inlineText, int style,
                     const SheetContext &ctx) {
    switch (kind) {
    case CellKind::Shared: {
        int i = -1;
        // An index that is no number, or lies outside the list, refuses the workbook; a blank in
        // its place would lose data without a word.
        if (!cellIntegerOf(value, i) || i < 0 || static_cast<std::size_t>(i) >= ctx.strings.size())
            throw ImportError("A cell names a shared text that the workbook does not hold.");
        return core::trimmed(ctx.strings[static_cast<std::size_t>(i)]);
    }
    case CellKind::Inline: return core::trimmed(inlineText);
    case CellKind::Boolean: return trimmedXmlBlanks(value) == "1" ? "True" : "False";
    case CellKind::Text: return core::trimmed(value);
    case CellKind::Date: return isoToUkDate(std::string(trimmedXmlBlanks(value)));
    case CellKind::Number: break;
    }
    if (value.empty()) return {};
    double number = 0;
    // Content that is not a number is kept as text, so nothing the file holds is dropped.
    if (!cellNumberOf(value, number)) return core::trimmed(value);
    // In the 1900 system 38416 with a date style becomes "05/03/2005", and 38416.75 does too, as
    // the time is dropped. A serial with no date, such as 0.5, gives an empty text and goes on as
    // the number "0.5". A style outside the list counts as no date.
    if (style >= 0 && static_cast<std::size_t>(style) < ctx.dateStyles.size() && ctx.dateStyles[static_cast<std::size_t>(style)]) {
        std::string date = excelSerialDateText(number, ctx.date1904);
        if (!date.empty()) return date;
    }
    const std::string_view trimmed = trimmedXmlBlanks(value);
    // Saves formatting for the common case; the result must equal what shortestNumberText would
    // give.
    if (isShortestNumberText(trimmed)) return std::string(trimmed);
    return shortestNumberText(number);
}

// Walks one sheet part from start to end. A start of c collects the position, kind and style, v
// and t fill the texts, and the end of c turns them into one text for the builder.
SheetBuilder readSheet(ScannedPart &doc, const std::string &part, const std::string &name, const SheetContext &ctx,
                       const CancelCheck &cancel) {
    SheetBuilder sheet;
    sheet.name = name;
    XmlScanner &xml = doc.xml();
    // Both start one before the first position, so that rows and cells without a reference can be
    // counted from there.
    int row = -1, column = -1;
    std::string value, inlineText, scratch;
    CellKind kind = CellKind::Number;
    int style = -1;
    bool inCell = false;
    std::size_t seen = 0;
    std::string_view a;
    for (auto token = xml.next(); token != XmlScanner::Token::EndOfDocument; token = xml.next()) {
        const std::string_view element = xml.localName();
        if (token == XmlScanner::Token::StartElement) {
            if (element == "c") {
                // The r attribute is optional: a cell without it stands right after the cell
                // before it in the same row. One with a faulty reference is refused, since its
                // text could land in the wrong column.
                int r = row, c = column + 1;
                if (xml.attribute("r", a, scratch) && !parseCellRef(a, r, c))
                    throw ImportError("The workbook part " + quotedValue(part) + " holds the cell reference " + quotedValue(a) +
                                      ", which is not one.");
                row = std::max(r, 0);
                column = c;
                xml.attribute("t", a, scratch);
                kind = cellKindOf(a);
                style = -1;
                // An unreadable style becomes 0, the first style. This also replaces what
                // cellIntegerOf may have left in `style`.
                if (xml.attribute("s", a, scratch) && !cellIntegerOf(a, style)) style = 0;
                value.clear();
                inlineText.clear();
                inCell = true;
                if ((++seen & 0xFFFF) == 0) throwIfCancelled(cancel);
            } else if (element == "row") {
                int r = 0;
                if (!xml.attribute("r", a, scratch) || !cellIntegerOf(a, r)) r = 0;
                // A row without a usable number follows the one before: after row 3 (index 2) it
                // gets index 3.
                row = r > 0 ? r - 1 : row + 1;
                column = -1;
            } else if (inCell && element == "v") {
                // v and t count only inside a cell, so the same names elsewhere in the part add
                // nothing.
                value.clear();
                xml.appendElementText(value);
            } else if (inCell && element == "t") {
                xml.appendElementText(inlineText);
            }
        } else if (element == "c") {
            std::string text = cellText(kind, value, inlineText, style, ctx);
            // A blank text is not put, so cells that carry only formatting do not stretch the used
            // range.
            if (!text.empty()) sheet.put(row, column, std::move(text));
            inCell = false;
        }
    }
    return sheet;
}

Workbook readXlsx(const std::string &path, const CancelCheck &cancel) {
    Package pkg(path);
    std::string workbookPart;
    for (const auto &[id, rel] : readRelationships(pkg, "_rels/.rels", ""))
        if (rel.type == "officeDocument") workbookPart = rel.target;
    // The usual place of the workbook part, tried when the package's relationships name none.
    if (workbookPart.empty()) workbookPart = "xl/workbook.xml";
    const auto workbookBytes = pkg.part(workbookPart);
    if (!workbookBytes) throw ImportError("The file is not an Excel workbook (.xlsx): it holds no workbook.");
    // Sheet targets are relative to the workbook part's folder, so that folder is what they are
    // resolved against.
    const auto rels = readRelationships(pkg, relsOf(workbookPart), folderOf(workbookPart));

    // Sheets in the workbook's order, with the relationship each names.
    struct SheetRef {
        std::string name, relId;
    };
    std::vector<SheetRef> refs;
    bool date1904 = false;
    {
        QXmlStreamReader xml(QByteArray::fromRawData(workbookBytes->data(), static_cast<qsizetype>(workbookBytes->size())));
        configure(xml);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == u"sheet") {
                const auto a = xml.attributes();
                QString id;
                // The relationship id carries a namespace prefix that the file is free to choose,
                // so it is found by its local name. The sheet's own number is called sheetId and
                // does not match.
                for (const auto &attr : a)
                    if (attr.name() == u"id") id = attr.value().toString();
                refs.push_back({a.value(QLatin1String("name")).toString().toStdString(), id.toStdString()});
            } else if (xml.name() == u"workbookPr") {
                // Decides which day the serials count from, and so is needed before any sheet is
                // read: with it on, the same date has a serial 1462 lower.
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                date1904 = v == u"1" || v == u"true";
            }
        }
        if (xml.hasError()) xmlFailed(workbookPart, xml);
    }

    std::vector<std::string> strings;
    std::vector<bool> dateStyles;
    // The map is ordered by Id, not by need, so this pass goes through all relationships before
    // the sheets. Without shared texts or styles the lists stay empty.
    for (const auto &[id, rel] : rels) {
        if (rel.type == "sharedStrings") strings = readSharedStrings(pkg, rel.target, cancel);
        else if (rel.type == "styles") dateStyles = readDateStyles(pkg, rel.target);
    }
    const SheetContext ctx{strings, dateStyles, date1904};

    Workbook book;
    // Goes by the workbook's own list, which has the order the user sees; the relationships have
    // no such order.
    for (const auto &ref : refs) {
        throwIfCancelled(cancel);
        const auto rel = rels.find(ref.relId);
        if (rel == rels.end() || rel->second.type != "worksheet") continue;  // chart sheets and the like
        ScannedPart doc(pkg, rel->second.target);
        // A sheet that the workbook names and the package lacks ends the import, so that no sheet
        // goes missing unnoticed.
        if (!doc.exists()) throw ImportError("The workbook has lost its sheet " + quotedValue(ref.name) + ".");
        SheetBuilder sheet = readSheet(doc, rel->second.target, ref.name, ctx, cancel);
        if (!sheet.empty()) book.sheets.push_back(sheet.take());
    }
    return book;
}

}  // namespace

// The reference is valid as long as the sheet is unchanged. Any position may be asked for; one
// outside the used range, negative ones included, gives an empty text.
const std::string &WorkbookSheet::cell(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows || column >= columns) return kEmpty;
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::string shortestNumberText(double value) {
    // Negative zero also equals 0 and would otherwise come out as "-0".
    if (value == 0) return "0";
    // Room for the fixed form of the largest double, which has 309 digits before the point.
    char buf[400];
    // Plain decimals as a spreadsheet shows them (an admission number 100000 is not "1e+05"); the
    // exponent form only for what would be longer than kLongestPlainNumber characters.
    if (const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        ec == std::errc() && static_cast<std::size_t>(end - buf) <= kLongestPlainNumber)
        return std::string(buf, end);
    // Without a format to_chars picks the shorter of the plain and the exponent form, with just
    // the digits needed to read the same value back.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string excelSerialDateText(double serial, bool date1904) {
    // An empty result means no date, and cellText then shows the number instead. The test also
    // comes before the cast to long, which is not defined for a value that does not fit.
    if (!std::isfinite(serial) || serial < 1 || serial > 2958465) return {};  // 31/12/9999
    // The fraction is the time of day, which is not kept.
    long day = static_cast<long>(std::floor(serial));
    // Days from 1970-01-01. The 1900 system counts a 29 February 1900 that never was (day 60).
    long fromEpoch;
    // The two constants are the serials of 1970-01-01 in each system. In the 1900 system, days
    // before the 29 February that never was are one less out of step: 59 gives -25509, 28/02/1900,
    // and 61 gives -25508, 01/03/1900.
    if (date1904)
        fromEpoch = day - 24107;
    else if (day >= 61)
        fromEpoch = day - 25569;
    else if (day == 60)
        return "29/02/1900";
    else
        fromEpoch = day - 25568;
    int y, m, d;
    civilFromDays(fromEpoch, y, m, d);
    return ukDate(y, m, d);
}

Workbook readWorkbook(const std::string &path, std::uint64_t limitMb, const CancelCheck &cancel) {
    // Comes before either library opens the file, so that the size limit holds for both kinds.
    checkImportFile(path, limitMb);
    // The extension alone picks the reader, in any case of letters. A file with the wrong one is
    // not tried the other way: its reader refuses it.
    const std::string upper = core::upperAscii(path);
    if (upper.ends_with(".XLSX")) return readXlsx(path, cancel);
    if (upper.ends_with(".XLS")) return readXls(path, cancel);
    throw ImportError("Only Excel workbooks (.xls or .xlsx) can be read as workbooks.");
}

}  // namespace tarlo::imports
