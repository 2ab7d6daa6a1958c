#include "graphs/kinds/GroupChartTitles.h"

#include "core/AppContext.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"

namespace tarlo::graphs {

namespace {

std::string sexText(const reports::GroupReportRequest &group, const dbf::Cursor &record, bool heading) {
    if (!group.groupBySex) return {};
    const std::string sex = core::trimmedText(record, "SEX");
    if (heading) return sex == "M" ? "Boys only" : sex == "F" ? "Girls only" : "Pupils of unknown gender";
    return sex == "M" ? "for boys only " : sex == "F" ? "for girls only " : "for pupils of unknown gender ";
}

}  // namespace

std::string groupChartTitle(core::AppContext &ctx, const reports::GroupReportRequest &group, const dbf::Cursor &record,
                            const std::string &lead) {
    const std::string &f = group.filterText;
    const std::string &g = group.groupField;
    if (f == "for all pupils")
        return g.empty() ? lead + f : lead + "for " + core::GroupHeadingText(ctx, record, g, false);
    return g.empty() ? lead + f : lead + sexText(group, record, false) + f;
}

std::string groupChartHeading(core::AppContext &ctx, const reports::GroupReportRequest &group,
                              const dbf::Cursor &record) {
    const std::string &f = group.filterText;
    const std::string &g = group.groupField;
    if (f != "for all pupils" && !g.empty()) return core::GroupHeadingText(ctx, record, g, false);
    return sexText(group, record, true);
}

}  // namespace tarlo::graphs
