#pragma once
// The write of a data return into the live pupil tables: the tables opened exclusively for the
// length of the merge, and the copy of the return's records, field by field by name, onto the
// live records of the same pupil (found by the live pupil id the import chose for it).

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarlo::core {
class AppContext;
class DataModule;
class TableComponent;
}

namespace tarlo::imports::returns {

struct ReturnParts;

// Pupils.dbf, the current year (its editing copy) and the earlier year tables that exist, each
// opened exclusively in PUPIL_ID order and no longer following the current pupil, with the audit
// trail's History table of each of those years; closed (and shared again) when the merge ends,
// whatever happened. The import holds the system lock and its restore point has just closed
// every module, so nobody else has them open: the posts of the merge and the History rows they
// make are gathered and written together by commit() instead of one index commit each.
class MergeTables {
public:
    explicit MergeTables(const ReturnParts &parts);
    ~MergeTables();
    MergeTables(const MergeTables &) = delete;
    MergeTables &operator=(const MergeTables &) = delete;

    core::TableComponent &pupils();
    // The table of a year slot (0 the current year); null when the LA has none for it.
    core::TableComponent *year(int slot);
    // The module the return's tables are staged in.
    const core::DataModule &staging() const;
    // Writes everything the merge posted; throws the engine's error when it cannot. A merge that
    // ends without it is put back by the restore point.
    void commit();

private:
    void release();

    const ReturnParts &parts_;
    int earlier_ = 0;
    std::vector<core::TableComponent *> history_;  // opened exclusively here
    std::vector<core::TableComponent *> gathered_;  // in a bulk scope until commit()
};

class ReturnMerge {
public:
    // `liveIds`: the return's pupil id -> the live pupil id; the return's records of other pupils
    // are skipped. `beforeRecord` is called before each record written (tests fail one).
    ReturnMerge(MergeTables &tables, std::map<double, double> liveIds, std::function<void(int)> beforeRecord = {})
        : tables_(tables), liveIds_(std::move(liveIds)), beforeRecord_(std::move(beforeRecord)) {}

    // Every field of Pupils.dbf the return's pupil table has, PUPIL_ID the live id. The live
    // records written are marked in `written` (their record numbers).
    void pupils(const std::string &file, std::set<std::uint32_t> *written = nullptr);
    // Every field of the year table the return's table has; with `keepLiveResults` a result or
    // target (READING .. RE_T2) that is blank or 0 in the return leaves the live value.
    void year(const std::string &file, core::TableComponent &target, bool keepLiveResults,
              std::set<std::uint32_t> *written = nullptr);

    // Only live records whose `field` holds `value` are written over (another is appended).
    void setScope(std::string field, std::string value) {
        scopeField_ = std::move(field);
        scopeValue_ = std::move(value);
    }

    // Every live record written gets `field` (a logical field of the target) set true: the mark
    // of what the return delivered.
    void markWritten(std::string field) { mark_ = std::move(field); }

    int recordsWritten() const { return records_; }

private:
    void copy(const std::string &file, core::TableComponent &target, const std::set<std::string> &keepLive,
              std::set<std::uint32_t> *written);

    bool findLive(core::TableComponent &target, double id);

    MergeTables &tables_;
    std::string scopeField_, scopeValue_, mark_;
    std::map<double, double> liveIds_;
    std::function<void(int)> beforeRecord_;
    int records_ = 0;
};

}  // namespace tarlo::imports::returns
