#pragma once
// The words of the basic group report (TfmBasicRep): its title and title stem, the group phrase
// and group name of each new group, and the new-group title with the introduction paragraphs,
// as pure functions of the request. The report form only places them.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/Year.h"
#include "reports/dispatch/GroupReportRequest.h"

namespace tarlo::reports {

// What the texts of one run depend on: the dispatcher's (or the error list's) call, the group
// report window's choices, the years and the settings of the school.
struct BasicRepRequest {
    // BasicRepName, BasicRepParameter, BasicRepTargetKind, BasicRepContext, BasicRepDataYear.
    std::string name;
    std::string parameter;
    std::optional<TargetProgressKind> targetKind;
    std::string context = "Report";
    core::Year dataYear;

    // The group report window's choices (GroupReportRequest).
    std::string reportFilterText;
    bool includesUnselected = false;
    bool groupBySex = false;
    std::string groupField;
    bool pageBreakPerGroup = false;
    // The basis need the percentile reports compare on ("Default", a need code, "Ignore").
    std::string basisNeed;

    // The effective year E (the reports' current year; E-1 is the previous, E+1 the next) and the
    // installed release year.
    core::Year effectiveYear, systemYear;

    bool currentTargetsOn = false;
    bool yearAheadTargetsOn = false;
    bool exportTargets = false;  // SystemSettings EXPTARGETS
    bool misSims = false;
    bool misCtf = false;
    bool laModule = false;
    bool currentYearHasPupils = true;
    bool anonymisedReturnExported = false;
    std::string pupilXmlSourceName = "CTF";
    std::string helpLine, helpTech, helpOper;

    // The subject's name for "CurrentRankingReport" (the caller looks the aspect up).
    std::string rankingSubjectName;
};

// The six names the validation error list prints through this report.
bool isErrorListName(std::string_view name);
// "error" or "warning" for the error-list names, else empty.
std::string basicRepProblemWord(const BasicRepRequest &r);
// The subject group's name of a TargetReport code ("LL" -> "Language and Literacy"), else empty.
std::string targetReportSubjectName(std::string_view code);

struct BasicRepTitle {
    std::string title;  // the report's own title (preview caption, file name)
    std::string stem;   // the start of every new-group title
    std::string subjectDisplayName;
};
BasicRepTitle basicRepTitle(const BasicRepRequest &r);

// The title's phrase for the pupils a page lists: those selected for assessment, or everyone, with
// boys, girls and pupils of unknown gender apart when each sex has its own pages.
std::string pupilsPhrase(bool selectedOnly, bool bySexPages, std::string_view sex);
// The group heading of a sex's pages: "Boys only", "Girls only " or "Unknown gender".
std::string sexGroupName(std::string_view sex);
// The sex and selection phrase of a group whose first pupil has `sex`.
std::string basicRepGroupPhrase(const BasicRepRequest &r, std::string_view sex);
// The group name of a new-group page: the grouping heading in page-break mode, the sex group,
// or the error-list line; `groupHeading` is the grouping field's heading for the group's pupil.
std::string basicRepGroupName(const BasicRepRequest &r, std::string_view sex, std::string_view groupHeading);

struct BasicRepHeading {
    // The new-group title; none for a target progress comparison the report does not know.
    std::optional<std::string> title;
    // Up to four paragraphs, empty where there is none.
    std::array<std::string, 4> lines;
};
BasicRepHeading basicRepHeading(const BasicRepRequest &r, const BasicRepTitle &t, std::string_view groupPhrase);

// The paragraphs joined one a line, empty ones left out (the memo under the title).
std::string basicRepIntroMemo(const std::array<std::string, 4> &lines);

}  // namespace tarlo::reports
