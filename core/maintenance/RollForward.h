#pragma once
// Starting a new academic year by hand: last year's leavers are marked, and
// every pupil still on roll gets a record in the new year's table, a year group
// up, with last year's results and its verified year-ahead targets.

#include <set>
#include <string>

#include "core/lock/SystemLock.h"
#include "core/maintenance/BulkWriteSteps.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::core {

class AppContext;
class TdmPupilData;
struct AspectVocabulary;
struct AuditGlobals;
struct InstallationFlags;
struct YearGlobals;

// The leavers step: last year's pupils (taMinus1Leavers, open) shown for the
// user to tick those who left before the new year began. Its OK calls
// WriteLeavingDates with the pupils ticked.
class LeaverSelection {
public:
    virtual ~LeaverSelection() = default;
    // True on Next (the leaving dates are written), false on Cancel (nothing is
    // written).
    virtual bool selectLeavers() = 0;
};

// Whether last year's year-ahead target of an aspect (`stem` + "_T2" of `last`) is carried as this
// year's current target: every target of a row whose year-ahead targets were verified; otherwise
// one that a person set at some time: any History row of last year (PUPSUBDATM order) for it
// whose method is neither the automatic target generation nor a scoring-scheme conversion. The
// roll forward by hand and the pupil import's roll forward share it.
bool carriesYearAheadTarget(const AuditGlobals &audit, dbf::Cursor &history, const dbf::Cursor &last,
                            double pupilId, const std::string &stem);

// Last year's pupils ticked (by PUPIL_ID) without a date of leaving get 31 July
// of last year; those not ticked that have one lose it. Each pupil is posted at
// once.
void WriteLeavingDates(TdmPupilData &pupilData, const YearGlobals &years, const std::set<double> &tickedPupilIds);

// Rolls the pupil data of E-1 forward into the empty table of E under the
// system lock, with a restore point first. Refuses a new year's table that
// already has records. Cancel at the leavers writes nothing; any failure after
// the leavers puts the restore point back, leaving dates and audit rows
// included. Reports every outcome to the user.
// What the roll forward reads and writes: the lock and the modules it closes (the year tables,
// History, the site settings), the integrity check before and after, the audit method its new
// records are written under, and the installation and aspects a new record is filled from. Each
// part refers to the program's own objects, so parts made when the program starts read the years
// and folders in force when the roll forward runs.
struct RollForwardParts {
    ExclusiveUseParts exclusive;
    TableMaintenanceParts maintenance;
    AuditGlobals &audit;
    const InstallationFlags &installation;
    const AspectVocabulary &aspects;
};
RollForwardParts rollForwardParts(AppContext &ctx);

void RollForwardPupilData(const RollForwardParts &parts, ui::UserInterface &ui, LeaverSelection &leavers,
                          const BulkWriteSteps &steps);

}  // namespace tarlo::core
