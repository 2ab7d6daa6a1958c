/*
 * Writes the records of a return's files into the live pupil and year tables. MergeTables holds
 * the live tables open exclusively and collects their posts; ReturnMerge copies one staged file at
 * a time onto a table taken from it, matching records through liveIds_. The caller has to call
 * commit after the last copy, while the MergeTables still exists, for the collected posts to be
 * written as a finished merge.
 */
#include "import/returns/ReturnMerge.h"

#include <algorithm>
#include <filesystem>

#include "core/modules/TdmAudit.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "core/base/CursorReading.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/YearTables.h"
#include "core/modules/TableComponent.h"
#include "import/returns/ReturnImport.h"
#include "core/base/UnicodeCompose.h"

namespace tarlo::imports::returns {

namespace {

constexpr int kEarlierSlots = 16;

bool seekPupil(core::TableComponent &t, double id) {
    if (t.order() != "PUPIL_ID") t.setOrder("PUPIL_ID");
    return t.seek(core::pupilKey(id));
}

}  // namespace

MergeTables::MergeTables(const ReturnParts &parts) : parts_(parts) {
    try {
        core::TdmPupilData &pd = parts.pupilData;
        for (core::TableComponent *t : {&pd.taMinus0Edit, &pd.taPupils}) {
            if (t->isOpen()) t->close();
            t->setExclusive(true);
            t->open();
            t->setOrder("PUPIL_ID");
        }
        core::CloseYearTables(parts.yearTables);
        core::UnlinkYearTables(parts.yearTables);
        core::SetYearTablesExclusive(parts.yearTables, true);
        const int yearSlots = std::min(core::yearTableCount(parts.yearTables), kEarlierSlots);
        for (int n = 1; n <= yearSlots; ++n) {
            core::TableComponent &t = pd.taMinus(n);
            std::error_code ec;
            // The first missing year ends the series: with slots 1 to 5 present, 6 absent and 7
            // present, earlier_ stays 5 and year(7) gives null.
            if (!std::filesystem::exists(t.filePath(), ec)) break;
            t.open();
            t.setOrder("PUPIL_ID");
            earlier_ = n;
        }
        for (int n = 0; n <= earlier_; ++n) {
            core::TableComponent &h = parts.auditTables.taHistoryMinus(n);
            std::error_code ec;
            if (!std::filesystem::exists(h.filePath(), ec)) continue;
            if (h.isOpen()) h.close();
            h.setExclusive(true);
            // Listed before the open, so that release also clears the exclusive flag when the open
            // throws.
            history_.push_back(&h);
            h.open();
        }
        const auto gather = [this](core::TableComponent &t) {
            t.beginBulk();
            gathered_.push_back(&t);
        };
        gather(pd.taMinus0Edit);
        gather(pd.taPupils);
        for (int n = 1; n <= earlier_; ++n) gather(pd.taMinus(n));
        for (core::TableComponent *h : history_) gather(*h);
    } catch (...) {
        release();
        throw;
    }
}

MergeTables::~MergeTables() { release(); }

// Works from the back, so the History tables, gathered last, are written before the pupil and year
// tables. A table leaves the list only after its commit succeeded, and a further call then finds
// nothing to do.
void MergeTables::commit() {
    while (!gathered_.empty()) {
        gathered_.back()->commitBulk();
        gathered_.pop_back();
    }
}

void MergeTables::release() {
    gathered_.clear();  // closing writes what a failed merge left; its restore point goes back over it
    // Each close has its own catch, so one failure neither stops the next tables from being closed
    // nor skips clearing the exclusive flag.
    for (core::TableComponent *h : history_) {
        try {
            h->close();
        } catch (...) {
        }
        h->setExclusive(false);
    }
    history_.clear();
    try {
        core::CloseYearTables(parts_.yearTables);
        core::SetYearTablesExclusive(parts_.yearTables, false);
    } catch (...) {
    }
    core::TdmPupilData &pd = parts_.pupilData;
    for (core::TableComponent *t : {&pd.taMinus0Edit, &pd.taPupils}) {
        try {
            t->close();
        } catch (...) {
        }
        t->setExclusive(false);
    }
}

core::TableComponent &MergeTables::pupils() { return parts_.pupilData.taPupils; }

const core::DataModule &MergeTables::staging() const { return parts_.returns; }

core::TableComponent *MergeTables::year(int slot) {
    if (slot == 0) return &parts_.pupilData.taMinus0Edit;
    if (slot > earlier_) return nullptr;
    core::TableComponent &t = parts_.pupilData.taMinus(slot);
    return t.isOpen() ? &t : nullptr;
}

void ReturnMerge::pupils(const std::string &file, std::set<std::uint32_t> *written) {
    // With no fields to keep, blanks in the return overwrite live values too.
    copy(file, tables_.pupils(), {}, written);
}

void ReturnMerge::year(const std::string &file, core::TableComponent &target, bool keepLiveResults,
                       std::set<std::uint32_t> *written) {
    std::set<std::string> keep;
    if (keepLiveResults) {
        const auto &fields = target.fields();
        bool in = false;
        // The range follows the target's field order and includes both ends, as a name is added
        // before the break is tested. A table without READING keeps nothing, so every shared field
        // is overwritten.
        for (const auto &f : fields) {
            if (f.name == "READING") in = true;
            if (in) keep.insert(f.name);
            if (f.name == "RE_T2") break;
        }
    }
    copy(file, target, keep, written);
}

// In PUPIL_ID order the rows of one pupil lie together, so the walk can stop at the first other
// id. If pupil 42 has rows for A and B and the scope is B, the first is passed over; with scope C
// the result is false and copy appends a row.
bool ReturnMerge::findLive(core::TableComponent &target, double id) {
    if (!seekPupil(target, id)) return false;
    if (scopeField_.empty()) return true;
    for (;;) {
        if (core::rightTrimmedText(target, scopeField_) == scopeValue_) return true;
        if (!target.next() || target.eof() || target.field(kPupilIdField).asNumber() != id) return false;
    }
}

void ReturnMerge::copy(const std::string &file, core::TableComponent &target, const std::set<std::string> &keepLive,
                       std::set<std::uint32_t> *written) {
    dbf::Cursor source;
    openStagedReturnFile(source, tables_.staging(), file);
    // The fields both tables have, by the target's field and the source's index.
    std::vector<std::pair<std::string, int>> shared;
    // PUPIL_ID is left out because the return's id need not be the live one: with 1001 mapped to
    // 57 in liveIds_, record 1001 goes to live pupil 57, and that id is set after the loop over
    // the fields.
    for (const auto &f : target.fields())
        if (f.name != kPupilIdField)
            if (const int i = source.fieldIndex(f.name); i >= 0) shared.emplace_back(f.name, i);
    const bool marks = !mark_.empty() && target.fieldIndex(mark_) >= 0;
    for (bool on = source.first(); on && !source.eof(); on = source.next()) {
        const auto id = liveIds_.find(source.field(kPupilIdField).asNumber());
        if (id == liveIds_.end() || id->second <= 0) continue;  // a pupil the import does not take
        // records_ is not reset between files, so the number passed runs on over all the copies of
        // this merge.
        if (beforeRecord_) beforeRecord_(records_ + 1);
        if (findLive(target, id->second))
            target.edit();
        else
            target.append();
        core::EditGuard unfinished(target);
        for (const auto &[name, index] : shared) {
            dbf::Value v = source.field(index);
            // A kept field takes positive results only: a 0 in the return leaves a live 4 as it
            // is, while a 5 replaces it.
            if (keepLive.count(name) && (v.isBlank() || v.asNumber() <= 0)) continue;
            // A return written by an older version may hold decomposed text: stored composed.
            if (v.type() == dbf::ValueType::Text && !core::isComposed(v.asText()))
                v = dbf::Value::text(core::composedText(v.asText()));
            target.setField(name, v);
        }
        target.setField(kPupilIdField, dbf::Value::number(id->second));
        if (marks) target.setField(mark_, dbf::Value::logical(true));
        target.post();
        if (written) written->insert(target.recno());
        ++records_;
    }
}

}  // namespace tarlo::imports::returns
