#pragma once
// The subject boxes of the analysis windows list every node of the subject tree below its root,
// depth first, as the tree shows them.

#include <string>
#include <vector>

#include "core/lookups/LookupLists.h"

namespace tarlo::graphs {

inline void collectSubjects(const core::SubjectTreeNode &node, std::vector<std::string> &out) {
    for (const core::SubjectTreeNode &child : node.children) {
        out.push_back(child.text);
        collectSubjects(child, out);
    }
}

}  // namespace tarlo::graphs
