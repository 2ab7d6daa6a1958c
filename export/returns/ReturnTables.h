#pragma once
// Target rules the LA archive and the anonymised return share.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::core {
class AppContext;
}
namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::exports {

// Every target field of the year tables: the _T1 fields, then the _T2 fields.
std::vector<std::string> targetFields(const core::AppContext &ctx);
// The target fields of the kinds the school does not use (_T1 without current-year targets,
// _T2 without year-ahead targets): exports leave them empty.
std::set<std::string> unusedTargetFields(const core::AppContext &ctx);
// A target code above 0 whose newest History row of the current year (History in PUPSUBDATM
// order) was written by automatic target generation: set by TARLO and never confirmed.
bool isUnconfirmedAutoTarget(dbf::Cursor &history, double pupilId, std::string_view field, double code,
                             int autoTargetsMethod);

}  // namespace tarlo::exports
