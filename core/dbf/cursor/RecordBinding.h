/*
 * Connects xBase expressions to a table. SchemaFields answers, while an expression is compiled,
 * what index, type and width a name stands for; RecordValues supplies, while it is evaluated, the
 * values behind those same indexes, so both must work on the same field layout. Both adapters keep
 * only references and bare pointers: the schema, the record and the tag source must outlive them.
 */
#pragma once
// Lets xBase expressions name a table's fields and tags, and read a record's values.

#include <optional>
#include <string>
#include <string_view>

#include "core/dbf/DbfError.h"
#include "core/dbf/expr/Expression.h"
#include "core/dbf/store/Record.h"

namespace tarlo::dbf {

// The tags that QKeyVal("tag") may name.
class TagKeySource {
public:
    virtual ~TagKeySource() = default;
    virtual std::optional<int> tagKeyWidth(std::string_view upperTagName) const = 0;
    virtual std::string tagKey(std::string_view upperTagName, const store::Record &record) const = 0;
};

class SchemaFields final : public expr::FieldResolver {
public:
    explicit SchemaFields(const store::Schema &schema, const TagKeySource *tags = nullptr)
        : schema_(schema), tags_(tags) {}
    std::optional<expr::FieldInfo> field(std::string_view upperName) const override {
        int i = schema_.indexOf(upperName);
        if (i < 0) return std::nullopt;
        const store::FieldDef &f = schema_.field(i);
        return expr::FieldInfo{i, f.type, f.width, f.decimals};
    }
    std::optional<int> tagKeyWidth(std::string_view upperTagName) const override {
        // With no tag source every tag is unknown, so a QKeyVal is refused when the expression is
        // compiled.
        return tags_ ? tags_->tagKeyWidth(upperTagName) : std::nullopt;
    }

private:
    const store::Schema &schema_;
    const TagKeySource *tags_;
};

class RecordValues final : public expr::RecordAccess {
public:
    explicit RecordValues(const store::Record &record, const TagKeySource *tags = nullptr)
        : record_(record), tags_(tags) {}
    Value fieldValue(int index) const override { return record_.value(index); }
    std::optional<std::string_view> storedBytes(int index) const override { return record_.stored(index); }
    std::string tagKey(std::string_view upperTagName) const override {
        // Reached when an expression compiled with a tag source is evaluated without one.
        if (!tags_)
            throw DbfError(ErrorCode::InvalidArgument,
                           "Table " + record_.schema().tableName() + " has no tag " + std::string(upperTagName));
        return tags_->tagKey(upperTagName, record_);
    }
    bool isDeleted() const override { return record_.isDeleted(); }

private:
    const store::Record &record_;
    const TagKeySource *tags_;
};

}  // namespace tarlo::dbf
