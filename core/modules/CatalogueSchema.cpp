#include "core/modules/CatalogueSchema.h"

namespace tarlo::core {

std::vector<dbf::FieldDef> engineFields(const TableDecl &table) {
    std::vector<dbf::FieldDef> out;
    out.reserve(table.fields.size());
    for (const FieldDecl &f : table.fields)
        out.push_back({.name = std::string(f.name), .type = f.type, .width = f.width, .decimals = f.decimals});
    return out;
}

std::vector<dbf::TagDef> engineTags(const TableDecl &table) {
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

dbf::CommitLevel engineCommit(CommitLevel commit) {
    switch (commit) {
    case CommitLevel::Full: return dbf::CommitLevel::Full;
    case CommitLevel::None: return dbf::CommitLevel::None;
    case CommitLevel::EngineDefault: break;
    }
    return dbf::CommitLevel::Default;
}

}  // namespace tarlo::core
