/*
 * Turns CSV records into rows of a table file, matching cells to the declared columns by position.
 * Each record is checked and converted in full before it is appended, and the first bad value ends
 * the run with an ImportError naming the line. Rows before it have been appended by then, but the
 * writer's finish call is reached only when the whole input was read.
 */
#include "import/common/CsvStaging.h"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "core/base/Text.h"
#include "import/common/ImportFile.h"
#include "core/catalogue/TableCatalogue.h"
#include "core/modules/TableFileWriter.h"

namespace tarlo::imports {

namespace {

// The whole trimmed text must be a number: "12.5" passes, while "12,5" and "12abc" stop early and
// give nothing, as does a value out of range.
std::optional<double> numberOf(const std::string &text) {
    const std::string t = core::trimmed(text);
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

}  // namespace

std::uint32_t stageCsvRows(CsvReader &reader, const CsvStaging &staging) {
    const core::TableDecl &table = *staging.table;
    const auto fields = table.fields;
    std::vector<bool> identity(fields.size(), false);
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (const auto &name : staging.identityColumns)
            if (core::equalsAsciiNoCase(fields[i].name, name)) identity[i] = true;

    const auto file = staging.module ? core::newModuleFile(*staging.module, table, staging.path)
                                     : std::make_unique<core::TableWriter>(table, staging.path, std::string());
    core::TableWriter &writer = *file;
    if (staging.builtTags) writer.buildOnly(*staging.builtTags);
    std::vector<std::string> cells;
    // Reused for every record; each column is assigned anew or the record throws, so no value
    // carries over.
    std::vector<dbf::Value> values(fields.size());
    int lastPercent = -1;
    std::uint32_t records = 0;
    while (reader.next(cells)) {
        // Cancellation is looked at once in 1024 records, counting empty ones.
        if ((++records & 0x3FF) == 0) throwIfCancelled(staging.cancel);
        // A total of zero would divide by zero. The callback runs only when the whole percent
        // changes: 5000 of 20000 bytes reports 25 once.
        if (staging.progress && staging.totalBytes > 0) {
            const int percent = static_cast<int>(reader.position() * 100 / staging.totalBytes);
            if (percent != lastPercent) staging.progress(lastPercent = percent);
        }
        // A line holding just "" is skipped like an empty one, but ",," gives three cells and goes
        // on to the column checks.
        if (cells.empty() || (cells.size() == 1 && cells[0].empty())) continue;
        const long line = reader.recordLine();
        // Surplus cells are accepted while blank, so trailing commas do no harm.
        for (std::size_t i = fields.size(); !staging.ignoreExtraCells && i < cells.size(); ++i)
            if (!core::trimmed(cells[i]).empty())
                throw ImportError("Line " + std::to_string(line) + " holds " + std::to_string(cells.size()) +
                                  " values; " + std::string(table.fileName) + " has " +
                                  std::to_string(fields.size()) + " columns.");
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto &f = fields[i];
            if (i >= cells.size() && f.type != dbf::FieldType::Character && f.type != dbf::FieldType::Numeric &&
                f.type != dbf::FieldType::Float) {
                // A column the file does not reach (a match column after the loaded ones): blank.
                values[i] = dbf::Value::blankOf(f.type == dbf::FieldType::Logical ? dbf::ValueType::Logical
                                                                                   : dbf::ValueType::Date);
                continue;
            }
            // The conditional makes a temporary string, which the reference keeps alive; a missing
            // cell reads as empty.
            const std::string &cell = i < cells.size() ? cells[i] : std::string();
            if (f.type == dbf::FieldType::Character) {
                const std::string text = core::trimmedRight(cell);
                if (identity[i]) {
                    if (auto fault = identityTextFault(text); !fault.empty())
                        throw ImportError(rowErrorText(line, f.name, fault) + " - process aborted.");
                }
                // Trailing blanks are already gone and do not count towards the width; leading
                // ones do.
                if (!core::textFits(text, f))
                    throw ImportError(rowErrorText(line, f.name,
                                                   "the value " + quotedValue(text) + " is longer than the " +
                                                       std::to_string(f.characterWidth()) +
                                                       " characters the column holds (it has " +
                                                       std::to_string(core::characterCount(text)) + ")") +
                                      " - process aborted.");
                values[i] = dbf::Value::text(text);
            } else if (f.type == dbf::FieldType::Numeric || f.type == dbf::FieldType::Float) {
                // An empty cell is stored as blank, keeping it distinct from a typed 0.
                if (core::trimmed(cell).empty()) {
                    values[i] = dbf::Value::blankOf(dbf::ValueType::Number);
                    continue;
                }
                const auto number = numberOf(cell);
                if (!number)
                    throw ImportError(rowErrorText(line, f.name, "the value " + quotedValue(cell) + " is not a number") +
                                      " - process aborted.");
                values[i] = dbf::Value::number(*number);
            } else {
                // Reached when the file does supply a cell for such a column, which is a mismatch
                // of table and import rather than bad data.
                throw std::logic_error("CSV staging into a field that is neither text nor number: " +
                                       std::string(f.name));
            }
        }
        writer.setAll(values);
        writer.append();
    }
    const std::uint32_t rows = writer.rows();
    writer.finish();
    return rows;
}

}  // namespace tarlo::imports
