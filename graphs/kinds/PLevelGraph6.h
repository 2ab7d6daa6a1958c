#pragma once
// "SubjectAverageHistoryGraph" without its pages: for the pupils LoadP6Data put in P6Data.dbf,
// ten pupils a page, one row a pupil with a horizontal bar for each chosen year (the aspect's
// score or the subject group's average), expected-progress points and the current-year target.
// Each report group starts a new page under its own headings; the pages of a group are
// numbered from 1 and later ones carry "(continued)" titles.

#include <functional>
#include <string>
#include <vector>

#include "graphs/kinds/PGraphUtils.h"
#include "graphs/model/AxisScaling.h"
#include "reports/dispatch/GroupReportRequest.h"

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::core {
struct AnalysisSettings;
struct LookupLists;
class LevelTable;
}  // namespace tarlo::core

namespace tarlo::graphs {

// What the progress-by-pupil chart reads besides P6Data.dbf: the subjects and the note texts.
struct P6Parts {
    const core::LookupLists &lookups;
    const core::AnalysisSettings &analysis;
};

// One pupil's row: a record of P6Data.dbf.
struct P6Row {
    std::string label;  // FULLNAME
    std::vector<double> scores, expected;  // one a year series
    std::vector<int> counts;
    double target = 0;
    double maxValue = 0;
};

struct P6Page {
    std::string groupKey;
    bool firstOfGroup = true;
    int pageInGroup = 1;
    std::string sex;        // SEX of the group's first record
    std::string groupName;  // the heading of the report group; empty without grouping
    double groupMaximum = 0;  // the group's largest value (MAX_VALUE)
    std::vector<P6Row> rows;  // at most ten
};

inline constexpr int kP6RowsPerPage = 10;

// The score axes: with scaled axes the whole part of the group's largest value plus 1, never
// below 3.5; fixed axes 0..33. Steps of 1 from 7, else 0.5.
AxisScale p6AxisScale(double groupMaximum, bool scaled);

// The mark of a bar: the number of aspects averaged when it is not the whole subject group
// ("ALL" 26, "LL", "MA", "SCI" 4, "COR" 12, "FND" 9, "PS" 3; an aspect never); a 0 count
// is "N/A" once an earlier year of the row had results, else nothing. `rowHadData` is
// updated for the years that follow.
std::string p6MarkText(const std::string &subject, int count, bool &rowHadData);

// A row label: the name is split after the surname when the name line runs past 20 characters.
std::string p6RowLabel(const std::string &fullName);

class PLevelGraph6 {
public:
    // `subject` is an aspect's result field or a subject-group code; `yearSlots` the series the
    // progress options chose (LoadP6Data filled the same ones); `basisNeedChoice` the choice in
    // force; `group` the pupils the group report window chose and how it groups them.
    PLevelGraph6(P6Parts parts, std::string subject, YearSeriesTable yearSlots, std::string basisNeedChoice,
                 reports::GroupReportRequest group);

    const reports::GroupReportRequest &group() const { return group_; }

    const std::string &subject() const { return subject_; }
    const YearSeriesTable &yearSlots() const { return slots_; }
    // Bar thickness in rows: 0.7 / the number of year series.
    double barThickness() const;

    std::string reportTitle() const;
    std::string titlePrefix() const;
    std::string intro() const;
    // Printed on a group's first page only, with expected progress.
    std::string progressNote() const;
    std::string basisNeedLine() const;
    // The title of a group's first page and of its later pages.
    std::string groupTitle(const P6Page &page) const;
    std::string continuationTitle(const P6Page &page) const;
    std::string continuationGroupName(const P6Page &page) const;

    // The pages of P6Data.dbf as it stands (its order groups the pupils). `groupName` gives the
    // heading of the group the record stands in.
    std::vector<P6Page> paginate(dbf::Cursor &p6, const std::function<std::string(const dbf::Cursor &)> &groupName,
                                 bool groupBySex) const;

    ChartSpec chart(const P6Page &page, const core::LevelTable &levels) const;

private:
    P6Parts parts_;
    std::string subject_;
    YearSeriesTable slots_;
    std::string basisNeedChoice_;
    reports::GroupReportRequest group_;
    std::string subjectName_;  // the aspect's or group's name
    bool isAspect_ = false;
};

}  // namespace tarlo::graphs
