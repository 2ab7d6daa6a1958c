#pragma once
// The tables of the basic group report's layouts, each a function of the report's request and the
// pupils read once (BasicRepPupils): columns, typed cells and the report's groups. The groups are
// the same for every layout: pages per sex and, in page-break mode, per grouping value (each
// group's pages numbered from 1 and headed with its name), otherwise the grouping value's caption
// over its pupils; then the pupils selected for assessment apart from the others; in the LA's
// exports a school line wherever the school changes. No Qt.

#include <functional>
#include <string>
#include <vector>

#include "core/table/ReportTable.h"
#include "reports/defs/BasicRepPupils.h"

namespace tarlo::reports {

// Whether each sex, or each grouping value, has pages of its own (the table's outermost level).
bool basicRepPagesPerGroup(const BasicRepRequest &r);
// The key of the pupil's page group: its header row's groupKeys[0].
std::string basicRepPageKey(const BasicRepRequest &r, const BasicRepPupil &p);

// The levels of the report's groups and each pupil's rows inside its groups: rowsOf adds the
// pupil's rows to the table (none when the layout leaves the pupil out).
// unitEnded, when given, closes each unit of the target analyses' summaries (a grouping value
// within a sex; all pupils without grouping) while its groups are still open, with the unit's
// last pupil.
void addGroupedPupils(table::ReportTable &t, const BasicRepRequest &r, const std::vector<BasicRepPupil> &pupils,
                      const std::function<void(table::ReportTable &, const BasicRepPupil &)> &rowsOf,
                      const std::function<void(table::ReportTable &, const BasicRepPupil &last)> &unitEnded = {});

// What the basic pupil data layouts show beyond the request.
struct BasicDataLayout {
    // The pupil premium ticks: the current year table of a year with premium kinds (3 or 4).
    int premiumTypes = 0;
    // The degree of learning difficulty and other needs (the plain layout leaves them out of an
    // information system's import preview).
    bool needs = true;
    // The values that came from the school's information system in italics (the class only
    // from SIMS).
    bool italics = false;
    bool classInItalics = false;
};

// The columns of the basic pupil data tables, in order.
enum BasicDataColumn {
    bdName, bdNcYear, bdClass, bdAdno, bdSex, bdDob, bdSen, bdPlascNeed1, bdPlascNeed2, bdPlascNeed3, bdFirstLang,
    bdFsm, bdInCare, bdEthnicity, bdLearnDiff, bdOtherNeed1, bdOtherNeed2, bdDoa, bdDol,
    bdPremium1, bdPremium2, bdPremium3, bdPremium4,
};

// "Basic pupil data": one row a pupil; with premium types the layout with ticks for free school
// meals, care and each premium kind. columnsOf gives each table column's meaning.
table::ReportTable basicDataTable(const BasicRepRequest &r, const std::vector<BasicRepPupil> &pupils,
                                  const BasicDataLayout &layout, std::vector<BasicDataColumn> *columnsOf = nullptr);

// What the P-level layouts show beyond the request and the pupils.
struct PLevelLayout {
    // The level list's names and scores, by code.
    std::function<std::string(int code)> levelName;
    std::function<double(int code)> score;
    // The aspects' headings, in the order of the aspect list.
    std::vector<std::string> aspectHeadings;
    // Whether the automatic targets of each kind were generated (AutoTargets1Stamp, ...2Stamp).
    bool autoTargets1 = false, autoTargets2 = false;
    // The name, NC year and provision (and from SIMS the class) in italics.
    bool italics = false;
    bool classInItalics = false;
};

inline constexpr table::Rgb kTargetMaroon{128, 0, 0};
inline constexpr table::Rgb kYearAheadNavy{0, 0, 128};

// The columns of the P-level tables, then one column per aspect.
enum PLevelColumn { plName, plClass, plNcYear, plProvision, plLearnDiff, plOtherNeed1, plOtherNeed2, plFirstAspect };

// The P-level layouts (ClassList, DataReport, the error lists, movement, target comparisons,
// percentiles, ranking, exports): a row a pupil the name prints, its 26 aspect cells as the name
// reads them, then the target rows the name shows. keptTogether, when given, receives for each
// table row how many rows from it stay on one page (a pupil's rows are never split).
table::ReportTable pLevelTable(const BasicRepRequest &r, const std::vector<BasicRepPupil> &pupils,
                               const PLevelLayout &layout, std::vector<std::size_t> *keptTogether = nullptr);
// Whether the pupil prints a row of the P-level layout under this name.
bool pLevelRowPrints(const BasicRepRequest &r, const PLevelLayout &layout, const BasicRepPupil &p);

// What the target analyses show beyond the request and the pupils.
struct TargetLayout {
    std::function<std::string(int code)> levelName;
    std::function<double(int code)> score;
    // An average score as the level it reaches on a scale ("NC", "PS").
    std::function<std::string(const std::string &scale, double score)> levelOfScore;
    // The width the columns share (the page's, between its margins; design units).
    double width = 1040;
    bool italics = false;
    bool classInItalics = false;
};

// The columns of the target analysis tables: the pupil's, then four per subject column (last
// year's result, this year's target, this year's result, whether the target was met).
enum TargetColumn { tgName, tgClass, tgNcYear, tgLearnDiff, tgOtherNeed1, tgOtherNeed2, tgFirstSubject };
inline constexpr int kTargetSubColumns = 4;

// "TargetReport": the aspects of one subject group (the request's parameter, "LL" ... "PS"), a
// column each; "SubjectTargetReport": the seven subject groups' averages. The outcome is a tick
// where the result meets its target, else the difference in points (red below, green above);
// each unit of pupils closes with the shares achieving, exceeding and not meeting each target.
// subjectsOf receives each subject column's caption.
table::ReportTable targetTable(const BasicRepRequest &r, const std::vector<BasicRepPupil> &pupils,
                               const TargetLayout &layout, std::vector<std::string> *subjectsOf = nullptr);

// The tick of a yes/no column.
inline constexpr const char *kBasicRepTick = "\u2713";

}  // namespace tarlo::reports
