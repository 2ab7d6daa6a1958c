// The basic group report's words: titles, stems, group phrases and introductions as functions of
// the request, with the texts as the users see them.
#include <gtest/gtest.h>

#include "reports/defs/BasicRepTexts.h"

namespace tarlo::reports {
namespace {

// A school in 2011 with one history year and both target kinds on.
BasicRepRequest school(std::string name, std::string parameter = {}) {
    // Fields not set here keep their defaults, among them the context, the data year, the help
    // texts and the flags for the information system. A test whose expected words depend on one of
    // these sets it on its own copy.
    BasicRepRequest r;
    r.name = std::move(name);
    r.parameter = std::move(parameter);
    // Both years are 2011, so an expected text shows the distance from that year (2010 for last
    // year, 2012 for next year) but not which of the two fields it was worked out from.
    r.effectiveYear = r.systemYear = core::Year(2011);
    r.currentTargetsOn = r.yearAheadTargetsOn = true;
    // This text closes most of the group titles below, so "for all pupils" at the end of an
    // expected title comes from here and not from the report's own wording.
    r.reportFilterText = "for all pupils";
    return r;
}

std::string newGroupTitle(const BasicRepRequest &r, std::string_view sex = "M") {
    const BasicRepTitle t = basicRepTitle(r);
    return basicRepHeading(r, t, basicRepGroupPhrase(r, sex)).title.value_or("<none>");
}

// The same report name can be worded differently by context: InvalidScores is an error report
// under ExportLea and a warning report under ExportAM7. Title and stem are checked apart because
// the stem is the part that further words follow. It therefore ends in a blank, and in the error
// and warning lists it ends in "- " where the title has "report".
TEST(BasicRepTexts, TitlesAndStemsByNameParameterAndContext) {
    struct Case {
        const char *name, *parameter, *context, *title, *stem;
    } cases[] = {
        {"BasicRep", "SimsData", "Report", "SIMS .net exported data report", "SIMS .net exported data report "},
        {"BasicRep", "XmlData", "Report", "CTF file exported data report", "CTF file exported data report "},
        {"BasicRep", "CSVData", "Report", "CSV file pupil data report", "CSV file pupil data report "},
        {"BasicRep", "", "Report", "Basic pupil data report", "Basic pupil data report "},
        {"NegativeMovement", "", "Report", "Negative movement report 2010-2011", "Negative movement report 2010-2011 "},
        {"PositiveTargetYearPlus2", "", "Report", "Positive targets for Summer 2012 report",
         "Positive targets for Summer 2012 report "},
        {"TargetReport", "LL", "Report", "TARLO actual vs target analysis report for Language and Literacy",
         "TARLO actual vs target analysis report for Language and Literacy "},
        {"TargetReport", "FOUND2", "Report", "TARLO actual vs target analysis report for Computing, MFL, Music and PE",
         "TARLO actual vs target analysis report for Computing, MFL, Music and PE "},
        {"IncompleteScores", "", "ExportEoksCtf", "Export of Eoks data to CTF warning report",
         "Export of EoKS data to CTF warning - "},
        {"InvalidScores", "", "ExportLea", "TARLO data export error report", "TARLO data export error - "},
        {"InvalidScores", "", "ExportAM7", "Export of data to AM7 warning report", "Export of data to AM7 warning - "},
        {"InvalidTargets", "", "LeaImport", "School data return import error report",
         "School data return import error - "},
        {"IncompleteTargets", "", "ExportHq", "TARLO data export warning report", "TARLO data export warning - "},
        {"InvalidTargetsYearPlus2", "", "Report", "Tarlo warning report", "TARLO data warning - "},
    };
    for (const Case &c : cases) {
        BasicRepRequest r = school(c.name, c.parameter);
        // The context is set in each case, even for the plain "Report" rows, so the table does not
        // depend on the request's default.
        r.context = c.context;
        const BasicRepTitle t = basicRepTitle(r);
        EXPECT_EQ(t.title, c.title) << c.name << " " << c.context;
        EXPECT_EQ(t.stem, c.stem) << c.name << " " << c.context;
    }
}

// Checks the stem and the group phrase joined into one title. The comparison is exact, so blanks
// count as much as words.
TEST(BasicRepTexts, NewGroupTitles) {
    BasicRepRequest data = school("DataReport");
    // A data year is named by the year in which it ends: 2010 is printed as 2009/2010.
    data.dataYear = core::Year(2010);
    EXPECT_EQ(newGroupTitle(data), "TARLO data report for 2009/2010 for all pupils");

    BasicRepRequest basic = school("BasicRep");
    // Without grouping by sex the phrase says "pupils", although newGroupTitle passes "M" here.
    EXPECT_EQ(newGroupTitle(basic),
              "Basic pupil data report for pupils selected for TARLO assessment for all pupils");
    basic.groupBySex = basic.pageBreakPerGroup = true;
    EXPECT_EQ(newGroupTitle(basic, "F"),
              "Basic pupil data report for girls selected for TARLO assessment for all pupils");
    // A sex code that is neither "M" nor "F" still gets a group of its own, worded as unknown
    // gender.
    EXPECT_EQ(newGroupTitle(basic, "X"),
              "Basic pupil data report for unknown gender pupils selected for TARLO assessment for all pupils");
    // With unselected pupils included, the words "selected for TARLO assessment" would be untrue,
    // so the phrase becomes "boys only". The grouping flags set above are still on.
    basic.includesUnselected = true;
    EXPECT_EQ(newGroupTitle(basic, "M"), "Basic pupil data report for boys only for all pupils");

    BasicRepRequest negative = school("NegativeMovement");
    EXPECT_EQ(newGroupTitle(negative), "Negative movement report 2010-2011 for all pupils");

    BasicRepRequest incomplete = school("IncompleteScores");
    incomplete.context = "ExportEoksCtf";
    incomplete.dataYear = core::Year(2011);
    // The error and warning lists name the fault and the data year instead of the filter text. The
    // two blanks after the dash are expected: the stem already ends in one, and a second stands
    // before "incomplete".
    EXPECT_EQ(newGroupTitle(incomplete), "Export of EoKS data to CTF warning -  incomplete assessment for 2011");
    BasicRepRequest invalid = school("InvalidTargets");
    invalid.dataYear = core::Year(2011);
    EXPECT_EQ(newGroupTitle(invalid), "TARLO data warning -  invalid current-year targets for2011");

    using K = TargetProgressKind;
    struct Kind {
        std::optional<K> kind;
        const char *title;
    } kinds[] = {
        {K::LastYearResultToThisYearTarget, "TARLO target progress report for Summer 2010 result to Summer 2011 target for all pupils"},
        {K::CurrentResultToThisYearTarget, "TARLO target progress report for current result to Summer 2011 target for all pupils"},
        {K::ThisYearTargetToNextYearTarget, "TARLO target progress report for Summer 2011 target to Summer 2012 target for all pupils"},
        {K::CurrentResultToNextYearTarget, "TARLO target progress report for current result to Summer 2012 target for all pupils"},
        {std::nullopt, "<none>"},  // no comparison chosen
    };
    for (const Kind &k : kinds) {
        BasicRepRequest r = school("TargetProgressReport");
        r.targetKind = k.kind;
        EXPECT_EQ(newGroupTitle(r), k.title) << k.title;
    }
}

// A page break per group takes precedence over grouping by sex: with both on, the name passed in
// ("Class 4A") is returned, and the sex is named only when the page break is off. With neither,
// the name is empty, except for the error and warning lists, which have a fixed text of their own.
TEST(BasicRepTexts, GroupNames) {
    struct Case {
        const char *name;
        bool bySex, pageBreak;
        const char *sex, *expected;
    } cases[] = {
        {"ClassList", true, false, "M", "Boys only"},
        {"ClassList", true, false, "F", "Girls only "},
        {"ClassList", true, false, "", "Unknown gender"},
        {"ClassList", true, true, "M", "Class 4A"},
        {"ClassList", false, true, "M", "Class 4A"},
        {"ClassList", false, false, "M", ""},
        {"InvalidScores", false, false, "M", "Errors found for all pupils"},
        {"IncompleteTargetsYearPlus2", false, false, "M", "Warnings raised for all pupils"},
    };
    for (const Case &c : cases) {
        BasicRepRequest r = school(c.name);
        r.groupBySex = c.bySex;
        r.pageBreakPerGroup = c.pageBreak;
        EXPECT_EQ(basicRepGroupName(r, c.sex, "Class 4A"), c.expected) << c.name << " " << c.sex;
    }
}

// The two leading blanks belong to the text: the sentence is appended to an introduction that
// already ends in a full stop.
const char *kSimsItalics = "  Data that originates from your SIMS system is shown in italics.";
const char *kUnverified =
    "  Unverified targets based on Tarlo expected outcome levels are identified in red and underlined.";

// The introduction has four fixed places, and one that is not used stays empty. The tests
// therefore look at a sentence by its position as well as by its words.
std::array<std::string, 4> lines(const BasicRepRequest &r) {
    return basicRepHeading(r, basicRepTitle(r), basicRepGroupPhrase(r, "M")).lines;
}
// Counts the places that hold text, wherever they are, so a count of 3 does not by itself say
// which one is empty.
int count(const std::array<std::string, 4> &l) {
    int n = 0;
    for (const auto &s : l) n += !s.empty();
    return n;
}
bool endsWith(const std::string &s, std::string_view tail) {
    // The length is compared first because the subtraction is unsigned: with a tail longer than
    // the text it would wrap round to a huge position, and compare would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(BasicRepTexts, ClassListIntroductionByInformationSystem) {
    BasicRepRequest none = school("ClassList");
    auto l = lines(none);
    EXPECT_EQ(count(l), 3);
    // Whole equality also shows that no italics sentence is added when no information system is
    // set. The sentence on unverified targets is there because school() turns both target kinds
    // on.
    EXPECT_EQ(l[0], std::string("This report lists TARLO assessment and target data that is recorded in TARLO.") + kUnverified);
    EXPECT_EQ(l[2], "Please use the 'Data | TARLO assessment data' option to enter any necessary changes into TARLO.");

    BasicRepRequest sims = none;
    sims.misSims = true;
    l = lines(sims);
    EXPECT_EQ(count(l), 4);
    EXPECT_NE(l[0].find(kSimsItalics), std::string::npos);
    // Here and below, rfind with position 0 can match only at the start of the text, so a result
    // of 0 means "starts with".
    EXPECT_EQ(l[3].rfind("- where amendments are required to TARLO assessment and target data", 0), 0u);

    BasicRepRequest ctf = none;
    ctf.misCtf = true;
    l = lines(ctf);
    EXPECT_EQ(count(l), 4);
    // Under CTF the source is called the school MIS and not SIMS, so kSimsItalics cannot be used
    // for this check.
    EXPECT_NE(l[0].find("  Data that originates from your school MIS is shown in italics."), std::string::npos);
    EXPECT_NE(l[2].find("Common Transfer File"), std::string::npos);

    BasicRepRequest noTargets = none;
    // With both target kinds off there are no targets to be unverified, and the sentence about
    // them goes.
    noTargets.currentTargetsOn = noTargets.yearAheadTargetsOn = false;
    EXPECT_EQ(lines(noTargets)[0], "This report lists TARLO assessment and target data that is recorded in TARLO.");
}

TEST(BasicRepTexts, SupportLineAndErrorListIntroductions) {
    BasicRepRequest r = school("IncompleteTargets");
    r.dataYear = core::Year(2011);
    r.helpTech = "Technical help: 0100";
    r.helpOper = "Other help: 0200";
    auto l = lines(r);
    // The two help texts share one place, parted by a carriage return, so they count as a single
    // line of the introduction.
    EXPECT_EQ(l[2], "Technical help: 0100\rOther help: 0200");
    // Two newlines in a row would show as a blank line in the joined introduction.
    EXPECT_EQ(basicRepIntroMemo(l).find("\n\n"), std::string::npos);
    // The technical and other help texts are still set at this point, so this also shows that a
    // help line replaces them both.
    r.helpLine = "Call 0300";
    EXPECT_EQ(lines(r)[2], "Call 0300");

    BasicRepRequest invalid = school("InvalidScores");
    l = lines(invalid);  // no help line: the sentence stops short
    EXPECT_EQ(l[2], "If you require further assistance, please contact ");

    BasicRepRequest incomplete = school("IncompleteScores");
    EXPECT_EQ(lines(incomplete)[1].rfind("Incomplete results will not prevent you exporting", 0), 0u);
    // The context turns the reassurance round: an import is spoken of instead of the export named
    // under the default context.
    incomplete.context = "LeaImport";
    EXPECT_EQ(lines(incomplete)[1], "Incomplete results will not prevent you importing a school data return.");

    BasicRepRequest ahead = school("IncompleteTargetsYearPlus2");
    // The report looks one year past its data year, so 2011 here gives missing targets for 2012.
    ahead.dataYear = core::Year(2011);
    EXPECT_NE(lines(ahead)[0].find("Missing Targets for 2012 are indicated by '***'."), std::string::npos);
}

// A data year before the current one is worded as a past state: results for that summer, and
// targets "in place at" it. The current year speaks of current results and, when a target kind is
// on, adds the sentence on unverified targets. The targets named are those of the data year and
// the year after: 2010 and 2011 for 2010, 2011 and 2012 for 2011.
TEST(BasicRepTexts, DataReportIntroductionByYearAndTargets) {
    struct Case {
        int year;
        bool t1, t2, sims;
        const char *expected;
    } cases[] = {
        {2010, true, true, false,
         "This report lists the results for Summer 2010 and the targets for Summer 2010 and Summer 2011 in place at "
         "Summer 2010 that are recorded in Tarlo."},
        {2010, true, false, false,
         "This report lists the results for Summer 2010 and the targets for Summer 2010 in place at Summer 2010 that "
         "are recorded in Tarlo."},
        {2010, false, true, true,
         "This report lists the results for Summer 2010 and the targets for Summer 2011 in place at Summer 2010 that "
         "are recorded in Tarlo.  Data that originates from your SIMS system is shown in italics."},
        {2011, true, true, false,
         "This report lists the current results and the current targets for Summer 2011 and Summer 2012 that are "
         "recorded in Tarlo.  Unverified targets based on Tarlo expected outcome levels are identified in red and "
         "underlined."},
        {2011, false, true, false,
         "This report lists the current results and the current targets for Summer 2012 that area recorded in Tarlo."
         "  Unverified targets based on Tarlo expected outcome levels are identified in red and underlined."},
        {2011, false, false, false, "This report lists the current results that are recorded in TARLO."},
    };
    for (const Case &c : cases) {
        BasicRepRequest r = school("DataReport");
        r.dataYear = core::Year(c.year);
        r.currentTargetsOn = c.t1;
        r.yearAheadTargetsOn = c.t2;
        r.misSims = c.sims;
        const auto l = lines(r);
        // The failure message runs the year and the two flags together: 201010 is 2010 with
        // current targets on and year-ahead targets off.
        EXPECT_EQ(l[0], c.expected) << c.year << c.t1 << c.t2;
        EXPECT_EQ(count(l), 1);
    }
}

TEST(BasicRepTexts, UnverifiedExportAndRestoreIntroductions) {
    BasicRepRequest unverified = school("UnverifiedTargets");
    // Turning the target kinds off does not remove the sentence here, as it does for the class
    // list: this report is about unverified targets, and the sentence is the whole first line,
    // leading blanks included.
    unverified.currentTargetsOn = unverified.yearAheadTargetsOn = false;
    EXPECT_EQ(lines(unverified)[0], kUnverified);

    BasicRepRequest exportReport = school("ExportReport");
    exportReport.exportTargets = true;
    auto l = lines(exportReport);
    EXPECT_EQ(l[0].rfind("This report lists the TARLO assessment results for 2011 and targets for 2011 and 2012 that "
                         "are about to be exported from Tarlo.  Please note",
                         0),
              0u);
    EXPECT_EQ(l[1].rfind("Please check this report carefully.  If any amendments are, necessary", 0), 0u);
    // Once the return has gone out, the words move to the past tense, the targets are called
    // verified, and the second line asks for a copy to be kept instead of a check to be made.
    exportReport.anonymisedReturnExported = true;
    l = lines(exportReport);
    EXPECT_NE(l[0].find("and verified targets for 2011 and 2012 that have been exported from Tarlo."), std::string::npos);
    EXPECT_EQ(l[1], "Please keep a copy of this report for future reference.");
    // The exported flag is still on, so this is the past wording for a return without targets, in
    // which 2012 no longer appears.
    exportReport.exportTargets = false;
    EXPECT_EQ(lines(exportReport)[0].rfind("This report lists the TARLO assessment data for 2011 that has been "
                                           "exported from Tarlo.", 0),
              0u);

    BasicRepRequest restore = school("RestoreReport");
    restore.misSims = true;
    restore.helpLine = "Call 0300";
    l = lines(restore);
    // A restore speaks of data that "originated" in SIMS, so its sentence differs from
    // kSimsItalics by that one word.
    EXPECT_TRUE(endsWith(l[0], "  Data that originated from your SIMS system is shown in italics.")) << l[0];
    EXPECT_EQ(l[2], "Call 0300");
}

// The parameter names the source of the data and so picks the wording; the flags name the system
// in use. A fourth line appears in the rows with SIMS or CTF on, and the others have three.
// Leavers are mentioned for the SIMS .net and CTF exports, but not for a CSV file.
TEST(BasicRepTexts, BasicRepIntroductionsBySourceAndSystem) {
    struct Case {
        const char *parameter;
        bool sims, ctf, la;
        int lines;
        const char *firstStart;
        const char *second;
    } cases[] = {
        {"", true, false, false, 4, "This report lists the basic pupil data that has been copied from SIMS to TARLO",
         "Please check this report carefully and use it to record any necessary amendments."},
        {"SimsData", true, false, false, 4, "This report lists the pupil data that has been exported from SIMS .net",
         "Please check this report carefully to verify that it shows pupils currently on-roll plus any leavers during "
         "this academic year, and that all data is correct."},
        {"XmlData", false, true, false, 4,
         "This report lists the pupil data that has been exported from your school MIS to CTF file which will be used "
         "to create or refresh pupil records within Tarlo.",
         "Please check this report carefully to verify that it shows pupils currently on-roll plus any leavers during "
         "this academic year, and that all data is correct."},
        {"", false, false, false, 3, "This report lists the basic pupil data that has either been entered manually",
         "Please check this report carefully and use it to record any necessary amendments."},
        {"CSVData", false, false, true, 3, "This report lists the pupil data in your CSV file",
         "Please check this report carefully to verify that all data is correct."},
    };
    for (const Case &c : cases) {
        BasicRepRequest r = school("BasicRep", c.parameter);
        r.misSims = c.sims;
        r.misCtf = c.ctf;
        r.laModule = c.la;
        const auto l = lines(r);
        EXPECT_EQ(count(l), c.lines) << c.parameter;
        // The first line is compared by its start only, while the second must match in full.
        EXPECT_EQ(l[0].rfind(c.firstStart, 0), 0u) << l[0];
        EXPECT_EQ(l[1], c.second);
    }
}

TEST(BasicRepTexts, FilterAndAnalysisIntroductionsEndWithTheItalicsSentence) {
    for (const char *name : {"NegativeMovement", "PositiveMovement", "NegativeTargetThisYear", "PositiveTargetThisYear",
                             "NegativeTargetYearPlus2", "PositiveTargetYearPlus2", "95thPercentileReport",
                             "5thPercentileReport", "TargetReport", "SubjectTargetReport", "CurrentRankingReport"}) {
        // Every report gets the parameter "LL" and a ranking subject, whether or not its words use
        // them, so that one request serves the whole list.
        BasicRepRequest r = school(name, "LL");
        r.misSims = true;
        r.rankingSubjectName = "Reading";
        const auto l = lines(r);
        EXPECT_EQ(count(l), 1) << name;
        EXPECT_TRUE(endsWith(l[0], kSimsItalics)) << name;
    }
    // The parameter and the subject's name differ in case on purpose: the expected 'Reading' shows
    // that the texts take rankingSubjectName and not the parameter.
    BasicRepRequest ranking = school("CurrentRankingReport", "READING");
    ranking.rankingSubjectName = "Reading";
    EXPECT_EQ(basicRepTitle(ranking).stem, "TARLO ranking report for 'Reading' ");
    EXPECT_NE(lines(ranking)[0].find("ranked by score for 'Reading'."), std::string::npos);
    // With no information system set, the introduction ends at its own full stop. Targets for 2011
    // are set against the result of the year before, 2010.
    EXPECT_EQ(lines(school("NegativeTargetThisYear"))[0],
              "This report lists only those pupils for whom targets for 2011 have been set at a lower level than their "
              "assessment result for 2010, based on the data recorded in Tarlo.");
}

}  // namespace
}  // namespace tarlo::reports
