#pragma once
// What every pupil file reader (the CSV, SIMS and CTF files, the school's and the LA's) takes of the
// running program alike: INTERIM.DBF, the current year, the import's audit method, the NC year
// lists and today's date. Each reader adds what is its own (its staging table, folders, school
// number, need codes, validation). The runner's refresh question reads the import log through
// pupilImportLog.

#include <string_view>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/audit/ExportLog.h"
#include "core/audit/ImportLog.h"
#include "core/modules/TdmImport.h"
#include "core/pupildata/AuditMethods.h"
#include "import/common/EarlierImport.h"
#include "import/pupils/PupilImportParts.h"

namespace tarlo::imports::pupils {

template <class Reading>
void fillPupilReading(Reading &r, const PupilImportParts &parts, std::string_view auditMethod, dbf::Date today) {
    r.interim = &parts.dmImport.taInterim;
    r.currentYear = parts.years.yearText();
    r.auditMethodId = core::auditMethodId(parts.audit, auditMethod);
    r.ncYears = &parts.lookups.NcYears;
    r.ncYearComboItems = &parts.lookups.NcYearComboItems;
    r.today = today;
}

// The earlier imports in the import log and the users' names, for the refresh question.
inline ImportLogLookup pupilImportLog(const PupilImportParts &parts, dbf::Date today) {
    ImportLogLookup l;
    l.findPrevious = [&parts](const core::TLogImportRecord &record) {
        return core::FindPreviousImport(parts.auditLog, record);
    };
    l.userName = [&parts](int userId) { return core::listedName(parts.audit.UserNameList, userId); };
    l.today = today;
    return l;
}

}  // namespace tarlo::imports::pupils
