#include "pupils/evidence/EvidenceConditions.h"

#include <algorithm>
#include <array>

#include "core/base/Text.h"
#include "core/conversions/Subjects.h"

namespace tarlo::pupils::evidence {

namespace {

// The tree's nodes by the result fields they test.
const std::array<std::vector<const char *>, kEvidenceNodeCount> kNodeFields = {{
    {},
    {"READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA", "SCIENQRY", "LIFEPROC",
     "MATERIALS", "PHYSPROC"},
    {"READING", "WRITING", "SPEAKING", "LISTENING"},
    {"READING"},
    {"WRITING"},
    {"SPEAKING"},
    {"LISTENING"},
    {"NUMBER", "USING", "SHAPE", "DATA"},
    {"NUMBER"},
    {"USING"},
    {"SHAPE"},
    {"DATA"},
    {"SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC"},
    {"SCIENQRY"},
    {"LIFEPROC"},
    {"MATERIALS"},
    {"PHYSPROC"},
    {"ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT", "MFL", "MUSIC", "PE"},
    {"ART"},
    {"CITIZEN"},
    {"DESIGN"},
    {"GEOGRAPHY"},
    {"HISTORY"},
    {"ICT"},
    {"MFL"},
    {"MUSIC"},
    {"PE"},
    {},
    {"PSHE"},
    {"RE"},
    {"INTERACT", "INDEPEND", "ATTENTION"},
    {"INTERACT"},
    {"INDEPEND"},
    {"ATTENTION"},
}};

const char *const kGroupCodes[kListingGroupCount] = {"LL", "MA", "SCI", "COR", "FND", "PS", "ALL"};

}  // namespace

bool AspectTest::matches(const EvidenceItem &item) const {
    if (aspects.empty()) return true;
    return std::any_of(aspects.begin(), aspects.end(), [&](int a) {
        return a >= 0 && a < core::kAspectCount && item.aspects[static_cast<std::size_t>(a)];
    });
}

std::optional<AspectTest> nodeTest(int node, const std::vector<std::string> &fields) {
    if (node < 0 || node >= kEvidenceNodeCount) return std::nullopt;
    AspectTest test;
    for (const char *name : kNodeFields[static_cast<std::size_t>(node)])
        for (std::size_t a = 0; a < fields.size(); ++a)
            if (core::equalsAsciiNoCase(fields[a], name)) test.aspects.push_back(static_cast<int>(a));
    return test;
}

const char *listingGroupCode(int group) { return group >= 0 && group < kListingGroupCount ? kGroupCodes[group] : ""; }

std::optional<AspectTest> groupTest(int group, const core::SubjectTable &subjects) {
    if (group < 0 || group >= kListingGroupCount) return std::nullopt;
    if (group == kListingGroupCount - 1) return AspectTest{};
    const core::SubjectGroupRow *row = subjects.groupByCode(kGroupCodes[group]);
    if (!row) return std::nullopt;
    AspectTest test;
    for (int a = std::max(0, row->lowIndex); a <= row->highIndex && a < core::kAspectCount; ++a)
        test.aspects.push_back(a);
    return test;
}

std::vector<EvidenceItem> itemsOf(const std::vector<EvidenceItem> &items, const std::string &year,
                                  const AspectTest &test) {
    std::vector<EvidenceItem> out;
    for (const EvidenceItem &item : items)
        if (item.year == year && test.matches(item)) out.push_back(item);
    return out;
}

}  // namespace tarlo::pupils::evidence
