#pragma once
// The synthetic people and results of a demo tree: authorities, schools, pupils with one record
// per academic year, and the audit rows, notes and qualifications those records imply. Built
// once from the options and the reference data; the table writers only choose which fields
// an installation type keeps.

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/dbf/Value.h"
#include "tools/tarlo-mkdemo/DemoOptions.h"
#include "tools/tarlo-mkdemo/ReferenceData.h"

namespace tarlo::mkdemo {

inline constexpr int kAspectCount = 26;

struct Authority {
    std::string number, name, vornId;
};

struct SchoolInfo {
    std::string number, name, type;  // TYPE as Schools.dbf keeps it ("Special school", ...)
    bool misSims = false, misCtf = false, misNone = false, newUser = false;
    int numHist = 0;
    std::string la;
    int lowYearGroup = 0, highYearGroup = 0;
};

// The aspects in PAspects.dbf order, with their scales.
enum class Scale { Full, Psd, NcOnly };
struct Aspect {
    std::string resultField;  // READING
    std::string targetStem;   // READ: READ_T1, READ_T2
    Scale scale = Scale::Full;
};

// One pupil in one academic year: a row of that year's table.
struct YearRecord {
    int year = 0;  // the academic year, named by the calendar year it ends in
    int yearGroup = 0;
    std::string cls;
    bool onRoll = true;
    std::string senStatus;
    std::array<std::string, 3> censusNeeds;  // PLASCNEED1-3
    std::string learnDiff;
    std::array<std::string, 2> otherNeeds;
    std::string provision;
    bool fsm = false, inCare = false;
    std::array<bool, 4> premium{};  // PUPPREM1-4
    dbf::Date assessed;
    std::array<int, kAspectCount> results{}, targets1{}, targets2{};  // level codes, 0: none
    bool targets1Verified = false, targets2Verified = false;
};

struct Pupil {
    double id = 0;
    std::string la, school, upn, formerUpn, adno, surname, forename, sex, firstLang, ethnicity, postcode;
    dbf::Date dob, doa, dol;
    std::vector<YearRecord> years;  // oldest first
};

// A row of History_<year>.dbf or NeedsHistory_<year>.dbf.
struct AuditRow {
    double pupilId = 0;
    std::string field;               // SUBJECT or NEED
    int oldLevel = 0, newLevel = 0;  // History
    std::string oldNeed, newNeed;    // NeedsHistory
    double stamp = 0;                // a day number from 30/12/1899 with the time as fraction
    int method = 0;
};

struct Note {
    double pupilId = 0;
    dbf::Date created, updated, indexDate;
    std::string text;
};

// A Key Stage 4 pupil's row of Gcse.dbf: predicted grades, and the results once the exams are
// behind the pupil.
struct GcseGrades {
    double pupilId = 0;
    std::string englishPredicted, englishResult, mathsPredicted, mathsResult;
};

struct Qualification {
    double pupilId = 0;
    std::string academicYear, ncYear, type, nqfLevel;
};

struct ClassEntry {
    std::string school, cls;
    int year = 0;
    bool operator<(const ClassEntry &o) const {
        return std::tie(school, year, cls) < std::tie(o.school, o.year, o.cls);
    }
};

struct Population {
    std::vector<Authority> authorities;  // the installation's LAs (a Vorn group's members)
    std::vector<SchoolInfo> schools;     // their schools, as Schools.dbf lists them
    std::string vornNumber, vornName;    // Vorn trees only
    std::vector<Aspect> aspects;
    std::vector<Pupil> pupils;                          // in PUPIL_ID order
    std::map<int, std::vector<AuditRow>> history;       // by academic year
    std::map<int, std::vector<AuditRow>> needsHistory;  // by academic year
    std::vector<Note> notes;
    std::vector<Qualification> qualifications;
    std::vector<GcseGrades> gcse;
    std::vector<ClassEntry> classes;
    double lastPupilId = 0;
    int historyUserId = 0;  // USER_ID of the audit rows
};

// Throws ReferenceError when the options name a school or LA the reference data lacks.
Population buildPopulation(const DemoOptions &options, const ReferenceData &reference);

// A UPN: the check letter (modulus 23 of the weighted digits) before the twelve characters given.
std::string upnWithCheckLetter(const std::string &rest12);

// The day number the audit stores for a date and a time of day.
double auditStamp(dbf::Date date, int seconds);

}  // namespace tarlo::mkdemo
