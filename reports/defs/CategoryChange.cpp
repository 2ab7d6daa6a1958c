/*
 * Derives a learning difficulty and two other needs from the census codes in one pass, then
 * compares them by position with the analysis values.
 */
#include "reports/defs/CategoryChange.h"

#include "core/base/Text.h"

namespace tarlo::reports {

namespace {

std::string folded(std::string_view v) { return core::upperAscii(core::trimmed(v)); }

bool inList(const std::vector<std::string> &list, const std::string &code) {
    for (const std::string &c : list)
        if (folded(c) == code) return true;
    return false;
}

}  // namespace

bool needsDifferFromCensus(const std::array<std::string, 3> &census, const std::array<std::string, 3> &analysis,
                           const std::vector<std::string> &ld, const std::vector<std::string> &other) {
    std::string l, n1 = "NONE", n2 = "NONE";
    for (const std::string &raw : census) {
        const std::string c = folded(raw);
        if (c.empty()) continue;
        // Once l is set, a second learning difficulty code is dropped unless the other list holds
        // it too.
        if (l.empty() && inList(ld, c)) {
            l = c;
        } else if (inList(other, c)) {
            if (n1 == "NONE")
                n1 = c;
            else if (n2 == "NONE")
                n2 = c;
        }
    }
    // No census difficulty reads as "None", as a pupil without one is recorded.
    if (l.empty()) l = "NONE";
    // A blank analysis value is not "NONE", so it counts as a difference.
    return l != folded(analysis[0]) || n1 != folded(analysis[1]) || n2 != folded(analysis[2]);
}

}  // namespace tarlo::reports
