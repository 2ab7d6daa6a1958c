/*
 * Builds a progress report in which each group gets its own heading. Two helpers compose the
 * subtitle and introduction from the inputs, and the constructor has the table built from the
 * cursor, then fills the layout options around it. Those options include two callbacks, one giving
 * a group's heading and one telling how many rows must share a page. Both own or share their data,
 * because they are called after the constructor's locals are gone. The table is inspected for
 * columns and summary rows before it is handed to the form.
 */
#include "reports/defs/TfmProgressionGuidanceReport.h"

#include "reports/common/TableReport.h"
#include "reports/defs/ComparisonTexts.h"

namespace tarlo::reports {

using namespace tarlo::table;

namespace {

// What the TARLO columns add, before the paragraph on the basis need.
const char *kIntroTarlo =
    "In addition, start and end values in terms of TARLO levels are also displayed and progress over the period is "
    "analysed in terms of a comparison of actual against expected progress in TARLO points and also by change in "
    "TARLO percentile ranking over the period.  ";
// The single carriage return only breaks the line, so both sentences stay in one paragraph;
// introOf adds the pair that ends it.
const char *kOfstedLines =
    "Number of levels of progress analysed only where prior attainment is an NC Level\r"
    "Progression Materials quartiles analysed only where prior attainment is a P Level ";

// The lines under the group line on every page: the period, the basis need of the comparison and
// the banding.
std::string subtitleOf(const GuidanceReportInputs &in) {
    std::string s = in.years;
    if (in.showTarlo)
        s += in.basisNeedChoice == "Ignore"
                 ? "\rTARLO comparison against expectations ignores category of need"
                 : "\rBasis need for TARLO comparison against expectations: " + in.basisNeedChoice;
    // The enumerator's integer value picks the text, so this order must follow GuidanceBand's; a
    // band added there needs an entry here, or the index runs past the end.
    const char *bands[] = {"", "Grouped by progress comparison band", "Grouped by quartile comparison band",
                           "Grouped by percentile comparison band", "Grouped by points comparison band"};
    if (in.band != GuidanceBand::None) s += std::string("\r") + bands[static_cast<int>(in.band)];
    return s;
}

std::string introOf(const GuidanceReportInputs &in) {
    std::string intro = in.ofstedFilter ? std::string(kOfstedLines) + "\r\r" : std::string();
    intro += "This report lists the " + in.startText + " and the " + in.endText +
             " in terms of whole levels and identifies the number of whole levels of progress between the two.  Where "
             "Progression Materials quartiles are published for the subject, Key Stage transition and starting level, "
             "the corresponding lower quartile, median and upper quartile levels at the end of the Key Stage "
             "transition are displayed, and the progress achieved in terms of Progression Materials quartiles is "
             "reported.";
    // The TARLO text ends in two spaces because the basis need text continues the same paragraph,
    // with no break between them.
    if (in.showTarlo) intro += std::string("\r\r") + kIntroTarlo + kIntroBasisNeed;
    if (in.band == GuidanceBand::None) intro += std::string("\r\r") + kIntroMissingLevels;
    // Banding by percentile or points drops the out-of-range paragraph, while banding by progress
    // or quartile keeps it; the missing levels paragraph above goes with any banding.
    if (in.showTarlo && in.band != GuidanceBand::Percentile && in.band != GuidanceBand::Points)
        intro += std::string("\r\r") + kIntroOutOfRange;
    if (in.showTarlo && !in.percentileNote.empty()) intro += "\r\r" + in.percentileNote;
    return intro;
}

}  // namespace

TfmProgressionGuidanceReport::TfmProgressionGuidanceReport(GuidanceReportInputs inputs, dbf::Cursor &compData)
    : in_(std::move(inputs)) {
    GuidanceTableRequest request;
    request.titlePrefix = in_.titlePrefix;
    request.groupSubject = in_.groupSubject;
    request.titleSuffix = in_.titleSuffix;
    request.subjectNames = in_.subjectNames;
    request.byGroup = in_.byGroup;
    request.filterDescription = in_.filterDescription;
    request.groupCaption = in_.groupCaption;
    request.reportGroupField = in_.reportGroupField;
    request.band = in_.band;
    request.showTarlo = in_.showTarlo;
    request.ks2ToKs4 = in_.ks2ToKs4;
    request.ofstedFilter = in_.ofstedFilter;
    request.startKeyStage = in_.startKeyStage;
    request.schoolNumberBeforeName = in_.schoolNumberBeforeName;
    request.names = in_.names;
    // The cursor is read as the caller left it, so its order and filter must be set before
    // construction.
    auto table = std::make_shared<ReportTable>(guidanceTable(request, compData));

    TableReportOptions o;
    ReportHeading &h = o.heading;
    h.systemTitle = in_.fullSystemTitle;
    h.title = in_.titlePrefix + in_.groupSubject + in_.titleSuffix;
    h.scope = in_.filterDescription;
    h.continuationScope = h.scope + " (continued)";
    h.subtitle = subtitleOf(in_);
    h.warning = in_.quartileWarning;
    // The heading must be complete before the group callback below is created, since that captures
    // a copy of h and would miss later changes.
    h.intro = introOf(in_);
    if (in_.showTarlo)
        h.key = {{"High percentile movement threshold", std::to_string(in_.highThreshold)},
                 {"Low percentile movement threshold", std::to_string(in_.lowThreshold)}};
    o.groupHeadings = true;
    // Each group's pages are headed by its title, its line and, by subject, its subject's quartile note.
    o.groupHeading = [in = in_, h](const TableRow &group) {
        // Starts from the report-wide heading, so subtitle, introduction and key carry over and
        // only the group's own parts are replaced.
        ReportHeading out = h;
        // A group without a title of its own keeps the report's title.
        if (!group.title.empty()) out.title = group.title;
        out.scope = group.caption;
        out.continuationScope = group.caption + " (continued)";
        // By subject, the first group key selects the quartile note, and a row without keys asks
        // with an empty string. When no lookup was supplied the fixed text stands in. By group,
        // the report-wide warning stays.
        if (!in.byGroup) {
            const std::string value = group.groupKeys.empty() ? std::string() : group.groupKeys.front();
            out.warning = in.quartileWarningOf ? in.quartileWarningOf(value)
                                               : "Availability of PM quartiles unchecked - no results to display";
        }
        return out;
    };
    o.footer = in_.footer;
    o.clock = in_.clock;
    // Without the TARLO columns the list fits a portrait page.
    o.landscape = in_.showTarlo;
    o.printIfEmpty = true;
    o.fitToWidth = false;
    o.metrics.pointSize = 8;
    o.metrics.rowHeight = 15;
    o.metrics.cellHeight = 13;
    o.metrics.cellGap = 3;
    o.metrics.numberPad = 3;
    o.metrics.headingHeight = 140;
    o.metrics.headingRule = true;
    o.metrics.totalRule = false;
    // The looks are indexed by column number below, so the list needs one entry per table column
    // first.
    o.columnLooks.resize(table->columns.size());
    // The headings from gcLearnDiff to the last column are turned; the loop bound follows the
    // table, so it adapts to however many columns were built.
    for (std::size_t c = gcLearnDiff; c < table->columns.size(); ++c) o.columnLooks[c].rotatedHeading = true;
    // A heading set over a column spans that column and those to its right: this one covers three,
    // starting at gcStartLevel.
    o.columnLooks[gcStartLevel].over = "Whole levels";
    o.columnLooks[gcStartLevel].overColumns = 3;
    o.columnLooks[gcLowerQuartile].over = "PM Quartiles";
    o.columnLooks[gcLowerQuartile].overColumns = 4;
    if (in_.showTarlo) {
        o.columnLooks[gcStartResult].over = "TARLO points and percentiles";
        o.columnLooks[gcStartResult].overColumns = 8;
    }
    // The TARLO side of the summary reads from the left like the other.
    o.columnLooks[gcMedian].summaryAlignment = Align::Left;
    // A group's summary stays on one page.
    auto kept = std::make_shared<std::vector<std::size_t>>(table->rows().size(), 1);
    const std::vector<TableRow> &rows = table->rows();
    // Finds each run of adjacent summary rows and stores its length at the run's first row; other
    // entries stay 1. With two pupil rows, three summary rows and another pupil row, the list
    // becomes 1, 1, 3, 1, 1, 1.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i;
        while (end < rows.size() && rows[end].kind == RowKind::Summary) ++end;
        if (end > i) (*kept)[i] = end - i;
        // After a run the scan jumps past its end, and otherwise moves one row on, so it always
        // advances.
        i = end > i ? end : i + 1;
    }
    // The callback shares ownership of the list, which keeps it alive after the constructor
    // returns; a row index beyond the list counts as a single row.
    o.rowsKeptTogether = [kept](std::size_t row) { return row < kept->size() ? (*kept)[row] : std::size_t(1); };
    // Column count and rows must be read before this point, as the move leaves the local table
    // pointer empty.
    form_ = std::make_unique<TableReport>(std::move(table), std::move(o));
    form_->report().title = kReportTitle;
}

// The complete TableReport type is known here, as unique_ptr's deletion requires; the header only
// declares it.
TfmProgressionGuidanceReport::~TfmProgressionGuidanceReport() = default;

Report &TfmProgressionGuidanceReport::report() { return form_->report(); }

const ReportTable &TfmProgressionGuidanceReport::table() const { return form_->table(); }

}  // namespace tarlo::reports
