/*
 * Builds the printed report for one category of validation error. The category key steers it all:
 * fails() picks the records, categoryColumns() adds the columns that show the faulty values, and
 * titlePhrase(), advice() and errorReportExplanation() supply the wording, while the mode and
 * source kind name where the data came from. TfmErrorReport's constructor first walks the data set
 * into a table, then wraps that table with heading and footer in a TableReport. A new key has to
 * be added to each of these functions, since their fallbacks differ.
 */
#include "validation/TfmErrorReport.h"

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/Format.h"
#include "validation/ValidationChecks.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::validation {

namespace {

// The former UPN field is spelt differently from one data set to another, so the name is looked up
// before both the check and the column that shows the value.
std::string formerUpnField(const ValidationDataSet &ds) { return ds.hasField("FORMERUPN") ? "FORMERUPN" : "FORMER_UPN"; }

// Whether the record fails its category's rule.
bool fails(const ValidationDataSet &ds, const ErrorReportRequest &r) {
    const std::string &key = r.category.categoryKey;
    const ValidationFieldNames names = validationFieldNamesFor(ds.name());
    // Stands in when the request carries no lookup lists, so the checks below can take a reference
    // without testing for null. Being static, it is built once and outlives each call.
    static const core::LookupLists kNoLists;
    const core::LookupLists &lists = r.lists ? *r.lists : kNoLists;
    if (key == "school_num") {
        const std::string number = ds.text("SCHOOL_NUM");
        // An LA installation accepts a seven-character number that isSchool confirms. Without an
        // isSchool function no number can be confirmed, so every record fails. Other installations
        // simply compare with their own school number in the next line.
        if (r.laModule) return number.size() != 7 || !r.isSchool || !r.isSchool(number);
        return number != r.schoolNumber;
    }
    // In the Vorn module the SURNAME field carries the pupil ID, which must have exactly 12
    // characters; elsewhere any non-empty surname passes.
    if (key == "surname") return r.vornModule ? ds.text("SURNAME").size() != 12 : ds.text("SURNAME").empty();
    if (key == "forename") return ds.text(names.forename).empty();
    if (key == "upn") return ds.text("UPN").size() != 13;
    if (key == "fupn") {
        // A former UPN is optional: length 0 passes and so does 13, while 12 or 14 fails. The UPN
        // itself, checked above, may not be empty.
        const std::size_t n = ds.text(formerUpnField(ds)).size();
        return n != 0 && n != 13;
    }
    if (key == "sex") {
        const std::string sex = ds.text(names.gender);
        // The comparison is exact, so "m", "Male" and an empty value all fail.
        return sex != "M" && sex != "F";
    }
    if (key == "dob") return ds.text(names.dob).empty();
    if (key == "assessed") return ds.text("ASSESSED").empty();
    if (key == "simsncyear") return !IsValidMisNcYear(ds, lists);
    if (key == "nc_year") return !IsValidYearGroup(ds);
    if (key == "learndiff") return !IsValidLearningDifficulty(ds, lists);
    // Without the aspect vocabulary the needs cannot be checked, and the record counts as failing;
    // a caller that leaves out aspects gets every record listed.
    if (key == "otherneeds") return !r.aspects || !AreValidOtherNeeds(ds, *r.aspects, r.category.mode);
    if (key == "plascneeds") return !AreValidCensusNeeds(ds, lists);
    if (key == "senstatus") return !IsValidSenStatus(ds, lists);
    if (key == "firstlang") return !IsValidFirstLanguage(ds, lists, r.category.mode);
    if (key == "ethnicity") return !IsValidEthnicity(ds, lists, r.category.mode);
    // An unknown key fails no record, so its report comes out with an empty table.
    return false;
}

struct CategoryColumn {
    std::string heading, field;
};

// Gives the columns added after the name for the values at fault. The keys school_num, simsncyear,
// surname and forename get none, because the fixed columns of errorReportTable() already show
// those values. Field names that vary by data set come from validationFieldNamesFor().
std::vector<CategoryColumn> categoryColumns(const std::string &key, const ValidationDataSet &ds) {
    const ValidationFieldNames n = validationFieldNamesFor(ds.name());
    if (key == "upn") return {{"UPN", "UPN"}};
    if (key == "fupn") return {{"Former UPN", formerUpnField(ds)}};
    if (key == "sex") return {{"Sex", n.gender}};
    if (key == "dob") return {{"Date of Birth", n.dob}};
    if (key == "assessed") return {{"Assessed", "ASSESSED"}};
    if (key == "nc_year") return {{"Year\ngroup", "YEAR_GRP"}};
    if (key == "learndiff") return {{"Learning\ndifficulty", "LEARN_DIFF"}};
    if (key == "otherneeds") return {{"Other\nneed 1", "OTHERNEED1"}, {"Other\nneed 2", "OTHERNEED2"}};
    if (key == "plascneeds")
        return {{"PLASC\nNeed 1", "PLASCNEED1"}, {"PLASC\nNeed 2", "PLASCNEED2"}, {"PLASC\nNeed 3", "PLASCNEED3"}};
    if (key == "senstatus") return {{"SEN Status", n.senStatus}};
    if (key == "firstlang") return {{"First Language", n.firstLanguage}};
    if (key == "ethnicity") return {{"Ethnicity", n.ethnicity}};
    return {};
}

// The phrase ends in "found in " with a trailing space, as the caller appends the wording of
// errorReportSource() directly. The last return serves ethnicity and also any unknown key, so a
// new key needs its own line above it.
std::string titlePhrase(const std::string &key, bool vorn) {
    if (key == "school_num") return "incorrect DfE numbers found in ";
    if (key == "simsncyear" || key == "nc_year") return "invalid NC Year data found in ";
    if (key == "surname") return vorn ? "invalid Vorn module Pupil IDs found in " : "invalid surnames found in ";
    if (key == "forename") return "invalid forenames found in ";
    if (key == "upn") return "invalid UPNs found in ";
    if (key == "fupn") return "invalid former UPNs found in ";
    if (key == "sex") return "invalid sex data found in ";
    if (key == "dob") return "invalid dates of birth found in ";
    if (key == "assessed") return "invalid assessment dates found in ";
    if (key == "learndiff") return "invalid degrees of learning difficulty found in ";
    if (key == "otherneeds") return "invalid other categories of need found in ";
    if (key == "plascneeds") return "invalid School Census areas of need found in ";
    if (key == "senstatus") return "invalid SEN status data found in ";
    if (key == "firstlang") return "invalid first language data found in ";
    return "invalid ethnicity data found in ";
}

// The mode is tested before the key: for the PIVATS, B Squared, PreInterimData and LA CSV imports
// the advice is to check the source data, whatever the category. The key decides only for the
// remaining modes.
std::string advice(const ErrorReportRequest &r) {
    const CategoryErrorReport &c = r.category;
    const std::string &verb = c.direction;
    // The PIVATS and B Squared sentences insert the direction without testing it, so these modes
    // need a non-empty verb to read properly.
    if (c.mode == "ImportPivats")
        return "Please verify the integrity of your PIVATS CSV data before attempting to " + verb + " again.";
    if (c.mode == "ImportBSquared")
        return "Please verify the integrity of your B Squared XML data before attempting to " + verb + " again.";
    if (c.mode == "PreInterimData") {
        if (c.sourceKind == "SimsData")
            return "Please verify the integrity of your SIMS data before running the copy or refresh routine again.";
        if (c.sourceKind == "XmlData")
            return "Please verify the integrity of the data in your school MIS and recreate your Common Transfer File "
                   "before running the copy or refresh routine again.";
        return "Please verify the integrity of the data in your CSV file before running the copy or refresh routine "
               "again.";
    }
    if (c.mode == "ImportCSVLaModule")
        return "Please verify the integrity of the data in your CSV file before running the copy or refresh routine "
               "again.";
    const std::string &key = c.categoryKey;
    // With the direction "export" and the key "upn" this reads "You will not be able to export
    // your data until all pupils selected for TARLO assessment have valid unique pupil numbers."
    // Without a direction the sentence would have a hole, so such a request falls through to the
    // general one at the end.
    if ((key == "upn" || key == "fupn") && !verb.empty())
        return "You will not be able to " + verb + " your data until all pupils " + "selected for " + "TARLO" +
               (key == "upn" ? " assessment have valid unique pupil numbers."
                             : " assessment have valid former unique pupil numbers.");
    // Where the pupil data comes from SIMS or a CTF, the user is not sent to the data entry screen
    // to correct year data.
    if (key == "nc_year")
        return r.misSims || r.misCtf ? "Errors of this type should not occur in normal operation of TARLO."
                                     : "Please review year data for these pupils via the 'Basic pupil data' tab of "
                                       "the main TARLO data entry screen.";
    if (key == "learndiff")
        return "A non-blank TARLO degree of learning difficulty that does not match one of the codes listed above should "
               "not occur in normal operation of TARLO.";
    if (key == "otherneeds")
        return "If you need to correct other category of need data, please do this via the main data entry screen.  "
               "Other categories of need that do not match one of the codes above should not occur in normal "
               "operation of TARLO.";
    return "Errors of this type should not occur in normal operation of TARLO.";
}

}  // namespace

std::string errorReportSource(std::string_view mode, std::string_view kind) {
    // Anything other than SimsData or XmlData is worded as a CSV file, which covers both CSVData
    // and CSVDataLaModule.
    const auto byKind = [&] {
        if (kind == "SimsData") return "your SIMS system";
        if (kind == "XmlData") return "your school MIS";
        return "your CSV file";
    };
    if (mode == "PreInterimData" || mode == "InterimData") return byKind();
    if (mode == "ImportCSVLaModule") return "your CSV file";
    if (mode == "ImportPivats") return "your PIVATS CSV export file";
    if (mode == "ImportBSquared") return "your B Squared XML export file";
    if (mode == "ImportCTF") return "your CTF export file";
    if (mode == "ImportBareOnline") return "your BAREonline CTF export file";
    if (mode == "LeaImport") return "the school TARLO data return";
    if (mode == "ImportVorn") return "the LA TARLO data return";
    return "TARLO";
}

// The source kind matters only for PreInterimData, where the two CSV kinds have separate tables.
// InterimData always gives taInterim, whatever the kind. An empty result means there is no
// component to open, so callers must test for it; an unknown mode gives taMinus0, not an empty
// name.
std::string errorReportComponent(std::string_view mode, std::string_view kind) {
    if (mode == "PreInterimData") {
        if (kind == "CSVData") return "taInterimCSV";
        if (kind == "CSVDataLaModule") return "taInterimCSVLaModule";
        return {};
    }
    if (mode == "InterimData" || mode == "ImportCSVLaModule") return "taInterim";
    if (mode == "ImportPivats") return "taInterimPivats";
    if (mode == "ImportBSquared") return "taInterimBSquared";
    if (mode == "ImportCTF") return "taInterimCTF";
    if (mode == "ImportBareOnline") return "taInterimBareOnline";
    return "taMinus0";
}

// Each branch completes the same opening, for instance "The following pupil records in your CSV
// file" + " have no surname." The final else is the ethnicity text and also catches unknown keys,
// as in titlePhrase(). Lines are separated by carriage returns alone, and a doubled one makes the
// empty line between paragraphs.
std::string errorReportExplanation(const ErrorReportRequest &r) {
    const std::string &key = r.category.categoryKey;
    const std::string s = "The following pupil records in " + errorReportSource(r.category.mode, r.category.sourceKind);
    std::string e;
    if (key == "school_num")
        e = s + " have " + "DfE" + " numbers that do not match the " + "DfE" +
            (r.vornModule ? std::string(" number of any school in any of the Local Authorities with which this ") +
                                "Vorn Module of " + "TARLO" + " is linked."
             : r.laModule ? std::string(" number of any school in the Local Authority or Group to which this ") +
                                "system is registered."
                          : std::string(" number of the school to which this system is registered."));
    else if (key == "simsncyear")
        e = s + " have " + "either a missing or invalid NC year group value. " + "TARLO" + " requires " +
            "pupils to have actual NC year group values in order to be able to track " + "progress over time.";
    else if (key == "nc_year")
        e = s + " have " + "inconsistent or invalid year data.";
    else if (key == "surname")
        e = r.vornModule ? s + " do not have " + "a valid Vorn Module Pupil ID.  A valid Vorn Module Pupil ID " +
                               "requires 12 characters, and is assigned to the anonymised pupil record " +
                               "automatically during export of data by a Local Authority."
                         : s + " have no surname.";
    else if (key == "forename")
        e = s + " have no forename.";
    else if (key == "upn")
        e = s + " have missing or invalid unique pupil numbers.  " + "A valid unique pupil number requires 13 characters.";
    else if (key == "fupn")
        e = s + " have missing or invalid former unique pupil numbers.  " +
            "A valid former unique pupil number requires 13 characters.";
    else if (key == "sex")
        e = s + " have missing or invalid sex data.";
    else if (key == "dob")
        e = s + " have no date of birth.";
    else if (key == "assessed")
        e = s + " have no " + "assessment date.";
    else if (key == "learndiff")
        e = s + " have an invalid " + "TARLO" + " degree of learning difficulty.  To be valid, a " + "TARLO" +
            " degree of learning difficulty must either be blank, or it must be one of " +
            "the following values: PMLD, SLD, MLD or 'None'.";
    else if (key == "otherneeds")
        e = s + " have either " + "missing or invalid " + "TARLO" + " other categories of need.  Every pupil " +
            "must have a valid " + "TARLO" + " first and second other category of need, which " +
            "must be one of the following values: ASD, HI, MSI, PD, SEMH, SLCN, " + "SPLD, VI or 'None'.  The " +
            "TARLO" + " first and second other category " + "of need cannot be the same, except where both are 'None'.";
    else if (key == "plascneeds")
        e = s + " have " + "the same School Census category of need appearing with different need rankings.";
    else if (key == "senstatus")
        // Every code the validation accepts is named, not only the four of the older census.
        e = s + " have an SEN " + "status code that does not match any of the SEN status codes required for " +
            "School Census, namely N, A, P, K, S or E.";
    else if (key == "firstlang")
        e = s + " have a " + "first language code that does not match any of the first language codes " +
            "required for School Census, namely a language code from either the main or " +
            "extended language code sets defined for the Common Basic Data Set, or one " +
            "of the codes ENG, ENB, OTH, OTB, REF or NOT.";
    else
        e = s + " have an " + "ethnicity code that does not match any of the four-character ethnicity " +
            "codes required for School Census, e.g. AAFR, BCRB, CHNE, MWBC, OIRQ, WBRI, etc.";
    // The single help line wins if it is set; otherwise the technical and operational texts follow
    // each other on separate lines, with the line break present even if one of them is empty.
    const std::string support =
        !r.supportHelpLine.empty() ? r.supportHelpLine : r.supportHelpTech + "\r" + r.supportHelpOper;
    return e + "\r\r" + advice(r) + "\r\r" + support;
}

// Walks the data set from first to last in its current order and adds a row for each failing
// record. The walk moves the data set's position and does not put it back. Cells must be pushed in
// the same order as the columns above.
std::shared_ptr<table::ReportTable> errorReportTable(ValidationDataSet &ds, const ErrorReportRequest &r) {
    auto t = std::make_shared<table::ReportTable>();
    const std::string &key = r.category.categoryKey;
    const ValidationFieldNames names = validationFieldNamesFor(ds.name());
    // Surname and forename get separate columns when one of them is the fault, since a missing
    // surname would otherwise show only as ", Ann". The B Squared and PIVATS imports are laid out
    // this way for each category.
    const bool twoNames = key == "surname" || key == "forename" || r.category.mode == "ImportBSquared" ||
                          r.category.mode == "ImportPivats";
    t->columns = {table::Column::text("DfE Number", 60), table::Column::text("NC Year", 45),
                  table::Column::text("Class", 55), table::Column::text("Admission Number", 65)};
    if (twoNames) {
        t->columns.push_back(table::Column::text(r.vornModule ? "Pupil ID" : "Surname", 110, true));
        t->columns.push_back(table::Column::text("Forename", 100, true));
    } else {
        t->columns.push_back(table::Column::text("Name", 190, true));
    }
    const std::vector<CategoryColumn> extra = categoryColumns(key, ds);
    // The fixed columns add up to 225 and the names to 210 or 190, so the widest case, plascneeds
    // with two name columns, comes to 225 + 210 + 3 * 75 = 660.
    for (const CategoryColumn &c : extra) t->columns.push_back(table::Column::text(c.heading, 75));

    // Decides whether the record's own SCHOOL_NUM is shown: for a current year table, and for CSV
    // data in an LA installation. Otherwise an LA installation shows a blank, having no single
    // number that fits the record, and a school shows its own number on each row.
    const bool ownNumber = r.currentYearTable || (r.laModule && (r.category.sourceKind == "CSVDataLaModule" ||
                                                                 r.category.mode == "ImportCSVLaModule"));
    for (bool more = ds.first(); more; more = ds.next()) {
        if (!fails(ds, r)) continue;
        std::vector<table::Cell> cells;
        const std::string number = ownNumber ? ds.text("SCHOOL_NUM") : r.laModule ? std::string() : r.schoolNumber;
        cells.push_back(table::Cell::text(number));
        // An empty field name means this data set has no such field. An empty cell is still added,
        // so that the later cells stay under their headings.
        cells.push_back(table::Cell::text(names.ncYear.empty() ? "" : ds.text(names.ncYear)));
        cells.push_back(table::Cell::text(names.className.empty() ? "" : ds.text(names.className)));
        cells.push_back(table::Cell::text(names.admissionNumber.empty() ? "" : ds.text(names.admissionNumber)));
        const std::string surname = ds.text(names.surname), forename = ds.text(names.forename);
        if (twoNames) {
            cells.push_back(table::Cell::text(surname));
            cells.push_back(table::Cell::text(forename));
        } else {
            // A Vorn record has only the pupil ID to show, so no comma and forename are added;
            // elsewhere the cell reads "Surname, Forename".
            cells.push_back(table::Cell::text(r.vornModule ? surname : surname + ", " + forename));
        }
        for (const CategoryColumn &c : extra) cells.push_back(table::Cell::text(ds.text(c.field)));
        t->addRow(std::move(cells));
    }
    t->finish();
    return t;
}

// The rows are collected here, once. Neither the request nor the data set is kept, so both may go
// away after construction, and later changes to the data do not reach the report.
TfmErrorReport::TfmErrorReport(const ErrorReportRequest &r, ValidationDataSet &dataSet) {
    auto table = errorReportTable(dataSet, r);
    // For the key "dob" and the mode ImportPivats the heading is the category title followed by "
    // - invalid dates of birth found in your PIVATS CSV export file".
    const std::string title = r.category.title + " - " + titlePhrase(r.category.categoryKey, r.vornModule) +
                              errorReportSource(r.category.mode, r.category.sourceKind);
    // Has to be set before the table is moved into the TableReport below, as the local pointer is
    // empty after that. The same text becomes the report's own title at the end.
    table->title = r.category.title + " - " + r.category.detail;
    reports::TableReportOptions o;
    o.heading = {.systemTitle = r.fullSystemTitle,
                 .title = title,
                 .scope = "Errors found " + r.reportFilterText,
                 .continuationScope = "Errors found " + r.reportFilterText + " (continued)",
                 .intro = errorReportExplanation(r)};
    o.footer = r.footer;
    o.clock = r.clock;
    // Asks for the report even if no record fails, so the explanation and advice still come out.
    o.printIfEmpty = true;
    form_ = std::make_unique<reports::TableReport>(std::move(table), std::move(o));
    form_->report().title = r.category.title + " - " + r.category.detail;
}

}  // namespace tarlo::validation
