/*
 * Builds the report of pupil records that share a UPN: its table, title and introduction. The
 * constructor walks the data set once and compares each record with the one before, so equal UPNs
 * must be neighbours, which is why UPN order is asked for first. Title and introduction take the
 * source's wording from the same function and so agree. Without a data set the report is still
 * built, with an empty table.
 */
#include "validation/TfmDuplicateUPNReport.h"

#include <QColor>

#include <utility>

#include "core/base/Format.h"
#include "core/base/UnicodeCase.h"
#include "core/dbf/expr/Expression.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::validation {

namespace {

// Text is compared through this, so "Smith" and "SMITH" count as the same name.
std::string folded(const std::string &s) { return core::caseFoldedText(s); }

}  // namespace

std::string duplicateUpnSourceWording(std::string_view mode, std::string_view sourceKind,
                                      std::string_view pivatsVariant) {
    if (mode == "ImportBSquared") return "your B Squared XML export file";
    if (mode == "ImportPivats") return "your " + std::string(pivatsVariant) + " CSV export file";
    if (mode == "ImportCTF") return "your CTF export file";
    if (mode == "ImportBareOnline") return "your BAREonline CTF export file";
    // A source kind not listed here leaves the block and ends at the last return, "TARLO".
    if (mode == "PreInterimData") {
        if (sourceKind == "SimsData") return "your SIMS system";
        if (sourceKind == "CSVData" || sourceKind == "CSVDataLaModule") return "your CSV file";
        if (sourceKind == "XmlData") return "your school MIS";
    }
    if (mode == "LeaImport") return "the school TARLO data return";
    return "TARLO";
}

std::string duplicateUpnComponent(std::string_view mode, std::string_view sourceKind) {
    if (mode == "ImportBSquared") return "taInterimBSquared";
    if (mode == "ImportPivats") return "taInterimPivats";
    if (mode == "ImportCTF") return "taInterimCTF";
    if (mode == "ImportBareOnline") return "taInterimBareOnline";
    if (mode == "PreInterimData") {
        if (sourceKind == "CSVData") return "taInterimCSV";
        if (sourceKind == "CSVDataLaModule") return "taInterimCSVLaModule";
        // Other sources of this mode have no staging table. The empty name tells the caller that
        // the records must come from a data set.
        return {};
    }
    // All remaining modes, "LeaImport" among them, share this name; the caller decides which
    // module's table it means.
    return "taMinus0";
}

std::string duplicateUpnIntroduction(const DuplicateUpnReportRequest &r) {
    const DuplicateUpnRequest &l = r.list;
    const std::string source = duplicateUpnSourceWording(l.mode, l.sourceKind, r.pivatsVariant);
    std::string first =
        l.kind == kMismatchedUpn
            ? "The same UPN appears to have been assigned to more than one pupil record in " + source + "."
            : "Multiple records with the same Unique Pupil Number have been found in " + source + ".";
    // The order of the tests matters. PIVATS and B Squared are taken out first, then every mode
    // but "PreInterimData" gets the general sentence, so the source kinds are looked at for that
    // mode alone. The last branch takes the CSV sources and any unknown kind.
    std::string second;
    if (l.mode == "ImportPivats")
        second = "Please verify the integrity of your " + r.pivatsVariant + " CSV data before attempting to " +
                 l.direction + " again.";
    else if (l.mode == "ImportBSquared")
        second =
            "Please verify the integrity of your B Squared XML data before attempting to " + l.direction + " again.";
    else if (l.mode != "PreInterimData")
        second = "Errors of this type should not occur in normal operation of TARLO.";
    else if (l.sourceKind == "SimsData")
        second = "Please verify the integrity of your SIMS data before running the copy or refresh routine again.";
    else if (l.sourceKind == "XmlData")
        second = "Please verify the integrity of the data in your school MIS and recreate your Common Transfer File "
                 "before running the copy or refresh routine again.";
    else
        second = "Please verify the integrity of the data in your CSV file before attempting to refresh pupil data in "
                 "TARLO.";
    // A help line, when there is one, replaces both other contacts; otherwise these are printed
    // one under the other.
    const std::string support =
        !r.supportHelpLine.empty() ? r.supportHelpLine : r.supportHelpTech + "\r" + r.supportHelpOper;
    return first + "\r\r" + second + "\r\r" + support;
}

namespace {

struct Person {
    std::string upn, surname, forename, sex, dob;
};

// The UPN field has the same name in every data set; the other names depend on the set and come
// from `names`.
Person readPerson(const ValidationDataSet &ds, const ValidationFieldNames &names) {
    return {ds.text("UPN"), ds.text(names.surname), ds.text(names.forename), ds.text(names.gender), ds.text(names.dob)};
}

// The record's row; the values that differ from the other record's in red.
std::vector<table::Cell> cellsOf(const Person &p, const Person &other) {
    // Only the first ten characters are printed: "01/09/2010 00:00:00" becomes "01/09/2010".
    // Shorter text is kept whole, and text that is no date is shown as it stands.
    const std::string dob = p.dob.substr(0, 10);
    const dbf::Date day = core::parseUkDate(dob);
    const table::Cell values[] = {table::Cell::text(p.upn), table::Cell::text(p.surname),
                                    table::Cell::text(p.forename), table::Cell::text(p.sex),
                                    day.isBlank() ? table::Cell::text(dob) : table::Cell::date(day)};
    // The date of birth is compared as the full text, so a difference after the tenth character
    // also counts.
    const bool differs[] = {folded(p.upn) != folded(other.upn), folded(p.surname) != folded(other.surname),
                            folded(p.forename) != folded(other.forename), folded(p.sex) != folded(other.sex),
                            p.dob != other.dob};
    std::vector<table::Cell> cells;
    // Values, flags and the table's columns are matched by position, so a new column has to be
    // added to all of them and to the count.
    for (int i = 0; i < 5; ++i) cells.push_back(differs[i] ? values[i].coloured(table::kRed) : values[i]);
    return cells;
}

}  // namespace

std::shared_ptr<table::ReportTable> duplicateUpnTable(ValidationDataSet &ds, std::string_view kind) {
    auto t = std::make_shared<table::ReportTable>();
    // Shares of the page's width (A4 portrait); the last hundredth of each is the gap to the next.
    const double w = reports::PageSetup{}.bodyWidthUnits() / 100;
    // The shares add up to 100: 20 + 27 + 27 + 8 + 18.
    t->columns = {table::Column::text("UPN", 20 * w), table::Column::text("Surname", 27 * w),
                  table::Column::text("Forename", 27 * w), table::Column::text("Sex", 8 * w),
                  table::Column::date("DOB", 18 * w)};
    const ValidationFieldNames names = validationFieldNamesFor(ds.name());
    const bool ordered = ds.useUpnOrder();
    const bool mismatches = kind == kMismatchedUpn;
    // The placeholder keeps the first record from matching anything, as "$" is not expected as a
    // UPN.
    Person previous{"$", "", "", "", ""};
    bool groupShown = false;  // mismatches: the group's first pair has printed
    bool inGroup = false;     // duplicates: the group's first record has printed
    for (bool more = ds.first(); more;) {
        const Person row = readPerson(ds, names);
        // The set moves on as soon as the row is read, so the `continue` statements below cannot
        // stall the loop.
        more = ds.next();
        // Stores this row for the next pass and takes out the one before it.
        const Person earlier = std::exchange(previous, row);
        // Records without a UPN are never grouped, even when several follow each other.
        const bool sameUpn = !row.upn.empty() && folded(row.upn) == folded(earlier.upn);
        if (!sameUpn) {
            groupShown = false;
            inGroup = false;
            continue;
        }
        if (mismatches) {
            // Only neighbours are compared. For one UPN held by Ann, Ann and Bea, the first pair
            // is passed over and the second prints two rows, Ann and Bea. Later pairs of the same
            // UPN are then skipped, so a group gives at most two rows.
            const bool differ = folded(row.surname) != folded(earlier.surname) ||
                                folded(row.forename) != folded(earlier.forename) ||
                                folded(row.sex) != folded(earlier.sex) || row.dob != earlier.dob;
            if (!differ || groupShown) continue;
            groupShown = true;
            t->addRow(cellsOf(earlier, row));
            t->addRow(cellsOf(row, earlier));
            continue;
        }
        // The first match prints the earlier record as well, later ones only their own: three
        // records with one UPN give three rows. Each is compared with itself, so nothing turns
        // red.
        if (!inGroup) t->addRow(cellsOf(earlier, earlier));
        inGroup = true;
        t->addRow(cellsOf(row, row));
    }
    // The order is put back only if `useUpnOrder` reported true.
    if (ordered) ds.restoreOrder();
    return t;
}

TfmDuplicateUPNReport::TfmDuplicateUPNReport(DuplicateUpnReportRequest request) : request_(std::move(request)) {
    const DuplicateUpnRequest &l = request_.list;
    // From here on the list is read through `request_`, because the parameter has been moved from.
    auto table = l.dataSet ? duplicateUpnTable(*l.dataSet, l.kind) : std::make_shared<table::ReportTable>();
    const std::string title = l.title + " - duplicate UPNs found in " +
                              duplicateUpnSourceWording(l.mode, l.sourceKind, request_.pivatsVariant);
    // The title has to be set before the table is moved into the report below.
    table->title = title;
    reports::TableReportOptions o;
    o.heading = {.systemTitle = request_.fullSystemTitle,
                 .title = title,
                 .scope = "Errors found for validation of all pupil records",
                 .continuationScope = "Errors found for validation of all pupil records (continued)",
                 .intro = duplicateUpnIntroduction(request_)};
    o.footer = request_.footer;
    o.clock = request_.clock;
    // A hundredth of the width between columns.
    o.metrics.cellGap = reports::PageSetup{}.bodyWidthUnits() / 100;
    form_ = std::make_unique<reports::TableReport>(std::move(table), std::move(o));
}

}  // namespace tarlo::validation
