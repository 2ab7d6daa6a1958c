/*
 * Loads the installer's three tables into memory and answers lookups from there. Loading opens
 * each file read-only, turns its rows into plain records and closes it again, so later queries
 * touch no file. The lookups are linear searches with exact, case-sensitive comparison, and they
 * keep the order in which the rows were read.
 */
#include "setup/installer/InstallerTables.h"

#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"

namespace tarlo::setup {

namespace {

// The cursor lives for this call alone, so the callback must copy what it wants to keep from a
// row.
void readRows(const std::string &folder, const std::string &file, const std::string &password,
              const std::function<void(dbf::Cursor &)> &row) {
    const std::string path = folder + "/" + file;
    dbf::Cursor table;
    dbf::CursorOptions o;
    o.readOnly = true;
    o.password = password;
    o.naturalOrder = true;
    // If no file matches in any case, the plain path is passed on and the failure arises in open,
    // with the expected name.
    table.open(dbf::os::resolveExisting(path).value_or(path), o);
    for (table.first(); !table.eof(); table.next()) row(table);
}

}  // namespace

InstallerTables InstallerTables::load(const std::string &folder, const std::string &password) {
    namespace S = fields::AllSystemSettings;
    namespace A = fields::AllSchools;
    namespace U = fields::AllAuths;
    InstallerTables t;
    readRows(folder, std::string(S::Table::fileName), password, [&](dbf::Cursor &c) {
        CustomerRecord r;
        r.code = core::trimmedText(c, S::LEA_NUM.name);
        r.name = core::trimmedText(c, S::LEA.name);
        r.vorn = core::logicalField(c, S::VORN.name);
        // A package made before the address travelled with the customer's settings has none.
        if (c.fieldIndex(S::RETURNS_TO.name) >= 0) r.returnsAddress = core::trimmedText(c, S::RETURNS_TO.name);
        // Values are stored by field position, so entry 0 is the table's first field; skipping one
        // would shift the copy made from them.
        for (int i = 0; i < static_cast<int>(c.fields().size()); ++i) r.fields.push_back(c.field(i));
        t.customers_.push_back(std::move(r));
    });
    readRows(folder, std::string(A::Table::fileName), password, [&](dbf::Cursor &c) {
        t.schools_.push_back({core::trimmedText(c, A::LEA_NUM.name), core::trimmedText(c, A::SCHOOL_NUM.name),
                              core::trimmedText(c, A::NAME.name), core::trimmedText(c, A::TYPE.name)});
    });
    readRows(folder, std::string(U::Table::fileName), password, [&](dbf::Cursor &c) {
        t.authorities_.push_back({core::trimmedText(c, U::VORN_ID.name), core::trimmedText(c, U::LEA_NUM.name),
                                  core::trimmedText(c, U::LEA.name)});
    });
    return t;
}

// The first match wins and null means an unknown code. The pointer leads into the vector, so
// adding or removing customers can invalidate it.
const CustomerRecord *InstallerTables::customer(const std::string &code) const {
    for (const CustomerRecord &c : customers_)
        if (c.code == code) return &c;
    return nullptr;
}

// Both the customer code and the number must match; a school listed under another customer is not
// found. The pointer has the same limits as that of customer().
const SchoolRecord *InstallerTables::school(const std::string &code, const std::string &number) const {
    for (const SchoolRecord &s : schools_)
        if (s.la == code && s.number == number) return &s;
    return nullptr;
}

// Returns copies, which stay valid whatever happens to the tables; an unknown code gives an empty
// list.
std::vector<SchoolRecord> InstallerTables::schoolsOf(const std::string &la) const {
    std::vector<SchoolRecord> out;
    for (const SchoolRecord &s : schools_)
        if (s.la == la) out.push_back(s);
    return out;
}

std::vector<AuthorityRecord> InstallerTables::authoritiesOf(const std::string &vornId) const {
    std::vector<AuthorityRecord> out;
    for (const AuthorityRecord &a : authorities_)
        if (a.vornId == vornId) out.push_back(a);
    return out;
}

}  // namespace tarlo::setup
