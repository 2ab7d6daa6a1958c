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
}

namespace tarlo::imports::assessment {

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

// Reads each staged row's values (blank columns left out), lets `change` alter them, and stores
// them back: `columns` are the value columns of the table.
void rewriteStagedValues(core::TableComponent &staging, const std::vector<std::string> &columns,
                         const std::function<void(StagedValues &)> &change,
                         const std::function<void(int percent)> &progress);

}  // namespace tarlo::imports::assessment
