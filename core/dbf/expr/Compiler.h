#pragma once
// Parses an expression, checks its types and builds its node tree.

#include <string_view>

#include "Node.h"

namespace tarlo::dbf::expr::detail {

// Throws DbfError(Expression) naming `text` and the 1-based position of the fault.
NodePtr compileTree(std::string_view text, const FieldResolver &fields);

}  // namespace tarlo::dbf::expr::detail
