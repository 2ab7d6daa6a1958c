// The comparison window's outputs: the chart's right-click group items, the movement report of
// the pupils behind the graph, the Excel workbook of CompData.dbf and the printable page.

#include <filesystem>

#include "analysis/AnalysisContext.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/PupilSelection.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmTemporary.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/expr/Expression.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/kinds/SubjectItems.h"
#include "analysis/CompDataNames.h"
#include "reports/render/ReportExporter.h"
#include "reports/render/TableWorkbook.h"

namespace tarlo::graphs {

namespace {

// BarSeriesDblClick pads a bar's group value with blanks to this width before comparing it with
// the group field of CompData.dbf, so "4B" is compared as those two characters and 18 blanks.
constexpr int kGroupValueWidth = 20;
// Serves both as the workbook name proposed in the save dialog and as the file name of the
// printable page. It carries no extension: exportCompDataWorkbook adds .xlsx when the chosen path
// lacks it.
constexpr const char *kExportFileName = "TARLO comparison of progress vs expectations";

}  // namespace

// The name a lookup table gives a value (an authority's by its number), or `unknown`; the
// table's open state and order are put back.
std::string groupLookupName(core::TableComponent &table, const char *tag, const std::string &value,
                            std::string_view field, const char *unknown) {
    // Remembers whether the table arrived closed, so that only a table opened by this call is
    // closed again at the end.
    const bool opened = !table.isOpen();
    std::string name;
    std::string order;
    // Turns true only once the new order is set. If opening the table or reading its order fails,
    // there is no former order to put back and the restore step is skipped.
    bool ordered = false;
    try {
        if (opened) table.open();
        order = table.order();
        table.setOrder(tag);
        ordered = true;
        // An empty value is not searched for. A record found with a blank name field ends up like
        // no record at all, because the trimmed text is empty and the last line then returns
        // `unknown`.
        if (!value.empty() && table.seek(dbf::Value::text(value))) name = core::trimmed(table.field(field).asText());
    } catch (const std::exception &) {
        // A failed lookup counts as "not found": the caller gets `unknown` and no exception, since
        // the name is only an addition to a caption.
        name.clear();
    }
    // The former order comes back also when the search failed.
    try {
        // The order must go back before the table is closed below. The separate try keeps a
        // failure here from skipping that close or losing a name already found.
        if (ordered && table.isOpen()) table.setOrder(order);
    } catch (const std::exception &) {
    }
    if (opened && table.isOpen()) table.close();
    return name.empty() ? unknown : name;
}


GroupMenuItems CompGrphNew1::DBChart1MouseUp(const analysis::ComparisonOptions &o, int bar) {
    GroupMenuItems items;
    // Emptied before the checks, so that a click beside the bars cannot leave the filter of the
    // bar clicked earlier in force.
    GroupReportFilter.clear();
    // Menu items need a drawn graph, bars that stand for groups, subjects or aspects, and an index
    // within the bars; -1 means the click was off them.
    if (!outputsEnabled_ || !groupedBars(o) || bar < 0 || bar >= static_cast<int>(bars().size())) return items;
    const std::string &value = bars()[static_cast<std::size_t>(bar)].groupValue;
    // Bars count from 0 and table records from 1, so bar 0 is record 1. This relies on
    // CompResults.dbf holding its records in the sequence of bars().
    parts_.temporary.taCompResults.goTo(static_cast<std::uint32_t>(bar + 1));
    const std::string base = barCaption(o, bar);
    items.shown = true;
    items.byBand = "Report for '" + base + "' only, by comparison band";
    items.byName = "Report for '" + base + "' only, by name";
    GroupDescription = base;
    // Stays set after the menu closes: movementReportInputs reads it when one of the two group
    // reports is then chosen.
    GroupReportFilter = groupBarFilter(value);
    return items;
}

MovementReportInputs CompGrphNew1::movementReportInputs(const analysis::ComparisonOptions &o,
                                                        MovementReportChoice choice) const {
    MovementReportInputs in;
    // The choice settles band or name, and the view settles which band. GroupByBand in the points
    // view sets only GroupByResultBand, and the two by-name choices leave both flags false, so the
    // flags are never true together.
    const bool byBand = choice == MovementReportChoice::AllByBand || choice == MovementReportChoice::GroupByBand;
    in.GroupByPercentileBand = byBand && o.percentiles();
    in.GroupByResultBand = byBand && !o.percentiles();
    const bool group = choice == MovementReportChoice::GroupByBand || choice == MovementReportChoice::GroupByName;
    // The group choices depend on an earlier DBChart1MouseUp over a bar. An empty filter means
    // every row, so without that click a group report would cover all pupils.
    in.MovementReportFilter = group ? GroupReportFilter : std::string();
    const std::string start = o.yearText(o.startIndex()), end = o.yearText(o.endIndex());
    in.MovementReportTitle = "Progress analysis report from " + start + " to " + end;
    if (o.plotByGroup()) in.MovementReportTitle += " for '" + o.subjectText() + "'";
    in.MovementReportScope = FilterCaption;
    in.MovementReportStartText = start;
    in.MovementReportEndText = end;
    in.BasisNeed = o.query().request.basisNeed;
    // Three cases: bars by subject or aspect take the graph type as group caption, grouped bars
    // take the chosen grouping's caption, and a single bar of the whole selection leaves field and
    // caption empty, so the report gets no group column.
    if (!o.plotByGroup()) {
        in.ReportGroupField = fields::CompData::GROUP_VAL.name;
        in.MovementReportGroupCaption = o.subjectGraphType();
    } else if (!o.groupCaption().empty()) {
        in.ReportGroupField = fields::CompData::GROUP_VAL.name;
        in.MovementReportGroupCaption = o.groupCaption();
    }
    return in;
}

void CompGrphNew1::DisplayMovementReport(const analysis::ComparisonOptions &o, MovementReportChoice choice,
                                         const MovementReportPreview &preview) {
    const MovementReportInputs in = movementReportInputs(o, choice);
    // Must be a named object: it keeps CompData.dbf shared until the preview returns or throws,
    // and its destructor then takes the table back into exclusive use. The order follows the
    // flags, with GROUP_NAME for the reports by name.
    const CompDataSharedForReport shared(
        parts_.temporary.taCompData,
        in.GroupByPercentileBand ? "GRPPCTLNAM" : in.GroupByResultBand ? "GRPRESNAM" : "GROUP_NAME",
        in.MovementReportFilter);
    preview(in);
}

void exportCompDataWorkbook(const analysis::CompDataParts &parts, ui::UserInterface &ui, const std::string &fileName,
                            const std::vector<table::ReportTable> &more) {
    ui::FileChoice choice;
    choice.mode = ui::FileChoice::Mode::Save;
    choice.folder = parts.folders.SavedReportsFolder;
    choice.fileName = fileName;
    choice.filter = "Excel Files (*.xlsx)|*.xlsx|";
    choice.defaultExtension = "xlsx";
    // Replacing a workbook is asked below, once, whatever dialog the desktop offers.
    choice.confirmOverwrite = false;
    const std::optional<ui::FileAnswer> answer = ui.chooseFile(choice);
    // Cancelling the dialog, or an answer without a path, ends the export without a message.
    if (!answer || answer->path.empty()) return;
    std::filesystem::path path(answer->path);
    // Only these two spellings count as the extension; "report.v2" becomes "report.v2.xlsx". This
    // comes before the existence check so that the question below concerns the file that will
    // really be written.
    if (path.extension() != ".xlsx" && path.extension() != ".XLSX") path += ".xlsx";
    const std::string target = path.string();
    std::error_code ec;
    // With the error code, exists() reports a failed check as false instead of throwing. The
    // question is then skipped and a real problem with the path shows up when the file is written.
    if (std::filesystem::exists(path, ec) &&
        ui.ask(ui::MessageKind::Confirmation, target + " already exists.\rDo you want to replace it?",
                ui::Button::Yes | ui::Button::No, ui::Button::No) != ui::Button::Yes)
        return;
    const std::string name = path.filename().string(), folder = path.parent_path().string();
    bool ok = true;
    {
        ui::Progress &progress = ui.progress();
        // The inner block ends the progress display before the closing message appears, on success
        // and on failure alike.
        ui::ProgressScope shown(progress, {.caption = "Exporting to Excel",
                                           .status = "Exporting data to Excel tab sheet: Sheet1",
                                           .barVisible = true});
        try {
            // The pupils' names whole, not cut to the table's field.
            analysis::CompDataNames names({&parts.pupilData.taMinus0, parts.installation.VornModule});
            // The full name column is filled by the callback for each row in place of the stored
            // field. The callback holds `names` by reference, so that object has to outlive this
            // call.
            reports::writeTableWorkbook(parts.temporary.taCompData, target, "Sheet1",
                                        [&progress](std::uint32_t done, std::uint32_t total) {
                                            // Updates the bar on every 256th row and on the last
                                            // one: with 300 rows it moves to 85 at row 256 and to
                                            // 100 at row 300. The test on `total` prevents a
                                            // division by zero.
                                            if (total > 0 && (done % 256 == 0 || done == total))
                                                progress.SetProgressPosition(static_cast<int>(100.0 * done / total));
                                        },
                                        {{std::string(fields::CompData::FULLNAME.name), [&names](const dbf::Cursor &row) { return names.of(row); }}},
                                        more);
        } catch (const std::exception &) {
            ok = false;
        }
    }
    if (ok)
        ui.inform(ui::MessageKind::Information, "The export has completed successfully.  \r\rThe Excel file: \"" +
                                                     name + "\" should be found in the \"" + folder + "\" directory.");
    else
        ui.inform(ui::MessageKind::Error, "A problem has occurred during export. \r\rThe Excel file: \"" + name +
                                               "\" may not have been created correctly in the \"" + folder +
                                               "\" directory.  Please try again.");
}

// The pupils' rows, then the bars the graph draws and the counts beside it. Without grouping the
// one bar is the whole selection, named as the graph names it under the bar ("All pupils", the
// class chosen).
void CompGrphNew1::exportWorkbook(const analysis::ComparisonOptions &o) {
    // Works on a copy because the bar's value is renamed for the workbook only; the right-click
    // and double-click filters still need the real group value in cohort_.
    analysis::CohortResult named = cohort_;
    if (o.plotByGroup() && o.groupIndex() <= 0)
        for (analysis::CompResultsRow &bar : named.results.bars) bar.groupValue = chart_.axis(AxisSide::Bottom).title;
    exportCompDataWorkbook(parts_, ui_, kExportFileName, {named.barTable(), named.countTable()});
}

ChartPageRequest CompGrphNew1::comp1Page(const analysis::ComparisonOptions &o) const {
    ChartPageRequest page;
    page.kind = "Comp1";
    page.fileName = kExportFileName;
    const std::string subject = o.subjectText(), basis = o.query().request.basisNeed;
    const bool ignoring = basis == "Ignore";
    auto add = [&page](std::string name, std::string text, bool enabled = true) {
        page.labels.push_back({std::move(name), std::move(text), enabled});
    };
    add("lblComp1Title",
        std::string("Comparison of progress vs expectations") + (o.plotByGroup() ? " for '" + subject + "'" : ""));
    add("lblComp1Years", o.yearText(o.startIndex()) + " to " + o.yearText(o.endIndex()));
    add("lblComp1BasisNeed", ignoring ? "Comparison against expectations ignores category of need"
                                      : "Basis need for comparison against expectations: " + basis);
    add("lblComp1Scope", FilterCaption);
    // These items are listed in both views and merely disabled in the points view, where the
    // percentile thresholds do not apply.
    for (const char *name : {"shpThreshold", "lblHighThreshold", "lblLowThreshold"}) add(name, "", o.percentiles());
    add("lblHighThresholdVal", o.highThresholdText(), o.percentiles());
    add("lblLowThresholdVal", o.lowThresholdText(), o.percentiles());
    const auto captions = summaryLabels(o);
    add("lblTotal", "Total number of pupils selected");
    add("lblMissingData", captions[0]);
    add("lblOutOfRange", captions[1]);
    add("lblComparison", captions[2]);
    // The counts of the analysis the chart draws.
    add("lblTotalCount", drawn_ ? countText(analysis::CohortCount::Selected) : queryRecCountText());
    add("lblMissingCount", countText(analysis::CohortCount::MissingData));
    add("lblResultOutOfRangeCount", countText(analysis::CohortCount::OutOfRange));
    add("lblComparisonCount", countText(analysis::CohortCount::Comparable));
    const std::string total = totalResultText(o);
    add("imgBracketComp1", "", !o.plotByGroup());
    add("lblTotalResultCountComp1", total, !o.plotByGroup());
    add("lblComp1Note", core::AnalysisNoteText(parts_.analysis,
                                               o.percentiles() ? core::AnalysisNote::PercentileDifferences
                                                            : core::AnalysisNote::LevelDifferences,
                                               !ignoring));
    // The page gets its own copy of the chart, so the new titles leave the one on screen as it is.
    page.chart = chart_;
    page.chart.title = {o.percentiles() ? "Change in TARLO percentile ranking"
                                     : "Difference between actual and expected TARLO point scores",
                        o.plotByGroup() ? subject : "\u00a0", "\u00a0", "\u00a0"};
    page.chart.subtitle.clear();
    return page;
}

SpreadParams CompGrphNew1::spreadParams(const analysis::ComparisonOptions &o, int bar) const {
    SpreadParams p;
    // at() throws for an index outside the bars, including a negative one, which becomes a huge
    // unsigned number. BarSeriesDblClick checks the index beforehand; other callers must pass a
    // valid bar.
    const analysis::CompResultsRow &b = bars().at(static_cast<std::size_t>(bar));
    p.SpreadMode = o.percentiles() ? "Percentiles" : "Results";
    p.SpreadSubjectName =
        o.plotByGroup() ? o.subjectText() : barSubjectName(parts_.lookups, o.subjectGraphType(), b.groupKey, b.groupValue);
    p.SpreadReportTitle = "Comparison of progress vs expectations for '" + p.SpreadSubjectName + "'";
    const std::string start = o.yearText(o.startIndex()), end = o.yearText(o.endIndex());
    p.SpreadReportYears = start + " to " + end;
    p.SpreadGroupCount = b.groupCount;
    // Bars by subject or aspect do not count as grouped here, as their value is already given as
    // the subject name above.
    const bool grouped = o.plotByGroup() && o.groupingEnabled() && o.groupIndex() > 0;
    std::string description = "No grouping specified";
    if (grouped) {
        const std::string group = o.groupCaption();
        // A group without a value is shown as "Null". For authorities and schools the name follows
        // the number: value "330" with no match reads "Local Authority: 330, Unknown authority".
        description = group + ": " + (b.groupValue.empty() ? std::string("Null") : b.groupValue);
        // The choice depends on the exact caption text, so rewording either caption in the options
        // would silently drop the name from the description.
        if (group == "Local Authority")
            description += ", " + groupLookupName(parts_.lookupTables.taAuths, "LEA_NUM", b.groupValue, fields::Auths::LEA.name,
                                                  "Unknown authority");
        else if (group == "School")
            description += ", " + groupLookupName(parts_.lookupTables.taSchools, "SCHOOL_NUM", b.groupValue, fields::Schools::NAME.name,
                                                  "Unknown school");
    }
    const std::string basis = o.query().request.basisNeed;
    const std::string years = p.SpreadSubjectName + ", " + start + " to " + end + ", " + "Basis need: " + basis;
    // With grouping, the bar's group becomes the heading and the selection's caption moves into
    // the description; without it, the selection's caption is the heading.
    if (grouped) {
        p.SpreadPopupHeading = description;
        p.SpreadPopupDescription = FilterCaption + ", " + years;
        p.SpreadReportScope = description + ", " + FilterCaption;
    } else {
        p.SpreadPopupHeading = FilterCaption;
        p.SpreadPopupDescription = years;
        p.SpreadReportScope = FilterCaption;
    }
    p.CallerBasisNeed = basis;
    p.PupilFilter = ComparisonPupilFilter;
    p.endsAtTarget = o.query().request.points.end.offset > 0;
    p.title = {"Comparison of progress vs expectations, " + start + " to " + end,
               "Subject: " + p.SpreadSubjectName,
               "Basis need for comparison against expectations: " + basis,
               FilterCaption,
               "",
               description,
               "Number of pupils: " + std::to_string(b.groupCount)};
    return p;
}

bool CompGrphNew1::BarSeriesDblClick(const analysis::ComparisonOptions &o, int bar,
                                     const std::function<bool(const SpreadParams &)> &show) {
    if (!outputsEnabled_ || bar < 0 || bar >= static_cast<int>(bars().size()) || !show) return false;
    parts_.temporary.taCompResults.goTo(static_cast<std::uint32_t>(bar + 1));
    core::TableComponent &data = parts_.temporary.taCompData;
    const std::string value = bars()[static_cast<std::size_t>(bar)].groupValue;
    bool changed = false;
    {
        // Declared before the spread's tables and therefore destroyed after them: the tables close
        // first, then the filter goes, also when `show` throws. Exceptions are swallowed because
        // one leaving a destructor would end the program.
        struct Unfilter {
            core::TableComponent &data;
            ~Unfilter() {
                try {
                    data.clearFilter();
                } catch (...) {
                }
            }
        } unfilter{data};
        data.setFilter(std::string(fields::CompData::GROUP_VAL.name) + "=" +
                       dbf::expr::quoteLiteral(core::padRight(value, kGroupValueWidth)));
        data.first();
        // Kept as a local so that the tables stay open for as long as `show` runs.
        SpreadTables tables(spreadParts(parts_));
        changed = show(spreadParams(o, bar));
    }
    // Called after the block, when the group filter is cleared and the spread's tables are closed,
    // so the pupil filter is applied again to a table without leftovers.
    return drillDownClosed(o, changed);
}

}  // namespace tarlo::graphs
