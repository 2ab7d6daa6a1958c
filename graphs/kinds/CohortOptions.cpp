/*
 * Supplies what two cohort windows need for a chart mark: the lines of pupils behind it, a filter
 * for one bar's group, a summary hint and the pupil list's fields. The lines come from a scan of
 * the current-year table under whatever filter it then has, so the selection has to be applied
 * first.
 */
#include "graphs/kinds/CohortOptions.h"

#include "core/AppContext.h"
#include "core/base/Text.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/Subjects.h"
#include "core/dbf/expr/Expression.h"
#include "graphs/model/ChartGeometry.h"

namespace tarlo::graphs {

analysis::PupilList selectedPupilLines(core::TableComponent &m, const core::InstallationFlags &inst) {
    analysis::PupilList out;
    const bool la = inst.LaModule, vorn = inst.VornModule;
    const int surname = m.fieldIndex("SURNAME"), forename = m.fieldIndex("FORENAME"),
              school = m.fieldIndex("SCHOOL_NUM");
    // Sequential mode is on just for this scan; both the normal end and the catch path turn it
    // off. The scan leaves the table at its end, so a caller needing a current record must
    // reposition.
    m.setSequential(true);
    try {
        for (bool on = m.first(); on && !m.eof(); on = m.next()) {
            std::string line = std::to_string(m.recno()) + "=";
            // Record 12 gives "12=Smith, Ann " plus the needs, with the school before the surname
            // when LaModule is set and the field exists.
            if (la && school >= 0) line += core::trimmed(m.field(school).asText()) + ", ";
            line += core::trimmed(m.field(surname).asText());
            if (!vorn) line += ", " + core::trimmed(m.field(forename).asText());
            line += " " + core::DescribePupilNeeds(m);
            out.push_back(std::move(line));
        }
    } catch (...) {
        m.setSequential(false);
        throw;
    }
    m.setSequential(false);
    return out;
}

std::string groupBarFilter(const std::string &groupValue) {
    // GROUP_VAL is a 20-character field: the value is sought padded to its width.
    return "(GROUP_VAL=" + dbf::expr::quoteLiteral(core::padRight(groupValue, 20)) + ")";
}

std::string summaryMarkHint(const std::vector<std::string> &lines) {
    if (lines.empty()) return "There is no pupil data to display";
    // A chart mark's hint under the summary mark's own first line and its rule.
    const std::string text = chartMarkHintText(lines);
    // The text from chartMarkHintText must open with exactly this lead and a '\r'. The lead has 54
    // characters, so the search from 55 finds the break after the next line, and the pupil lines
    // follow from there.
    const std::string chartLead = "Double-click chart mark to drill down to pupil results";
    return "Double-click summary mark to drill down to pupil results\r" + std::string(33, '=') +
           text.substr(text.find('\r', chartLead.size() + 1));
}

void fillCohortPopupFields(MarkDrillDown &d, int mark, const std::string &callerName, const std::string &pupilFilter,
                           bool bySections) {
    // `d.lines` and `d.bandCaption` are copied here, so they must be filled before the call.
    ChartMarksFields &f = d.fields;
    f.PupilLines = d.lines;
    f.CallerName = callerName;
    f.PupilFilter = pupilFilter;
    f.BandCaption = d.bandCaption;
    f.IsChartMark = mark < 0;
    f.IsSummaryMark = mark >= 0;
    f.IsAllPupilsMark = mark == 0;
    f.BySections = bySections;
}

}  // namespace tarlo::graphs
