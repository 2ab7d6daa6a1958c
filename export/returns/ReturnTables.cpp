/*
 * Works out which target fields the year tables have, which of them the school leaves unused, and
 * whether a stored target is still as automatic generation wrote it. Field names are a vocabulary
 * prefix plus _T1 or _T2; only the last check reads a table.
 */
#include "export/returns/ReturnTables.h"

#include "core/GlobalVariables.h"
#include "core/audit/AuditTrail.h"

namespace tarlo::exports {

std::vector<std::string> targetFields(const core::AspectVocabulary &aspects) {
    std::vector<std::string> out;
    for (const char *suffix : {"_T1", "_T2"})
        for (const std::string &prefix : aspects.AspectTargetPrefixes) out.push_back(prefix + suffix);
    return out;
}

std::set<std::string> unusedTargetFields(const core::AspectVocabulary &aspects, const core::TargetFlags &targets) {
    std::set<std::string> out;
    for (const std::string &prefix : aspects.AspectTargetPrefixes) {
        if (!targets.CurrentTargetsOn) out.insert(prefix + "_T1");
        if (!targets.YearAheadTargetsOn) out.insert(prefix + "_T2");
    }
    return out;
}

bool isUnconfirmedAutoTarget(dbf::Cursor &history, double pupilId, std::string_view field, double code,
                             int autoTargetsMethod) {
    // Codes of 0 or below and a negative method give false without reading the History.
    if (code <= 0 || autoTargetsMethod < 0) return false;
    const auto method = core::latestHistoryMethod(history, pupilId, field);
    return method && *method == autoTargetsMethod;
}

}  // namespace tarlo::exports
