#include "Commands.h"

#include <charconv>
#include <cstdio>

#include "Csv.h"
#include "RecordBinding.h"
#include "core/dbf/store/Table.h"

namespace tarlo::tools {

namespace {

using dbf::FieldType;
using dbf::Value;
using dbf::ValueType;
namespace store = dbf::store;

store::Table openForReading(const CommandOptions &options)
{
    return store::Table::open(options.file, {.access = dbf::os::Access::ReadOnly, .password = options.password});
}

std::string_view trimRight(std::string_view s)
{
    std::size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

std::string_view trim(std::string_view s)
{
    std::size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string_view() : trimRight(s.substr(b));
}

// A field as dump shows it: the stored text without its padding; L as T, F or empty; D as
// YYYYMMDD or empty.
std::string shown(const store::Record &r, int i)
{
    switch (r.schema().field(i).type) {
    case FieldType::Character:
        return std::string(trimRight(r.stored(i)));
    case FieldType::Numeric:
    case FieldType::Float:
        return std::string(trim(r.stored(i)));
    case FieldType::Logical: {
        Value v = r.value(i);
        return v.isBlank() ? "" : (v.asLogical() ? "T" : "F");
    }
    case FieldType::Date: {
        Value v = r.value(i);
        return v.isBlank() ? "" : v.asDate().toDtos();
    }
    }
    return {};
}

std::string formatValue(const Value &v)
{
    switch (v.type()) {
    case ValueType::Text:
        return v.asText();
    case ValueType::Number: {
        if (v.isBlank())
            return "";
        double d = v.asNumber() == 0 ? 0.0 : v.asNumber();  // no "-0"
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, r.ptr);
    }
    case ValueType::Date:
        return v.isBlank() ? "" : v.asDate().toDtos();
    case ValueType::Logical:
        return v.isBlank() ? "" : (v.asLogical() ? "T" : "F");
    }
    return {};
}

std::string hex(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

}  // namespace

void info(const CommandOptions &options, std::ostream &out)
{
    store::Table t = openForReading(options);
    const store::HeaderInfo h = t.header();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", h.updatedYear, h.updatedMonth, h.updatedDay);
    out << "File: " << t.path() << "\n"
        << "Version: " << hex(h.version) << "\n"
        << "Last update: " << date << "\n"
        << "Records: " << h.recordCount << "\n"
        << "Header length: " << h.headerLength << "\n"
        << "Record length: " << h.recordLength << "\n"
        << "Language driver: " << hex(h.languageDriver)
        << (h.languageDriver == store::Table::kUtf8LanguageDriver ? " (UTF-8)" : "") << "\n"
        << "Encrypted: " << (h.encrypted ? "yes" : "no") << "\n"
        << "Fields: " << t.fields().size() << "\n";
    int n = 0;
    for (const store::FieldDef &f : t.fields()) {
        char line[96];
        std::snprintf(line, sizeof line, "%5d  %-10s  %c  %5d  %2d\n", ++n, f.name.c_str(), static_cast<char>(f.type),
                      f.width, f.decimals);
        out << line;
    }
}

void dump(const CommandOptions &options, std::ostream &out)
{
    store::Table t = openForReading(options);
    std::optional<dbf::expr::Expression> filter;
    if (options.filter) {
        SchemaFields fields(*t.schema());
        filter = dbf::expr::Expression::compile(*options.filter, fields);
    }
    CsvWriter csv(out);
    for (const store::FieldDef &f : t.fields())
        csv.field(f.name);
    if (options.showDeleted)
        csv.field("DELETED()");
    csv.endRecord();

    store::Scanner scan(t, options.showDeleted);
    while (scan.next()) {
        const store::Record &r = scan.record();
        if (filter && !filter->test(RecordValues(r)))
            continue;
        for (int i = 0; i < r.schema().fieldCount(); ++i)
            csv.field(shown(r, i));
        if (options.showDeleted)
            csv.field(r.isDeleted() ? "T" : "F");
        csv.endRecord();
    }
}

void eval(const CommandOptions &options, const std::string &expression, std::ostream &out)
{
    store::Table t = openForReading(options);
    SchemaFields fields(*t.schema());
    dbf::expr::Expression e = dbf::expr::Expression::compile(expression, fields);
    store::Scanner scan(t, options.showDeleted);
    while (scan.next())
        out << formatValue(e.evaluate(RecordValues(scan.record()))) << "\n";
}

}  // namespace tarlo::tools
