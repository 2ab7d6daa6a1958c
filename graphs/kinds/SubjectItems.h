#pragma once
// The subject boxes of the analysis windows list every node of the subject tree below its root,
// depth first, as the tree shows them.

#include <string>
#include <vector>

#include "core/LookupLists.h"

namespace tarlo::graphs {

// The full name of the subject or aspect a bar plotted by subject stands for (its GROUP_KEY is the
// index): the subject's display name or the aspect's name, not the abbreviation under the bar.
inline std::string barSubjectName(const core::LookupLists &lookups, const std::string &graphType, int groupKey,
                                  const std::string &shown) {
    const core::StringList &names = graphType == "Aspect" ? lookups.AspectNames : lookups.SubjectCodes;
    return groupKey >= 0 && static_cast<std::size_t>(groupKey) < names.size() ? names[static_cast<std::size_t>(groupKey)]
                                                                               : shown;
}

inline void collectSubjects(const core::SubjectTreeNode &node, std::vector<std::string> &out) {
    for (const core::SubjectTreeNode &child : node.children) {
        out.push_back(child.text);
        collectSubjects(child, out);
    }
}

}  // namespace tarlo::graphs
