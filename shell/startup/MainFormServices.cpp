#include "shell/startup/MainFormServices.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/AppContext.h"
#include "core/conversions/Text.h"
#include "core/dbf/expr/Expression.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/TableAccess.h"

namespace tarlo::shell {

namespace {

using core::AnalysisNote;
using ui::MessageKind;

struct NotePair {
    AnalysisNote note;
    const char *ignoring;
    const char *specified;
};

constexpr NotePair kNotes[] = {
    {AnalysisNote::AverageAttainment,
     "Comparisons against average attainment values, ignoring category of need, can only be shown if the pupil has a "
     "score and if an average attainment value for the subject exists for pupils of the same NC Year.  Average "
     "attainment values are based on a three year rolling average, 2015-2019.",
     "Comparisons against average attainment values can only be shown if the pupil has a score and if an average "
     "attainment value for the subject exists for pupils of the same NC Year and basis category of need.  Average "
     "attainment values are based on a three year rolling average, 2015-2019."},
    {AnalysisNote::ExpectedProgress,
     "Expected progress values for each subject are based on percentile data for the years 2015-2019, and take "
     "account of the pupil's NC Year and prior attainment level for that year only, ignoring category of need.  "
     "'OOR' indicates prior attainment out of range.",
     "Expected progress values for each subject are based on percentile data for the years 2015-2019 for the "
     "specified category of need, and take account of the pupil's NC Year and prior attainment level for that year.  "
     "'OOR' indicates prior attainment out of range for category of need."},
    {AnalysisNote::ProgressPoints,
     "Progress points represent the track of expected progress over time based on the pupil's starting NC Year and "
     "attainment level only, and are based on the percentile trend lines for the years 2015-2019, ignoring category "
     "of need.",
     "Progress points represent the track of expected progress over time based on the pupil's starting NC Year and "
     "attainment level, and are based on the percentile trend lines for the years 2015-2019 for the specified "
     "category of need."},
    {AnalysisNote::Percentiles,
     "Percentiles data for each subject and NC Year, ignoring category of need, are based on assessment data for the "
     "years 2015-2019.",
     "Percentiles data for each subject, category of need and NC Year are based on assessment data for the years "
     "2015-2019."},
    {AnalysisNote::PercentileDifferences,
     "Differences in percentiles for each subject are based on percentile data for the years 2015-2019, and take "
     "account of the pupil's NC Year and attainment level in both the starting and ending year, ignoring category of "
     "need.",
     "Differences in percentiles for each subject are based on percentile data for the years 2015-2019 for the "
     "specified category of need, and take account of the pupil's NC Year and attainment level in both the starting "
     "and ending year."},
    {AnalysisNote::LevelDifferences,
     "Differences in levels for each subject are derived from expected progress values based on percentile data for "
     "the years 2015-2019, and take account of the pupil's NC Year and attainment level in the starting year, "
     "ignoring category of need.",
     "Differences in levels for each subject are derived from expected progress values based on percentile data for "
     "the years 2015-2019 for the specified category of need, and take account of the pupil's NC Year and attainment "
     "level in the starting year."},
    {AnalysisNote::ValueAddedMedians,
     "Value added medians for each subject are based on percentile data for the years 2015-2019, and take account of "
     "the pupil's NC Year and attainment level in the starting year, ignoring category of need.",
     "Value added medians for each subject are based on percentile data for the years 2015-2019 for the specified "
     "category of need, and take account of the pupil's NC Year and attainment level in the starting year."},
    {AnalysisNote::ProgressionMaterials,
     "Numbers of levels progress are based on whole levels, in accordance with the Progression Materials 2010-11.",
     "Comparisons of progress against quartiles are based on the quartiles published in the Progression Materials "
     "2010-11 for combinations of levels of prior attainment and subject for a specific Key Stage transition."},
};

std::size_t noteIndex(AnalysisNote note, bool specified)
{
    return static_cast<std::size_t>(2 * static_cast<int>(note) + (specified ? 1 : 0));
}

// A logical as the group value holds it (its text form).
bool truthOf(std::string_view text)
{
    for (std::string_view yes : {"T", "Y", ".T.", "TRUE", "True", "true", "t", "y"})
        if (text == yes)
            return true;
    return false;
}

core::SubjectTreeNode leafs(const char *text, std::initializer_list<const char *> children)
{
    core::SubjectTreeNode node{text, {}};
    for (const char *c : children)
        node.children.push_back({c, {}});
    return node;
}

} // namespace

void SetAnalysisNoteTexts(core::AppContext &ctx)
{
    for (const NotePair &n : kNotes) {
        ctx.analysis.AnalysisNoteTexts[noteIndex(n.note, false)] = n.ignoring;
        ctx.analysis.AnalysisNoteTexts[noteIndex(n.note, true)] = n.specified;
    }
}

const std::string &AnalysisNoteText(const core::AppContext &ctx, AnalysisNote note, bool specifiedNeed)
{
    return ctx.analysis.AnalysisNoteTexts[noteIndex(note, specifiedNeed)];
}

std::string GroupHeadingText(core::AppContext &ctx, const dbf::Cursor &record, std::string_view field, bool useGroupVal,
                             std::string_view reportName)
{
    const std::string f(field);
    if (f.empty())
        return {};
    auto text = [&] { return trimmedText(record, useGroupVal ? "GROUP_VAL" : f); };
    auto truth = [&] { return useGroupVal ? truthOf(trimmedText(record, "GROUP_VAL")) : logicalField(record, f); };

    if (f == "KEY_STAGE") {
        const std::string v = text();
        return v.empty() ? "Pupils with no Key Stage value" : "Key Stage " + v;
    }
    if (f == "FSM")
        return truth() ? "Pupils entitled to Free School Meals" : "Pupils not entitled to Free School Meals";
    if (f == "CLASS") {
        const std::string v = text();
        return v.empty() ? "Pupils with no Class value" : "Class " + v;
    }
    if (f == "LEARN_DIFF") {
        const std::string v = text();
        return v.empty() ? "Pupils with no Degree of learning difficulty" : "Degree of learning difficulty " + v;
    }
    if (!ctx.lookups.PupilPremiumFilterText.empty() && f == ctx.lookups.PupilPremiumFilterText) {
        const bool eligible = useGroupVal ? trimmedText(record, "GROUP_VAL") == "A"
                                          : record.evaluate(record.compile(ctx.lookups.PupilPremiumFilter)).asLogical();
        return eligible ? "Pupils eligible for pupil premium" : "Pupils not eligible for pupil premium";
    }
    if (f == "SEN_STATUS") {
        const std::string v = text();
        return v.empty() ? "Pupils with no SEN Status" : core::listValue(ctx.lookups.SenStatusLongNames, v);
    }
    if (f == "NC_YEAR") {
        const std::string v = text();
        return v.empty() ? "Pupils with no NC Year value" : "NC Year " + v;
    }
    if (f == "IN_CARE")
        return truth() ? "Pupils in LA care" : "Pupils not in LA care";
    if (f == "ETHNICITY") {
        const std::string v = text();
        return v.empty() ? "Pupils with no ethnicity data"
                         : "Ethnic code " + v + ", " + core::listValue(ctx.lookups.EthnicityCategories, v);
    }
    if (f == "FIRST_LANG") {
        const std::string v = text();
        return v.empty() ? "Pupils with no first language data" : core::listValue(ctx.lookups.LanguageNames, v);
    }

    // A result field of an aspect or subject.
    const std::string subject = core::SubjectCodeToName(ctx.lookups.Subjects, f);
    const int code = integerField(record, f);
    if (code == 0)
        return "Pupils with no result for '" + subject + "'";
    if (reportName == "RankingReport") {
        const core::TableComponent &previous = ctx.dmPupilData.taMinus(1);
        const int previousCode = previous.isOpen() && !previous.isEmpty() ? integerField(previous, f) : 0;
        return "Result for '" + subject + "': " + core::LevelNameOfCode(ctx.lookups.Levels, previousCode);
    }
    if (reportName == "CurrentRankingReport")
        return "Result for '" + subject + "': " + core::LevelNameOfCode(ctx.lookups.Levels, code);
    return {};
}

const std::string &SetBasisNeed(core::AppContext &ctx, std::string_view choice, const dbf::Cursor &record)
{
    std::string key;
    if (ctx.analysis.BasisNeedSetting == 0 || choice == "Ignore") {
        key = "ANY";
    } else if (choice != "Default") {
        key = std::string(choice);
    } else {
        key = "ANY";
        for (const char *field : {"LEARN_DIFF", "OTHERNEED1", "OTHERNEED2"}) {
            const std::string need = trimmedText(record, field);
            if (!need.empty() && need != "None") {
                key = need;
                break;
            }
        }
    }
    ctx.analysis.BasisNeedKey = core::padRight(key, 5);
    return ctx.analysis.BasisNeedKey;
}

core::SubjectTreeNode CreateComboTreeNodes(bool evidenceTree)
{
    core::SubjectTreeNode root{evidenceTree ? "All aspects and subjects" : "Overall average", {}};
    core::SubjectTreeNode core{"Core subjects", {}};
    core.children.push_back(leafs("Language and Literacy", {"Reading", "Writing", "Speaking", "Listening"}));
    core.children.push_back(
        leafs("Mathematics", {"Number", "Using and applying", "Shape, space and measure", "Handling data"}));
    core.children.push_back(leafs("Science", {"Scientific enquiry", "Life processes and living things",
                                              "Materials and their properties", "Physical processes"}));
    root.children.push_back(std::move(core));
    root.children.push_back(
        leafs("Foundation subjects", {"Art and design", "Citizenship", "Design and technology", "Geography", "History",
                                      "Computing", "Modern foreign language", "Music", "Physical education"}));
    core::SubjectTreeNode other = leafs("Other subjects", {"PSHE", "Religious education"});
    other.children.push_back(
        leafs("Personal and Social Development",
              {"Interacting and working with others", "Independent and organisational skills", "Attention"}));
    root.children.push_back(std::move(other));
    return root;
}

void LoadSchoolGroupLists(core::AppContext &ctx, bool keyStages, bool ncYears, bool classes)
{
    // One pass in record order, then the rows in the orders of the YEAR_GRP and CLASS tags
    // (their key texts, ties in record order): the same lists as walking the tags, without
    // reading every record of a large LA table once per list.
    struct Row {
        std::string yearKey; // STR(YEAR_GRP,2,0)
        std::string yearGroup;
        std::string classKey; // CLASS as stored
    };
    std::vector<Row> rows;
    {
        core::TableComponent &table = ctx.dmPupilData.taLookupLists;
        OpenedTable open(table);
        table.setFilter("SCHOOL_NUM=" + dbf::expr::quoteLiteral(ctx.installation.SchoolNumber));
        table.setOrder("");
        table.setSequential(true);
        for (table.first(); !table.eof(); table.next()) {
            const dbf::Value year = table.field("YEAR_GRP");
            const std::string yearGroup =
                year.isBlank() ? std::string() : std::to_string(integerField(table, "YEAR_GRP"));
            rows.push_back({year.isBlank() ? std::string() : core::padLeft(yearGroup, 2), yearGroup,
                            table.field("CLASS").asText()});
        }
        table.setSequential(false);
        table.clearFilter();
    }

    auto byYearGroup = [&](core::StringList &list,
                           std::string (*convert)(const core::NcYearTable &, std::string_view)) {
        list.clear();
        std::vector<const Row *> ordered;
        for (const Row &r : rows)
            if (!r.yearGroup.empty())
                ordered.push_back(&r);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const Row *a, const Row *b) { return a->yearKey < b->yearKey; });
        for (const Row *r : ordered) {
            const std::string value = convert(ctx.lookups.NcYears, r->yearGroup);
            if (list.empty() || list.back() != value)
                list.push_back(value);
        }
    };
    if (keyStages)
        byYearGroup(ctx.lookups.SchoolKeyStages, &core::YearGroupToKeyStage);
    if (ncYears)
        byYearGroup(ctx.lookups.SchoolNcYears, &core::YearGroupToNcYear);
    if (classes) {
        ctx.lookups.SchoolClasses.clear();
        std::vector<const Row *> ordered;
        for (const Row &r : rows)
            ordered.push_back(&r);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const Row *a, const Row *b) { return a->classKey < b->classKey; });
        for (const Row *r : ordered) {
            std::string value = r->classKey;
            value.erase(value.find_last_not_of(' ') + 1);
            value.erase(0, std::min(value.find_first_not_of(' '), value.size()));
            if (ctx.lookups.SchoolClasses.empty() || ctx.lookups.SchoolClasses.back() != value)
                ctx.lookups.SchoolClasses.push_back(value);
        }
    }
}

void LoadQualificationTypes(core::AppContext &ctx)
{
    ctx.lookups.QualificationTypes.clear();
    for (core::TableComponent *t : {&ctx.dmLookup.taStdQualTypes, &ctx.dmPupilData.taUserQualTypes}) {
        OpenedTable open(*t);
        forEachRow(*t, [&] { ctx.lookups.QualificationTypes.push_back(fieldText(*t, "TYPE")); });
    }
}

void LoadExternalSourceAspectFlags(core::AppContext &ctx)
{
    ctx.aspects.ExternalSourceAspectFlags.fill(false);
    const std::string &source = ctx.settings.DefinitiveSourceName;
    const char *row = source == "PIVATS"       ? "PIVATS4"
                      : source == "B Squared"  ? "BSQUARED"
                      : source == "BAREonline" ? "BAREONLINE"
                                               : nullptr;
    if (!row)
        return;
    core::TableComponent &table = ctx.dmSettings.taExternalData;
    OpenedTable open(table);
    table.setOrder("SOURCE");
    auto addFlags = [&](const char *name) {
        if (!table.seek(dbf::Value::text(name)))
            return;
        for (std::size_t i = 0;
             i < ctx.aspects.ExternalSourceAspectFlags.size() && i < ctx.aspects.AspectResultFields.size(); ++i)
            if (table.fieldIndex(ctx.aspects.AspectResultFields[i]) >= 0 &&
                logicalField(table, ctx.aspects.AspectResultFields[i]))
                ctx.aspects.ExternalSourceAspectFlags[i] = true;
    };
    addFlags(row);
    if (source == "PIVATS")
        addFlags("PIVATS5");
    table.setOrder("");
}

std::string GetWorkstationName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot read the computer's name");
    return name;
}

void WarnSingleSystemManager(core::AppContext &ctx, ui::UserInterface &ui, bool addMenuHint)
{
    std::uint32_t managers = 0;
    {
        OpenedTable users(ctx.dmSettings.taUsers);
        users->setFilter("ROLE=\"System manager\".and.LIVE");
        users->first();
        managers = users->count();
        users->clearFilter();
    }
    if (managers != 1)
        return;
    std::string text =
        "There is only one System Manager for this TARLO installation.\r\rTo ensure that a user with System Manager "
        "privileges is available at all times, we suggest that there is more than one System Manager for each TARLO "
        "installation.";
    if (addMenuHint)
        text += std::string("\r") + "\r" + "To create an additional System Manager account, please use the menu " +
                "option 'Admin | Maintain TARLO user accounts for this installation'.";
    ui.inform(MessageKind::Warning, text, 115);
}

} // namespace tarlo::shell
