/*
 * Two adapters between a table and the expression engine: one turns a field name into its
 * position, type and size, the other fetches a record's value by that position.
 */
#pragma once
// Lets xBase expressions name a table's fields and read a record's values.

#include <optional>
#include <string>
#include <string_view>

#include "core/dbf/DbfError.h"
#include "core/dbf/expr/Expression.h"
#include "core/dbf/store/Record.h"

namespace tarlo::tools {

class SchemaFields : public dbf::expr::FieldResolver {
public:
    explicit SchemaFields(const dbf::store::Schema &schema) : schema_(schema) {}
    std::optional<dbf::expr::FieldInfo> field(std::string_view upperName) const override
    {
        int i = schema_.indexOf(upperName);
        if (i < 0)
            return std::nullopt;
        const dbf::store::FieldDef &f = schema_.field(i);
        // RecordValues::fieldValue() passes this index to the record, so schema and record must
        // belong to the same table.
        return dbf::expr::FieldInfo{i, f.type, f.width, f.decimals};
    }

private:
    // Held by reference, as is the record below: both must outlive their adapter.
    const dbf::store::Schema &schema_;
};

class RecordValues : public dbf::expr::RecordAccess {
public:
    explicit RecordValues(const dbf::store::Record &record) : record_(record) {}
    dbf::Value fieldValue(int index) const override { return record_.value(index); }
    std::string tagKey(std::string_view upperTagName) const override
    {
        throw dbf::DbfError(dbf::ErrorCode::InvalidArgument,
                            "Table " + record_.schema().tableName() + " has no tag " + std::string(upperTagName));
    }

private:
    const dbf::store::Record &record_;
};

}  // namespace tarlo::tools
