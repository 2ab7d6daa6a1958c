#pragma once
// What a right click on a bar or point of a chart page offers: the evidence of that year for
// the bar's aspect or subject group, its help and its exemplars, and the exemplars for Early
// Development. A double click lists the evidence at once.

#include <optional>
#include <string>
#include <vector>

namespace tarlo::core {
struct LookupLists;
}

namespace tarlo::pupils {

inline constexpr int kEarlyDevelopmentExemplars = 7110;

// The aspect or subject group a bar or point stands for.
struct ChartClickSubject {
    std::string caption;  // the aspect's code ("Reading") or the group's abbreviation ("Lang & Lit")
    int aspectIndex = -1;
    int groupIndex = -1;  // position in the subject-group lists; "Overall average" (group 6) lists all evidence
    int helpContext = 0;
    int exemplarContext = 0;
};

// The evidence listing a click asks for.
struct EvidenceRequest {
    int year = 0;          // the calendar year the academic year ends in
    std::string yearText;  // as the caption shows it
    int aspectIndex = -1;  // or
    int groupIndex = -1;
};

struct ChartClick {
    ChartClickSubject subject;
    // None for a bar of the year-ahead target on the progress-by-aspect chart: no evidence can
    // exist for a year not yet begun.
    std::optional<EvidenceRequest> evidence;
};

struct ClickMenuItem {
    enum class Kind { Evidence, Separator, Help, Exemplars };
    Kind kind = Kind::Separator;
    std::string caption;
    int helpContext = 0;
};

// The menu in its order: evidence, separator, help, separator, "Exemplars for Early
// Development", the subject's exemplars (left out when it has none). Without an evidence year
// the evidence item and its separator are left out.
std::vector<ClickMenuItem> clickMenuItems(const ChartClick &click);

// The subject of an aspect by index.
ChartClickSubject aspectSubject(const core::LookupLists &lookups, int aspectIndex);
// The subject of a PSubjects.dbf code (SUBJ_NAME: "LL", "ALL", "ART"): a subject group first,
// else the aspect whose result field it is ("ALL", "Overall average", is the group that lists all of a year's evidence). Nothing
// when the code names neither.
std::optional<ChartClickSubject> codeSubject(const core::LookupLists &lookups, const std::string &code);

}  // namespace tarlo::pupils
