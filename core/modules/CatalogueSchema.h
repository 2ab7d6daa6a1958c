#pragma once
// The catalogue's declarations in the engine's terms. The fields and tags are inline, so that
// code below the core library (the conversions and their tests) creates tables the same way.

#include <vector>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

inline std::vector<dbf::FieldDef> engineFields(const TableDecl &table) {
    std::vector<dbf::FieldDef> out;
    out.reserve(table.fields.size());
    for (const FieldDecl &f : table.fields)
        out.push_back({.name = std::string(f.name), .type = f.type, .width = f.width, .decimals = f.decimals});
    return out;
}

inline std::vector<dbf::TagDef> engineTags(const TableDecl &table) {
    std::vector<dbf::TagDef> out;
    out.reserve(table.tags.size());
    for (const TagDecl &t : table.tags)
        out.push_back({.name = std::string(t.name),
                       .expression = std::string(t.expression),
                       .forCondition = std::string(t.forCondition),
                       .caseInsensitive = t.caseInsensitive,
                       .unique = t.unique,
                       .descending = t.descending});
    return out;
}

dbf::CommitLevel engineCommit(CommitLevel commit);

// An import's staging table: every run makes its content again from the import file and nothing
// reads it after a crash, so it is written without a flush per row whatever the level its
// declaration gives, and flushed to disk once, when it closes.
bool isStagingTable(const TableDecl &table);
// The level a component opens at: its declaration's, but AtClose for a staging table.
dbf::CommitLevel engineCommit(const ComponentDecl &component);

}  // namespace tarlo::core
