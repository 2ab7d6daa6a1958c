#pragma once
// The audit trail of the year tables: every change to a pupil's results, targets and categories
// of need leaves History (and NeedsHistory) rows of that year saying who changed what, when, from
// which computer, by which method, with the old and new values. The audit method in force
// (CurrentAuditMethod) and its flags decide what is written.
//
// Rows are prepared before the post and written only once the year record is written: a post
// that fails leaves no History row behind. Several computers append to the same History files;
// every row carries its user and computer.

#include <array>
#include <map>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/audit/EditCapture.h"
#include "core/audit/TargetEditSession.h"
#include "core/pupildata/TargetChecks.h"
#include "core/base/DayNumber.h"
#include "core/pupildata/PupilDataHandlers.h"

namespace tarlo::dbf::store {
class Schema;
}

namespace tarlo::core {

class AppContext;
class TdmAudit;
class TdmPupilData;

struct HistoryRow {
    double pupilId = 0;
    std::string subject;  // a result field, or a target stem + "_T1" / "_T2"
    int oldValue = 0;
    int newValue = 0;
    int methodId = 0;
};

struct NeedsHistoryRow {
    double pupilId = 0;
    std::string need;  // LEARN_DIFF, OTHERNEED1 or OTHERNEED2
    std::string oldValue;
    std::string newValue;
    int methodId = 0;
};

// What the trail reads and writes: the year tables' module, the History tables, the audit methods,
// who edits where, the aspects and targets in force and the years.
struct AuditTrailParts {
    TdmPupilData &dmPupilData;
    TdmAudit &dmAudit;
    AuditGlobals &audit;  // the method in force is set for the rows it writes
    const CurrentUser &user;
    const ComputerGlobals &computer;
    const AspectVocabulary &aspects;
    const TargetFlags &targets;
    const YearGlobals &years;
};

class AuditTrail : public YearTableAudit {
public:
    explicit AuditTrail(AuditTrailParts parts, DayClock clock = localDayNumberNow);
    // Taken from the context by callers that hold it whole.
    explicit AuditTrail(AppContext &ctx, DayClock clock = localDayNumberNow);

    // The values captured at the start of the pupil edit under way, and what it touched.
    EditCapture &editCapture() { return capture_; }
    const EditCapture &editCapture() const { return capture_; }
    // The current pupil's automatic targets as the data-entry frame shows them.
    TargetEditSession &targetSession() { return session_; }

    // taMinusBeforeEdit's capture. Every result, target and need is kept whatever the method,
    // so that a method set between the edit and the post still compares with true old values.
    void captureOldValues(TableComponent &table, int slot) override;
    // Prepares the rows of the post under way by the method's flags, and sets TGT1_VERFD or
    // TGT2_VERFD in the record when its last unverified automatic target was verified. Opens
    // the History tables it needs (an error fails the post with nothing written).
    void AuditBeforePost(TableComponent &table, int slot) override;
    // Writes the prepared rows, time-stamped now, and updates the target session.
    void postSucceeded(TableComponent &table, int slot) override;
    void editCancelled(TableComponent &table) override;
    // Baseline carry-back: from September to December of the installed year, current results
    // fill last year's empty results (SCHOOL_NUM empty, no History row of last year for the
    // field) under AUD_Baseline.
    void currentYearPosted(TableComponent &taMinus0) override;

    // The rows the post under way of `table` will write.
    const std::vector<HistoryRow> &preparedHistory(const TableComponent &table) const;
    const std::vector<NeedsHistoryRow> &preparedNeedsHistory(const TableComponent &table) const;

    // CheckUnverifiedTargets' write: marks the current-year record's targets of `kind` verified
    // under AUD_TargetsVerified, with one History row (old value = new value) for each of its
    // targets of that kind holding a code.
    void markTargetsVerified(dbf::Cursor &yearTable, int kind);
    MarkTargetsVerified targetVerifier();

private:
    struct Captured {
        PerAspect<int> results{};
        PerAspect<int> targets1{};
        PerAspect<int> targets2{};
        std::array<std::string, 3> needs;
        bool levels = false;  // results and targets were kept (the aspect list was loaded)
    };
    struct Prepared {
        int slot = 0;
        std::vector<HistoryRow> history;
        std::vector<NeedsHistoryRow> needs;
        // The target session's flags after the post, when the record is its pupil's.
        std::optional<PerAspect<bool>> sessionFlags1, sessionFlags2;
    };
    struct TargetKind;
    using Rows = std::array<std::vector<HistoryRow>, kAspectCount>;  // by aspect

    // Where a year table keeps the fields every edit reads (each aspect's result and targets,
    // the needs): found by name once, and again only when the table's fields or the lists of
    // aspects and needs are no longer those they were found for.
    struct AuditedFields {
        const dbf::store::Schema *schema = nullptr;
        std::vector<std::string> resultNames, targetPrefixes, needNames;  // as found
        PerAspect<int> results{}, targets1{}, targets2{};                  // -1: the table lacks it
        std::array<int, 3> needs{};
    };

    const std::vector<std::string> &needFields() const;
    const AuditedFields &auditedFields(const TableComponent &table);
    void requireAspects() const;
    void prepareTargets(const TargetKind &kind, TableComponent &table, int slot, const Captured &old, Rows &rows,
                        Prepared &out);
    PerAspect<bool> storedAutoTargets(const TargetKind &kind, double pupilId, const PerAspect<int> &values);
    void writeHistory(TableComponent &history, const std::vector<HistoryRow> &rows, double stamp);
    void writeNeedsHistory(const std::vector<NeedsHistoryRow> &rows, double stamp);
    void carryBackBaseline(TableComponent &current, TableComponent &last);

    AuditTrailParts parts_;
    DayClock clock_;
    EditCapture capture_;
    TargetEditSession session_;
    std::map<const dbf::Cursor *, Captured> captured_;
    std::map<const dbf::Cursor *, Prepared> prepared_;
    std::map<const dbf::Cursor *, AuditedFields> fields_;
};

// Opens a History or NeedsHistory component when it is closed, in the order the audit keeps.
void openHistory(TableComponent &history, std::string_view order);

// Whether History (in PUPSUBDATM order) has a row of the pupil for the field; the key pads the
// field name to SUBJECT's width. The METHOD_ID of the latest such row, when there is one.
std::optional<int> latestHistoryMethod(dbf::Cursor &history, double pupilId, std::string_view field);
// Whether History (in PUPSUBDATM order) has a row of the pupil for the field whose METHOD_ID
// is none of `methods`, among all the field's rows, not only the latest.
bool anyHistoryMethodOtherThan(dbf::Cursor &history, double pupilId, std::string_view field,
                               std::initializer_list<int> methods);
// The method that set the field's value as a person or the program chose it: the latest row's,
// or, when the latest row is a scoring-scheme conversion (`conversionMethod`), the row before it
// of the same pupil and field. Nothing when there is no such row.
std::optional<int> settingHistoryMethod(dbf::Cursor &history, double pupilId, std::string_view field,
                                        int conversionMethod);

}  // namespace tarlo::core
