#pragma once
// Small real tables for the component tests: pupils with surnames, History and NeedsHistory
// rows, the shipped level tables and audit methods.

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/GlobalVariables.h"
#include "core/conversions/LevelTable.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/conversions/ReferenceData.h"

namespace tarlo::components::test {

class Scratch {
public:
    Scratch() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarlo-components-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct PupilRow {
    std::string school, surname, forename;
};

// Pupils.dbf in the catalogue's layout, pupil ids from 1 in the order given.
inline std::string makePupils(const Scratch &dir, const std::vector<PupilRow> &rows) {
    const std::string path = dir.file("Pupils.dbf");
    const core::TableDecl &decl = core::test::declOf("Pupils.dbf");
    dbf::Cursor::create(path, core::engineFields(decl), core::engineTags(decl));
    dbf::Cursor c;
    c.open(path);
    double id = 0;
    for (const PupilRow &r : rows) {
        c.append();
        c.setField("SCHOOL_NUM", dbf::Value::text(r.school));
        c.setField("SURNAME", dbf::Value::text(r.surname));
        c.setField("FORENAME", dbf::Value::text(r.forename));
        c.setField("PUPIL_ID", dbf::Value::number(++id));
        c.post();
    }
    c.close();
    return path;
}

struct HistoryRow {
    double oldValue = 0, newValue = 0;  // codes (History) ...
    std::string oldText, newText;       // ... or need codes (NeedsHistory)
    double timeStamp = 40725.5;
    int method = 1;
    int user = 1, computer = 1;
};

// History_2011.dbf (or NeedsHistory_2011.dbf) with rows for pupil 1's READ_T1 (or LEARN_DIFF),
// given newest first; time stamps count down from the first row's when they are all equal.
inline std::string makeHistory(const Scratch &dir, std::vector<HistoryRow> rows, bool needs = false) {
    const std::string name = needs ? "NeedsHistory_2011.dbf" : "History_2011.dbf";
    const std::string path = dir.file(name);
    const core::TableDecl &decl = core::test::declOf(name);
    dbf::Cursor::create(path, core::engineFields(decl), core::engineTags(decl));
    dbf::Cursor c;
    c.open(path);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HistoryRow &r = rows[i];
        c.append();
        c.setField("PUPIL_ID", dbf::Value::number(1));
        if (needs) {
            c.setField("NEED", dbf::Value::text("LEARN_DIFF"));
            c.setField("OLD_VALUE", dbf::Value::text(r.oldText));
            c.setField("NEW_VALUE", dbf::Value::text(r.newText));
        } else {
            c.setField("SUBJECT", dbf::Value::text("READ_T1"));
            c.setField("OLD_VALUE", dbf::Value::number(r.oldValue));
            c.setField("NEW_VALUE", dbf::Value::number(r.newValue));
        }
        c.setField("TIMESTAMP", dbf::Value::number(r.timeStamp - static_cast<double>(i) / 24));
        c.setField("USER_ID", dbf::Value::number(r.user));
        c.setField("METHOD_ID", dbf::Value::number(r.method));
        c.setField("COMP_ID", dbf::Value::number(r.computer));
        c.post();
    }
    c.close();
    return path;
}

// The history table as the windows that open the history hand it over: in its pupil order,
// newest first, filtered to one pupil's value.
inline void openHistory(dbf::Cursor &c, const std::string &path, bool needs = false) {
    c.open(path);
    c.setOrder(needs ? "PUPNEEDDAT" : "PUPSUBDATM");
    c.setFilter(needs ? "(PUPIL_ID=1).and.(NEED=PadR(\"LEARN_DIFF\",10,\" \"))"
                      : "(PUPIL_ID=1).and.(SUBJECT=PadR(\"READ_T1\",10,\" \"))");
}

inline core::LevelTable levelTable(const std::string &csv) {
    std::vector<core::LevelRow> rows;
    for (const core::test::CsvRow &r : core::test::readReferenceCsv(csv))
        rows.push_back({std::stoi(r.at("PKEY")), r.at("PLEVEL"), std::stod(r.at("PSCORE")), r.at("FULL") == "T",
                        r.at("NC_ONLY") == "T", r.at("PSD") == "T"});
    return core::LevelTable(rows);
}

// AuditMethodList and MethodDescriptions from the shipped Methods table; two users, two computers.
inline core::AuditGlobals auditGlobals() {
    core::AuditGlobals a;
    for (const core::test::CsvRow &r : core::test::readReferenceCsv("Methods.csv")) {
        const auto id = static_cast<std::size_t>(std::stoi(r.at("METHOD_ID")));
        a.AuditMethodList.resize(std::max(a.AuditMethodList.size(), id + 1));
        a.MethodDescriptions.resize(a.AuditMethodList.size());
        a.AuditMethodList[id] = r.at("AUDIT_TYPE");
        a.MethodDescriptions[id] = r.at("METHOD");
    }
    a.UserNameList = {"0001=Price, Alison", "2=Okafor, Ben"};
    a.ComputerNameList = {"1=OFFICE-PC", "2=CLASS3-LAPTOP"};
    return a;
}

inline int methodId(const core::AuditGlobals &a, const std::string &name) {
    for (std::size_t i = 0; i < a.AuditMethodList.size(); ++i)
        if (a.AuditMethodList[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace tarlo::components::test
