#pragma once
// Which items of evidence a node of the evidence subject tree and a subject group of the graph
// listings select: typed tests over an item's aspect flags, never text pasted into a filter.
// Each test is the set of aspects of which at least one must be ticked; an empty set selects
// every item of the year. The subject groups take their aspects from the subject-group ranges,
// so mathematics includes Handling data.

#include <optional>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "pupils/evidence/EvidenceItem.h"

namespace tarlo::core {
struct SubjectTable;
}

namespace tarlo::pupils::evidence {

struct AspectTest {
    std::vector<int> aspects;  // empty: every item
    bool matches(const EvidenceItem &item) const;
};

inline constexpr int kEvidenceNodeCount = 34;
inline constexpr int kOtherSubjectsNode = 27;  // not selectable
// Node 0 "All aspects and subjects" .. 33 "Attention" of the evidence subject tree; `fields`
// are the aspects' result fields in aspect order. Nothing for a node outside the tree.
std::optional<AspectTest> nodeTest(int node, const std::vector<std::string> &fields);

// The graph listings' groups: 0 language and literacy, 1 mathematics, 2 science, 3 core,
// 4 foundation subjects, 5 personal and social, 6 all.
inline constexpr int kListingGroupCount = 7;
// "LL", "MA", "SCI", "COR", "FND", "PS", "ALL".
const char *listingGroupCode(int group);
// The group's aspects from its range; nothing when the group is unknown. Group 6 selects all.
std::optional<AspectTest> groupTest(int group, const core::SubjectTable &subjects);

// The items of the year passing the test.
std::vector<EvidenceItem> itemsOf(const std::vector<EvidenceItem> &items, const std::string &year,
                                  const AspectTest &test);

}  // namespace tarlo::pupils::evidence
