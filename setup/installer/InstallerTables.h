#pragma once
// `TdmInstaller`: the installer's three tables beside it, read once when the wizard opens.
// AllSystemSettings holds one SystemSettings template row per customer code, AllSchools the
// schools of each customer, AllAuths the member LAs of each Vorn group. No Qt.

#include <optional>
#include <string>
#include <vector>

#include "core/dbf/Value.h"

namespace tarlo::setup {

struct CustomerRecord {
    std::string code;  // LEA_NUM
    std::string name;  // LEA
    bool vorn = false;
    std::string returnsAddress;      // RETURNS_TO: where anonymised returns are e-mailed
    std::vector<dbf::Value> fields;  // every field in table order, for the copy by position
};

struct SchoolRecord {
    std::string la, number, name, type;
};

struct AuthorityRecord {
    std::string vornId, la, name;
};

class InstallerTables {
public:
    // Reads AllSystemSettings.dbf, AllSchools.dbf and AllAuths.dbf from `folder` (any case),
    // without deleted rows. Throws the engine's error.
    static InstallerTables load(const std::string &folder, const std::string &password);

    const std::vector<CustomerRecord> &customers() const { return customers_; }
    const std::vector<SchoolRecord> &schools() const { return schools_; }
    const std::vector<AuthorityRecord> &authorities() const { return authorities_; }

    const CustomerRecord *customer(const std::string &code) const;
    // The school `number` among the schools of customer `code`.
    const SchoolRecord *school(const std::string &code, const std::string &number) const;
    // In table order.
    std::vector<SchoolRecord> schoolsOf(const std::string &la) const;
    std::vector<AuthorityRecord> authoritiesOf(const std::string &vornId) const;

    // Tests build tables in memory.
    std::vector<CustomerRecord> &customers() { return customers_; }
    std::vector<SchoolRecord> &schools() { return schools_; }
    std::vector<AuthorityRecord> &authorities() { return authorities_; }

private:
    std::vector<CustomerRecord> customers_;
    std::vector<SchoolRecord> schools_;
    std::vector<AuthorityRecord> authorities_;
};

}  // namespace tarlo::setup
