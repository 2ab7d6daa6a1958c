/*
 * Carries out the commands that describe, export, search, rebuild and check a DBF table. Each
 * opens its own cursor, sets it up from the options and writes to the stream it is given; reindex
 * alone opens the table for exclusive use, the others read-only. The table exports of dump and
 * seek share one header writer and one record writer, so their columns agree. Unusable arguments
 * are reported by throwing DbfError, while the faults that check finds are written out and
 * reflected in its result.
 */
#include "Commands.h"

#include <charconv>
#include <cstdio>

#include "Csv.h"
#include "core/dbf/Text.h"
#include "core/dbf/cursor/Cursor.h"
#ifdef TARLO_DBF_WITH_CATALOGUE
#include "core/catalogue/TableCatalogue.h"
#endif

namespace tarlo::tools {

namespace {

using dbf::FieldType;
using dbf::Value;
using dbf::ValueType;
namespace store = dbf::store;

void openForReading(dbf::Cursor &c, const CommandOptions &options) {
    c.open(options.file, {.readOnly = true, .password = options.password});
    c.setShowDeleted(options.showDeleted);
}

// As openForReading, but a damaged index only costs the order: the records are still shown.
void openRecords(dbf::Cursor &c, const CommandOptions &options, std::ostream &warn) {
    // Falls back only for a Damaged error whose message starts with "Index file "; anything else
    // is thrown on. The wording of that message is therefore part of the condition, and changing
    // it would turn the fallback off.
    try {
        openForReading(c, options);
    } catch (const dbf::DbfError &e) {
        const std::string what = e.what();
        if (e.code() != dbf::ErrorCode::Damaged || what.rfind("Index file ", 0) != 0) throw;
        c.open(options.file, {.readOnly = true, .password = options.password, .withoutIndex = true});
        // Needed again here, because the first attempt threw before its setting could be relied
        // on.
        c.setShowDeleted(options.showDeleted);
        warn << "tarlo-dbf: warning: " << what << "; the records follow in natural order\n";
    }
}

// Strips spaces only, not tabs. For "AB  " the last other character is at 1, so two characters
// remain; a text of spaces gives an empty view. The result points into the caller's text and must
// not outlive it.
std::string_view trimRight(std::string_view s) {
    std::size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

std::string_view trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string_view() : trimRight(s.substr(b));
}

// A field as dump shows it: the stored text without its padding; L as T, F or empty; D as
// YYYYMMDD or empty.
std::string shown(const store::Record &r, int i) {
    // Numbers are taken from the stored text and not from the value, so their written decimals
    // survive: " 12.50" is shown as "12.50", where formatValue would give "12.5".
    switch (r.schema().field(i).type) {
    case FieldType::Character: return dbf::escapeBytes(trimRight(r.stored(i)), false);
    case FieldType::Numeric:
    case FieldType::Float: return std::string(trim(r.stored(i)));
    case FieldType::Logical: {
        Value v = r.value(i);
        return v.isBlank() ? "" : (v.asLogical() ? "T" : "F");
    }
    case FieldType::Date: {
        Value v = r.value(i);
        return v.isBlank() ? "" : v.asDate().toDtos();
    }
    }
    // Field types without a case above come out empty.
    return {};
}

std::string formatValue(const Value &v) {
    switch (v.type()) {
    case ValueType::Text: return dbf::escapeBytes(v.asText(), false);
    case ValueType::Number: {
        if (v.isBlank()) return "";
        // Negative zero compares equal to 0, so it is replaced by plain 0.0 here.
        double d = v.asNumber() == 0 ? 0.0 : v.asNumber();  // no "-0"
        char buf[64];
        // Gives the shortest text that reads back as the same number, such as "0.1". It adds no
        // terminating null, so the string's end comes from r.ptr.
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, r.ptr);
    }
    case ValueType::Date: return v.isBlank() ? "" : v.asDate().toDtos();
    case ValueType::Logical: return v.isBlank() ? "" : (v.asLogical() ? "T" : "F");
    }
    return {};
}

// Pads to at least two digits: 3 becomes "0x03".
std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

}  // namespace

void info(const CommandOptions &options, std::ostream &out, std::ostream &warn) {
    dbf::Cursor c;
    openRecords(c, options, warn);
    const store::HeaderInfo h = c.header();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", h.updatedYear, h.updatedMonth, h.updatedDay);
    out << "File: " << c.path() << "\n"
        << "Version: " << hex(h.version) << "\n"
        << "Last update: " << date << "\n"
        << "Records: " << h.recordCount << "\n"
        << "Header length: " << h.headerLength << "\n"
        << "Record length: " << h.recordLength << "\n"
        << "Language driver: " << hex(h.languageDriver)
        << (h.languageDriver == store::Table::kUtf8LanguageDriver ? " (UTF-8)" : "") << "\n"
        << "Encrypted: " << (h.encrypted ? "yes" : "no") << "\n"
        << "Fields: " << c.fields().size() << "\n";
    int n = 0;
    for (const store::FieldDef &f : c.fields()) {
        char line[96];
        std::snprintf(line, sizeof line, "%5d  %-10s  %c  %5d  %2d\n", ++n, f.name.c_str(), static_cast<char>(f.type),
                      f.width, f.decimals);
        out << line;
    }
    const std::vector<dbf::index::TagInfo> tags = c.tags();
    if (tags.empty()) return;
    // Name, key type, key length, entries, then the expression and its options.
    out << "Tags: " << tags.size() << (c.order().empty() ? "" : " (active " + c.order() + ")") << "\n";
    // Tags are numbered from 1 again, apart from the fields above.
    n = 0;
    for (const dbf::index::TagInfo &t : tags) {
        // A tag its writer left to be built on first use holds no entries yet: its count says nothing.
        char count[16];
        // Both forms are eight characters wide, which keeps the expressions after them aligned.
        if (t.deferred)
            std::snprintf(count, sizeof count, "%8s", "-");
        else
            std::snprintf(count, sizeof count, "%8u", t.entryCount);
        char line[96];
        std::snprintf(line, sizeof line, "%5d  %-10s  %c  %5d  %s  ", ++n, t.name.c_str(),
                      static_cast<char>(t.keyType), t.keyLength, count);
        out << line << t.expression;
        if (!t.forCondition.empty()) out << "  FOR " << t.forCondition;
        // Pairs each flag with its label, so the labels of a tag appear in this fixed order.
        for (auto [on, name] : {std::pair{t.caseInsensitive, "case-insensitive"}, std::pair{t.unique, "unique"},
                                std::pair{t.descending, "descending"}, std::pair{t.custom, "custom"}})
            if (on) out << "  [" << name << "]";
        if (t.deferred) out << "  [not built yet]";
        // Letters not folded: made before that rule; `reindex` brings it to the current one.
        if (t.caseInsensitive && !t.foldLetters && t.keyType == dbf::index::KeyType::Character)
            out << "  [older key rule]";
        out << "\n";
    }
}

namespace {

void writeHeader(const dbf::Cursor &c, const CommandOptions &options, CsvWriter &csv) {
    for (const store::FieldDef &f : c.fields()) csv.field(f.name);
    // writeRecords adds its last column under the same condition; the two must change together or
    // the rows no longer fit the header.
    if (options.showDeleted) csv.field("DELETED()");
    csv.endRecord();
}

// The visible records from the current one on.
void writeRecords(dbf::Cursor &c, const CommandOptions &options, CsvWriter &csv) {
    // Starts where the cursor stands and does not rewind, so the caller has to position it first.
    // A record number of 0 counts as having no current record, and then no row is written.
    for (bool on = !c.isEmpty() && c.recno() != 0; on; on = c.next()) {
        const store::Record &r = c.record();
        for (int i = 0; i < r.schema().fieldCount(); ++i) csv.field(shown(r, i));
        if (options.showDeleted) csv.field(r.isDeleted() ? "T" : "F");
        csv.endRecord();
    }
}

}  // namespace

void dump(const CommandOptions &options, std::ostream &out, std::ostream &warn) {
    dbf::Cursor c;
    // With a tag the order is what was asked for, so a damaged index has to stop the command.
    // Without one the records can still be written in natural order.
    if (options.tag)
        openForReading(c, options);
    else
        openRecords(c, options, warn);
    c.setSequential(!options.tag);
    // Called with an empty name when no tag was given, so the order is set in both cases and not
    // left as opening the table made it.
    c.setOrder(options.tag.value_or(""));
    if (options.filter) c.setFilter(*options.filter);
    CsvWriter csv(out);
    writeHeader(c, options, csv);
    // Comes after the order and the filter, so the walk starts at the first record under both.
    c.first();
    writeRecords(c, options, csv);
}

void eval(const CommandOptions &options, const std::string &expression, std::ostream &out) {
    dbf::Cursor c;
    openForReading(c, options);
    c.setSequential(true);
    // Compiled once, then evaluated against each record the cursor visits, giving one line a
    // record.
    dbf::expr::Expression e = c.compile(expression);
    for (bool on = c.first(); on; on = c.next()) out << formatValue(c.evaluate(e)) << "\n";
}

// Sets the key as both the lower and the upper bound of the scope, so every visible record with
// that key is written and not just the first. The key text is first converted to the type the tag
// holds. No first() follows, as the rows start from where setScope leaves the cursor.
void seek(const CommandOptions &options, const std::string &tag, const std::string &key, std::ostream &out) {
    dbf::Cursor c;
    openForReading(c, options);
    c.setOrder(tag);
    std::optional<dbf::index::TagInfo> info;
    for (const dbf::index::TagInfo &t : c.tags())
        if (t.name == c.order()) info = t;
    switch (info->keyType) {
    case dbf::index::KeyType::Numeric: {
        double d = 0;
        auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), d);
        // The whole key must be used up: "12x" stops at the x and is refused. from_chars also
        // takes no leading space or plus sign, so " 12" and "+12" are refused, while "1e3" is read
        // as 1000.
        if (ec != std::errc() || p != key.data() + key.size())
            throw dbf::DbfError(dbf::ErrorCode::InvalidArgument,
                                "Tag " + info->name + " holds numbers: " + key + " is not one");
        c.setScope(Value::number(d), Value::number(d));
        break;
    }
    case dbf::index::KeyType::Date: {
        const dbf::Date d = dbf::Date::fromDtos(key);
        // A blank date is an error only if the key holds something other than spaces. An empty key
        // or one of spaces passes and looks for blank dates.
        if (d.isBlank() && key.find_first_not_of(' ') != std::string::npos)
            throw dbf::DbfError(dbf::ErrorCode::InvalidArgument,
                                "Tag " + info->name + " holds dates: " + key + " is not one (YYYYMMDD)");
        c.setScope(Value::date(d), Value::date(d));
        break;
    }
    default: c.setScope(key, key); break;
    }
    CsvWriter csv(out);
    writeHeader(c, options, csv);
    writeRecords(c, options, csv);
}

// The catalogue's tags of the table, found by its file name.
std::vector<dbf::TagDef> catalogueTags(const std::string &file) {
#ifdef TARLO_DBF_WITH_CATALOGUE
    // With no slash, find_last_of gives npos and adding 1 wraps to 0, so the whole name is kept.
    // For "data/A.DBF" the slash is at 4 and the name starts at 5.
    const std::string name = file.substr(file.find_last_of('/') + 1);
    const core::TableDecl *table = core::findTableByFile(name);
    if (!table) throw dbf::DbfError(dbf::ErrorCode::NotFound, "The table catalogue has no table " + name);
    std::vector<dbf::TagDef> tags;
    // The last value marks the active tag: it is true where the name equals the table's activeTag.
    for (const core::TagDecl &t : table->tags)
        tags.push_back({std::string(t.name), std::string(t.expression), std::string(t.forCondition), t.caseInsensitive,
                        t.unique, t.descending, false, t.name == table->activeTag});
    return tags;
#else
    throw dbf::DbfError(dbf::ErrorCode::InvalidArgument, "This tarlo-dbf was built without the table catalogue");
#endif
}

void reindex(const CommandOptions &options, std::ostream &out) {
    dbf::Cursor c;
    // catalogueTags runs before the open, so a table the catalogue does not know throws before
    // this command has opened the file.
    c.open(options.file, {.mode = dbf::OpenMode::Exclusive,
                          .password = options.password,
                          .tags = options.catalogue ? catalogueTags(options.file) : std::vector<dbf::TagDef>{},
                          .rebuildIndex = true});
    out << "Reindexed " << c.tags().size() << " tags of " << c.recordCount() << " records\n";
    c.close();
}

// Writes one line for each fault and returns false, or a single summary line and true when there
// are none.
bool check(const CommandOptions &options, std::ostream &out) {
    dbf::Cursor c;
    c.open(options.file, {.readOnly = true, .password = options.password, .naturalOrder = true});
    const std::vector<std::string> faults = c.check();
    for (const std::string &f : faults) out << f << "\n";
    if (faults.empty())
        out << c.path() << ": sound (" << c.recordCount() << " records, " << c.tags().size() << " tags)\n";
    return faults.empty();
}

}  // namespace tarlo::tools
