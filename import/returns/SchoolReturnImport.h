#pragma once
// An LA's import of one school's data return (the AES-256 archive of the school's LA export):
// the school's pupils are matched to the LA's by UPN (then by former UPN), the pupils the LA does
// not hold get new ids, and the pupil records and every year table of the return are merged into
// the LA's tables. A result or target of 0 or blank in the return never overwrites the LA's value.
//
// The run, in order: the file (named for a school of this LA), the earlier-import questions, the
// checked unpacking, the return's own checks (its current-year table, its layout, its rows all of
// the school its name gives), learning difficulties the LA does not know made blank (listed), the
// "LeaImport" validation, the matching (refused, naming the pupils, when it would leave two pupils
// with one UPN; pupils whose identity differs from the LA's record are shown for confirmation), then the restore point, the merge and the import log row. A merge
// that fails part-way puts the restore point back. The staging folder goes on every path.

#include <string>
#include <vector>

#include "core/dbf/Value.h"
#include "import/returns/ReturnImport.h"

namespace tarlo::imports::returns {

inline constexpr int kSchoolReturnHelpContext = 4130;

// An identity as matching compares it.
struct PupilIdentity {
    double pupilId = 0;
    std::string upn, formerUpn, surname, forename, sex;
    dbf::Date dob;
};

// One pupil of the return as the matching leaves it.
struct MatchedReturnPupil {
    PupilIdentity school;  // as the return gives it (pupilId: the school's own id)
    PupilIdentity la;      // the LA pupil matched (pupilId: the LA's id), empty when none
    double laId = 0;       // the LA id chosen; 0 while none
    // 4 UPN and former UPN, same identity; 3 the same with the identity differing; 2 former UPN
    // (the LA pupil's UPN), same identity; 1 the same, differing; 0 no match.
    int status = 0;
};

// Matches every return pupil to at most one LA pupil and each LA pupil to at most one return
// pupil: first on UPN and former UPN (a return pupil without a former UPN on UPN alone), then on
// the former UPN as an LA pupil's UPN, then on the UPN alone whatever the former UPNs say.
std::vector<MatchedReturnPupil> matchReturnPupils(const std::vector<PupilIdentity> &school,
                                                  const std::vector<PupilIdentity> &la);

// A UPN that more than one pupil would hold at the LA once the return is merged: a matched
// return pupil gives its UPN to the LA pupil it is merged into, so a pupil matched through its
// former UPN while its own UPN belongs to another LA pupil would leave the LA two pupils with one
// UPN (and every later import and export refused).
struct UpnConflict {
    std::string upn;
    std::vector<MatchedReturnPupil> returned;  // return pupils that would hold it, as matched
    std::vector<PupilIdentity> held;           // LA pupils that keep it, merged with none of them
};

// The conflicts the merge of `matched` into `la` would make, in UPN order; the LA's pupils that
// share a UPN already, with no return pupil among them, are not the return's doing and not listed.
std::vector<UpnConflict> upnConflictsAfterMerge(const std::vector<MatchedReturnPupil> &matched,
                                                const std::vector<PupilIdentity> &la);

// The file mask of the returns of an LA's schools in an effective year.
std::string schoolReturnMask(const std::string &laNumber, int effectiveYear);

// The import, run by the main window's action under the system lock with the audit method
// AUD_ImportSchool in force and the progress window shown. True when a return was imported.
bool ImportSchoolDataReturn(const ReturnParts &parts, ui::UserInterface &ui, ImportDirDlg &folders,
                            const ReturnImportServices &services);

}  // namespace tarlo::imports::returns
