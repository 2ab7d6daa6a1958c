#pragma once
// The typed table a UPN matching hands its report: one row a staged pupil the matching shows, the
// file's details beside those held in TARLO, with the run's mode and the words that name the
// file's source. The school's and the LA's matchings read it from INTERIM.DBF as they leave it
// (its filter and order); the report is built from these rows alone.

#include <string>
#include <vector>

#include "core/dbf/Value.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::imports::pupils {

struct MatchedPupil {
    int status = 0;
    std::string upn, formerUpn, schoolNumber, surname, forename, sex;
    dbf::Date dob, dol;
    std::string tarloUpn, tarloFormerUpn, tarloSchool, tarloSurname, tarloForename, tarloSex;
    dbf::Date tarloDob;
};

// The staged records as the cursor shows them (its filter and order).
std::vector<MatchedPupil> readMatchedPupils(dbf::Cursor &interim);

// What a matching shows in its report.
struct MatchUpnShown {
    std::string mode;        // "Extract", "Refresh", "RollForward"
    std::string sourceText;  // "your CSV file", "SIMS .net", "your school MIS"
    std::vector<MatchedPupil> pupils;
};

}  // namespace tarlo::imports::pupils
