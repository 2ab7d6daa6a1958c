#pragma once
// What the XML assessment sources (B Squared, BAREonline, CTF) share: the file read into record
// sets through the source's mapping file, any failure given the source's own parse text; numbers
// and dates of the files read strictly; and the staged rows kept in memory until the whole file
// has been read, then written to a new staging table in one go (nothing half-staged when the
// file is refused part-way).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/Value.h"
#include "import/common/Importer.h"
#include "import/common/XmlRecordSets.h"

namespace tarlo::core {
class TableComponent;
struct LookupLists;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class Progress;
}

namespace tarlo::imports::assessment {

// What an XML source's importer uses of the program: its staging table, the lookup lists (its
// linked aspects, the levels, its cross-references) and the years.
struct XmlImportParts {
    core::TableComponent &staging;
    const core::LookupLists &lookups;
    const core::YearGlobals &years;
};

// Reads run.path through the mapping file; any failure (the file guard's, the XML reader's, a
// missing mapping file) is thrown as ImportError(parseFault(its text)).
XmlRecordSets readAssessmentXml(ImportRunState &run, const std::string &mappingPath,
                                const std::function<std::string(const std::string &)> &parseFault,
                                const XmlDocumentRules &rules = {});

// Field `name` of record `r` of the mapping's set `set`, trimmed; empty when the set has no such field.
std::string trimmedField(const RecordMapping &mapping, int set, const XmlRecord &r, const char *name);
// A date as the files write it, "YYYY-MM-DD"; blank for anything else.
dbf::Date isoFileDate(const std::string &text);
// A decimal number as the files write it ("4.2", " 75 "); nothing when blank or not a number.
std::optional<double> fileNumber(std::string_view text);
// A file's number as a staging score column holds it (eight places, two decimals: -9999.99 to
// 99999.99); nothing when it is not a number or the column cannot hold it.
std::optional<double> fileScore(std::string_view text);

// The columns of one staged row that hold a value; a column not listed stays blank.
using StagedValues = std::map<std::string, double>;

// The value of a column, 0 when blank.
inline double valueOf(const StagedValues &v, const std::string &column) {
    const auto it = v.find(column);
    return it == v.end() ? 0.0 : it->second;
}

// One staging row of an XML source: the pupil as the file gives it and the values placed.
struct StagedAssessment {
    std::string upn, surname, forename, sex;
    dbf::Date dob;
    dbf::Date assessed;  // blank for a table without the column (CTF)
    std::map<std::string, std::string> texts;  // further text columns (CTF: YEAR, STAGE, RES_QUAL)
    StagedValues values;
};

// A new staged row of a pupil record: UPN and Gender, the source's own surname and forename
// fields, DOB read by the source's date reader.
StagedAssessment stagedPupilRow(const RecordMapping &mapping, int pupilSet, const XmlRecord &pupil,
                                const char *surnameField, const char *forenameField,
                                dbf::Date (*readDate)(const std::string &text));

// Places a result's value in each staging column it fills; nothing when it fills none or its text
// is empty. A text that is not a number refuses the file: ImportError(notANumber()).
void placeResultValue(StagedValues &values, const std::vector<std::string> &columns, const std::string &text,
                      const std::function<std::string()> &notANumber);

// Replaces the staging table's file with these rows (an empty table when there are none) and
// opens the component. A text wider than its column throws ImportError naming the pupil before the
// table is touched; a table that cannot be replaced throws ImportError(zapFault).
void writeStagedAssessments(core::TableComponent &staging, const std::vector<StagedAssessment> &rows,
                            const std::string &zapFault);

// The record sets of one source's file as its mapping names them: its schools, each school's
// pupils, each pupil's details (assessment dates, academic years, key stages) and each detail's
// results.
struct XmlAssessmentSets {
    const XmlRecordSets &sets;
    int school = -1, pupil = -1, detail = -1, result = -1;

    // Field `name` of record `r` of set `set`, trimmed.
    std::string field(int set, const XmlRecord &r, const char *name) const {
        return trimmedField(sets.mapping(), set, r, name);
    }
    const std::vector<XmlRecord> &resultsOf(const XmlRecord &detail) const { return sets.detailsOf(detail, result); }
};

// What one XML source brings to the read that every XML source shares (readXmlAssessmentRows).
struct XmlAssessmentSource {
    std::string caption, readingText;  // the progress caption and its text while reading
    std::string mappingPath;           // the source's mapping file
    // The record sets of the mapping: the school, pupil, detail and result sets.
    std::string schoolSet, pupilSet, detailSet, resultSet;
    XmlDocumentRules rules;
    // The faults of a run over the file at `path`: the file cannot be read (`fault` the reader's
    // text), the mapping lacks one of the four sets, the file holds no pupil.
    std::function<std::string(const std::string &path, const std::string &fault)> parseFault;
    std::function<std::string(const std::string &path)> lacksSet, noPupils;
    std::string zapFault;  // the staging table cannot be replaced
    // The whole document, before its sets are looked at; throws ImportError to refuse it.
    std::function<void(const XmlRecordSets &sets)> checkDocument;
    // Once the pupils are known to be there, before the first is read; throws to stop.
    std::function<void(const XmlAssessmentSets &sets)> beforePupils;
    // Adds the staged rows of one of a pupil's details that has results.
    std::function<void(const XmlAssessmentSets &sets, const XmlRecord &pupil, const XmlRecord &detail,
                       std::vector<StagedAssessment> &rows)>
        detailRows;
};

// Reads run.path through the source's mapping: each pupil of each school in turn (the progress bar
// moving per pupil, a cancel taken between pupils), the rows of each of its details that has
// results, then every row written to `staging` at once (writeStagedAssessments). Counts the pupils
// read and the rows staged into run.counts.
void readXmlAssessmentRows(ImportRunState &run, ui::Progress &progress, const XmlAssessmentSource &source,
                           core::TableComponent &staging);

// How a source with one staged row per dated detail (B Squared's assessment dates, BAREonline's
// years) reads the pupil and places a detail's results.
struct DetailRowPlacing {
    const char *surnameField = "Surname", *forenameField = "Forename";
    dbf::Date (*readDate)(const std::string &text) = isoFileDate;  // the pupil's DOB
    const char *valueField = "Value";                              // a result's value
    // The staging columns of a result.
    std::function<std::vector<std::string>(const XmlAssessmentSets &sets, const XmlRecord &result)> columnsOf;
    // The fault of a value that is not a number.
    std::function<std::string(const XmlAssessmentSets &sets, const XmlRecord &result, const std::string &value,
                              const std::string &upn)>
        notANumber;
    // After every result of the detail is placed.
    void (*combine)(StagedValues &values) = nullptr;
};

// The staged row of one detail: the pupil, the assessment date and each result's value placed.
StagedAssessment detailRow(const XmlAssessmentSets &sets, const XmlRecord &pupil, const XmlRecord &detail,
                           dbf::Date assessed, const DetailRowPlacing &placing);

// Reads each staged row's values (blank columns left out), lets `change` alter them, and stores
// them back: `columns` are the value columns of the table.
void rewriteStagedValues(core::TableComponent &staging, const std::vector<std::string> &columns,
                         const std::function<void(StagedValues &)> &change,
                         const std::function<void(int percent)> &progress);

}  // namespace tarlo::imports::assessment
