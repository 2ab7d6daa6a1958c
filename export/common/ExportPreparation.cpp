/*
 * Corrects DATA and ON_ROLL in the live year tables in two passes per table: a sequential scan
 * notes the record numbers to change, then each record is visited by number, edited and posted.
 * Splitting the work keeps the edits from disturbing the scan and leaves correct records
 * unwritten. KeptOrder gives each table its former order back, also when an error ends the repair
 * early.
 */
#include "export/common/ExportPreparation.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/modules/TdmPupilData.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"

namespace tarlo::exports {

namespace {

namespace Y = fields::Year;
namespace P = fields::Pupils;

// The table's order for the length of a scope, put back afterwards.
class KeptOrder {
public:
    explicit KeptOrder(dbf::Cursor &table) : table_(table), order_(table.order()) {}
    // May run while another exception unwinds, so errors are swallowed: one escaping here would
    // end the program. The row position is not restored; an open table is left on its first row.
    ~KeptOrder() {
        try {
            table_.setSequential(false);
            if (table_.isOpen() && table_.order() != order_) table_.setOrder(order_);
            if (table_.isOpen()) table_.first();
        } catch (...) {}
    }
    KeptOrder(const KeptOrder &) = delete;
    KeptOrder &operator=(const KeptOrder &) = delete;

private:
    dbf::Cursor &table_;
    std::string order_;
};

// A DATA value as the result fields hold it; blank reads as 0.
int codeOf(const dbf::Value &v) { return v.isBlank() ? 0 : static_cast<int>(std::lround(v.asNumber())); }

}  // namespace

// Reads the third key, so a list with fewer than three yields 0, as does a key that is not a
// number.
int firstNcOnlyLevel(const core::LookupLists &lookups) {
    const auto &keys = lookups.NcOnlyLevelKeys;
    if (keys.size() < 3) return 0;
    try {
        return std::stoi(keys[2]);
    } catch (const std::exception &) {
        return 0;
    }
}

int RepairHandlingData(const PreparationParts &parts, int lastSlot) {
    const int first = firstNcOnlyLevel(parts.lookups);
    // Codes above 0 and below 1 do not exist, so a limit of 0 or 1 leaves nothing to repair.
    if (first <= 1) return 0;
    // Looked up before any table is touched, so a missing method stops the run with nothing
    // changed.
    const int method = core::auditMethodId(parts.audit, "AUD_SystemChange");
    if (method < 0) throw std::runtime_error("The audit method AUD_SystemChange is not in the method list");
    int repaired = 0;
    for (int slot = 0; slot <= lastSlot && slot < core::kSlotCount; ++slot) {
        core::TableComponent &year = parts.pupilData.taMinus(slot);
        if (!year.isOpen()) continue;
        KeptOrder kept(year);
        year.setOrder("");
        // Found in one fast pass, then changed one post at a time so that each is audited.
        std::vector<std::uint32_t> wrong;
        year.setSequential(true);
        const int data = year.fieldIndex(Y::DATA.name);
        for (bool on = year.first(); on && !year.eof(); on = year.next()) {
            const int v = codeOf(year.field(data));
            // With a limit of 4, codes 1 to 3 are noted while 4 and above stay. A blank reads as 0
            // and is not rewritten.
            if (v > 0 && v < first) wrong.push_back(year.recno());
        }
        year.setSequential(false);
        core::AuditMethodScope audited(parts.audit, method);
        for (std::uint32_t recno : wrong) {
            year.goTo(recno);
            core::EditGuard unfinished(year);
            year.edit();
            year.setField(data, dbf::Value::number(0));
            year.post();
            ++repaired;
        }
    }
    return repaired;
}

// Builds a map of who is on roll from Pupils, then compares each current-year record with it.
int RepairOnRoll(const PreparationParts &parts, dbf::Date today) {
    if (parts.years.EffectiveYear != parts.years.SystemYear) return 0;
    std::map<double, bool> onRoll;  // by PUPIL_ID
    {
        core::OpenedTable pupils(parts.pupilData.taPupils);
        // Declared after the opened table, so it is destroyed first and can still restore the
        // order.
        KeptOrder kept(*pupils);
        pupils->setOrder("");
        pupils->setSequential(true);
        core::forEachRow(*pupils, [&] {
            // The leaving date itself counts as off roll: with today 10 July, a date of 10 July
            // gives false and 11 July gives true.
            const dbf::Date left = pupils->field(P::DOL.name).asDate();
            onRoll[pupils->field(P::PUPIL_ID.name).asNumber()] = left.isBlank() || today < left;
        });
    }
    core::TableComponent &current = parts.pupilData.taMinus0;
    KeptOrder kept(current);
    current.setOrder("");
    std::vector<std::pair<std::uint32_t, bool>> changes;
    current.setSequential(true);
    for (bool on = current.first(); on && !current.eof(); on = current.next()) {
        const auto found = onRoll.find(current.field(Y::PUPIL_ID.name).asNumber());
        // A year record whose pupil is not in the register has no leaving date.
        const bool should = found == onRoll.end() || found->second;
        if (core::logicalField(current, Y::ON_ROLL.name) != should) changes.emplace_back(current.recno(), should);
    }
    current.setSequential(false);
    for (const auto &[recno, should] : changes) {
        current.goTo(recno);
        core::EditGuard unfinished(current);
        current.edit();
        current.setField(Y::ON_ROLL.name, dbf::Value::logical(should));
        current.post();
    }
    return static_cast<int>(changes.size());
}

// If the DATA repair throws, ON_ROLL is not touched, but DATA changes already posted are not
// undone here.
PreparationCounts PrepareExportData(const PreparationParts &parts, int lastSlot, dbf::Date today) {
    PreparationCounts counts;
    counts.dataRepairs = RepairHandlingData(parts, lastSlot);
    counts.rollChanges = RepairOnRoll(parts, today);
    return counts;
}

}  // namespace tarlo::exports
