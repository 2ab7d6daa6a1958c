/*
 * Words the title and the heading of a group chart page from the report's filter text, group field
 * and grouping by sex. The two complement each other: with all pupils grouped by a field, the
 * title names the group and the heading gives the sex; with another filter, the title carries sex
 * and filter and the heading names the group.
 */
#include "graphs/kinds/GroupChartTitles.h"

#include "core/modules/TdmPupilData.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/modules/TableComponent.h"

namespace tarlo::graphs {

namespace {

// The pupil's sex: a field of the pupil register, looked up by the current year's table.
std::string sexOf(const core::GroupHeadingParts &parts, const dbf::Cursor &record) {
    if (record.schema().indexOf("SEX") >= 0) return core::trimmedText(record, "SEX");
    // The lookup works only through the current-year table, so the record must be that very
    // object. Any other cursor without a SEX field gives an empty text, worded as unknown gender.
    const core::TableComponent &year = parts.dmPupilData.taMinus0;
    if (&record != static_cast<const dbf::Cursor *>(&year)) return {};
    return core::trimmed(year.lookupField("SEX").asText());
}

std::string sexText(const core::GroupHeadingParts &parts, const reports::GroupReportRequest &group,
                    const dbf::Cursor &record, bool heading) {
    if (!group.groupBySex) return {};
    const std::string sex = sexOf(parts, record);
    if (heading) return sex == "M" ? "Boys only" : sex == "F" ? "Girls only" : "Pupils of unknown gender";
    // The trailing space separates this from the filter text that follows it in the title.
    return sex == "M" ? "for boys only " : sex == "F" ? "for girls only " : "for pupils of unknown gender ";
}

}  // namespace

std::string groupChartTitle(core::GroupHeadingParts parts, const reports::GroupReportRequest &group,
                            const dbf::Cursor &record, const std::string &lead) {
    const std::string &f = group.filterText;
    const std::string &g = group.groupField;
    if (f == "for all pupils")
        return g.empty() ? lead + f : lead + "for " + core::GroupHeadingText(parts, record, g, false);
    // Without a group field the sex is left out here, and groupChartHeading shows it instead.
    return g.empty() ? lead + f : lead + sexText(parts, group, record, false) + f;
}

std::string groupChartHeading(core::GroupHeadingParts parts, const reports::GroupReportRequest &group,
                              const dbf::Cursor &record) {
    const std::string &f = group.filterText;
    const std::string &g = group.groupField;
    if (f != "for all pupils" && !g.empty()) return core::GroupHeadingText(parts, record, g, false);
    return sexText(parts, group, record, true);
}

}  // namespace tarlo::graphs
