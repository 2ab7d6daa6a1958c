#pragma once
// An Assessment Manager 7 results file as the AM7 import wizard reads it, through the five
// mapping files of the program folder ("AM7Header.xtr" ...): the header, the aspects with their
// grade sets, the result sets, the results and the grade sets' periods. The layout is the one the
// "ExportAM7" results file writes, so such a file imports back.
//
// Also the wizard's rules over it: the result filter (a result set, or a date range), the value
// key of a result ("gradeset:name:[start] to [end]:value", the period of the aspect's grade set in
// force on the result's date), and the staging rows, one per student, where the order of the
// results decides: an aspect's own value always overwrites, a subject's value fills only what is
// empty, and MFL and RE average their parts unless given themselves.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/dbf/Value.h"
#include "import/assessment/ExcelStaging.h"
#include "import/common/ImportFile.h"

namespace tarlo::imports::assessment {

struct Am7Aspect {
    std::string externalId, name, gradesetId;
};
struct Am7ResultSet {
    std::string id, name;
};
struct Am7Result {
    std::string student, surname, forename, dob, gender, aspectId, value, resultSetId, date;
};
struct Am7Period {
    std::string start, end;  // dd/mm/yyyy; end empty while in force
};
struct Am7Gradeset {
    std::string id, name;
    std::vector<Am7Period> periods;
};

struct Am7File {
    std::string header;
    std::vector<Am7Aspect> aspects;
    std::vector<Am7ResultSet> resultSets;
    std::vector<Am7Result> results;
    std::vector<Am7Gradeset> gradesets;

    const Am7Aspect *aspect(const std::string &externalId) const;
    const Am7Gradeset *gradeset(const std::string &id) const;
};

// The header only ("AM7Header.xtr"). Throws ImportError.
std::string readAm7Header(const std::string &path, const std::string &mappingFolder, std::uint64_t limitMb);
// The whole file. Throws ImportError.
Am7File readAm7File(const std::string &path, const std::string &mappingFolder, std::uint64_t limitMb);

// The result filter: the chosen result set, or results dated between the two days (both given).
struct Am7Filter {
    bool byResultSet = true;
    std::string resultSetId;
    std::optional<dbf::Date> after, before;
};
// The indexes of the results the filter passes, in file order.
std::vector<std::size_t> filteredAm7Results(const Am7File &file, const Am7Filter &filter);

// A result's value key; empty dates when no period of the grade set covers the result's date.
struct Am7ValueKey {
    std::string key, gradesetId, gradesetName, start, end;
};
Am7ValueKey am7ValueKey(const Am7File &file, const Am7Aspect &aspect, const Am7Result &result);

// "dd/mm/yyyy" as a date; nothing when it is none.
std::optional<dbf::Date> am7Date(const std::string &text);

struct Am7StagingInput {
    const Am7File *file = nullptr;
    const std::vector<std::size_t> *results = nullptr;  // filtered, in file order
    // The target field an aspect name is linked to; empty when none.
    std::function<std::string(const std::string &aspectName)> targetOf;
    // The score of a value key's level; nothing when the key has no row or no level.
    std::function<std::optional<double>(const std::string &key)> scoreOf;
    std::function<double(double)> nearestNc;
};
// One row per distinct Student (trimmed, in sorted order), the identity from its first result.
std::vector<StagedScores> buildAm7StagedScores(const Am7StagingInput &input);

}  // namespace tarlo::imports::assessment
