/*
 * Pairs the fields of two table layouts and copies records along those pairs. copiesByName() works
 * out the pairs once, as positions in each schema, and copyRecord() then follows that list for
 * each record. The positions hold only for records of the same two layouts.
 */
#include "export/common/ExportTables.h"

#include <cstring>

#include "core/base/Text.h"

namespace tarlo::exports {

using dbf::FieldType;
using dbf::store::FieldDef;
using dbf::store::OpenMode;
using dbf::store::OpenOptions;
using dbf::store::Table;

Table createExportTable(const std::string &path, std::vector<FieldDef> fields, const std::string &password) {
    OpenOptions options;
    options.mode = OpenMode::Exclusive;
    options.password = password;
    return Table::create(path, std::move(fields), options);
}

std::vector<FieldCopy> copiesByName(const dbf::store::Schema &from, const dbf::store::Schema &to,
                                    const std::set<std::string> &leftOut) {
    std::vector<FieldCopy> copies;
    for (int i = 0; i < to.fieldCount(); ++i) {
        const FieldDef &target = to.field(i);
        if (leftOut.count(target.name)) continue;
        // A field the source lacks gets no pair, so copyRecord() leaves it in the export record as
        // it was.
        const int j = from.indexOf(target.name);
        if (j < 0) continue;
        const FieldDef &source = from.field(j);
        // Two Numeric fields of 6,0 are raw; 6,0 into 6,2 is not, and goes through value() and
        // setValue().
        copies.push_back(
            {j, i, source.type == target.type && source.width == target.width && source.decimals == target.decimals});
    }
    return copies;
}

void copyRecord(const dbf::store::Record &from, dbf::store::Record &to, const std::vector<FieldCopy> &copies,
                const std::function<bool(const FieldCopy &)> &keep) {
    for (const FieldCopy &c : copies) {
        if (keep && !keep(c)) continue;
        if (c.raw) {
            const FieldDef &f = to.schema().field(c.to);
            const std::string_view bytes = from.stored(c.from);
            // Raw is set only where both widths are equal, so the target's width is the right
            // length for the source too.
            std::memcpy(to.data() + f.offset, bytes.data(), static_cast<std::size_t>(f.width));
        } else {
            to.setValue(c.to, from.value(c.from));
        }
    }
}

FieldDef textField(std::string name, int width) { return {std::move(name), FieldType::Character, width, 0, 0}; }
FieldDef numberField(std::string name, int width, int decimals) {
    return {std::move(name), FieldType::Numeric, width, decimals, 0};
}
FieldDef dateField(std::string name) { return {std::move(name), FieldType::Date, 8, 0, 0}; }
FieldDef logicalField(std::string name) { return {std::move(name), FieldType::Logical, 1, 0, 0}; }

}  // namespace tarlo::exports
