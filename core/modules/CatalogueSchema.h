#pragma once
// The catalogue's declarations in the engine's terms.

#include <vector>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

std::vector<dbf::FieldDef> engineFields(const TableDecl &table);
std::vector<dbf::TagDef> engineTags(const TableDecl &table);
dbf::CommitLevel engineCommit(CommitLevel commit);

}  // namespace tarlo::core
