#pragma once
// The School demo tree with the per-pupil window's tables open on the first pupil, whose notes
// and qualifications are cleared so that each test writes its own, and a fixed "today".

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/CursorReading.h"
#include "core/base/DayNumber.h"
#include "core/base/Text.h"
#include "core/lookups/ListLoaders.h"
#include "core/modules/TableComponent.h"
#include "core/pupildata/AuditMethods.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {

using shell::test::column;
using shell::test::number;
using shell::test::text;
using ::tarlo::test::ScriptedUserInterface;

// Appends a row to a table of the tree as another program would (fields by name).
inline void appendRow(const std::string &path, const std::map<std::string, dbf::Value> &values) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = shell::test::kPassword;
    c.open(path, o);
    c.append();
    for (const auto &[name, value] : values) c.setField(name, value);
    c.post();
    c.close();
}

struct AdditionalWorld {
    AdditionalWorld() {
        methodScope =
            std::make_unique<core::AuditMethodScope>(t.ctx.audit, core::auditMethodId(t.ctx.audit, "AUD_ManualEdit"));
        openPupilWindowTables(pupils::pupilWindowTables(t.ctx), false);
        pupil = pupilTable().field("PUPIL_ID").asNumber();
        for (core::TableComponent *table : {&notes(), &quals()})
            for (table->first(); !table->isEmpty(); table->first()) table->deleteRecord();
        core::LoadQualificationTypes(core::listLoaderParts(t.ctx));
    }

    core::TableComponent &pupilTable() { return t.ctx.dmPupilData.taMinus0; }
    core::TableComponent &notes() { return t.ctx.dmPupilData.taNotes; }
    core::TableComponent &quals() { return t.ctx.dmPupilData.taAddQuals; }
    core::TableComponent &userTypes() { return t.ctx.dmPupilData.taUserQualTypes; }
    std::string data(const std::string &relative) const { return t.tree.data(relative); }
    std::string forename() { return core::trimmedText(pupilTable(), "FORENAME"); }
    std::string surname() { return core::trimmedText(pupilTable(), "SURNAME"); }

    // The pupil's year group, as another writer would store it.
    void setYearGroup(int yearGroup) {
        pupilTable().edit();
        pupilTable().setField("YEAR_GRP", number(yearGroup));
        pupilTable().post();
    }

    // A note of the pupil written as another user would.
    void addNote(const std::string &note, dbf::Date created, dbf::Date updated = {}) {
        notes().append();
        notes().setField("PUPIL_ID", number(pupil));
        notes().setField("CREATED", dbf::Value::date(created));
        if (!updated.isBlank()) notes().setField("UPDATED", dbf::Value::date(updated));
        notes().setField("INDEX_DATE", dbf::Value::date(updated.isBlank() ? created : updated));
        notes().setField("NOTE", text(note));
        notes().post();
    }

    void addQual(double pupilId, const std::string &year, const std::string &type, const std::string &ncYear = "Y05") {
        appendRow(data("Data/PPD/ADDQUALS.DBF"), {{"PUPIL_ID", number(pupilId)},
                                                  {"ACAD_YEAR", text(year)},
                                                  {"QUAL_NCYR", text(ncYear)},
                                                  {"QUAL_TYPE", text(type)},
                                                  {"NQF_LEVEL", text("Entry 1")},
                                                  {"QUAL_NOTE", text("Details")}});
    }

    // The user types' table open in TYPE order, on `type` (false when there is none).
    bool onUserType(const std::string &type) {
        core::TableComponent &types = userTypes();
        types.setIndexName("TYPE");
        if (!types.isOpen()) types.open();
        for (types.first(); !types.eof(); types.next())
            if (core::trimmedText(types, "TYPE") == type) return true;
        return false;
    }

    static core::DayClock clockAt(int year, int month, int day) {
        return [=] { return core::dayNumber(year, month, day, 10, 30); };
    }

    PupilTree t;
    std::unique_ptr<core::AuditMethodScope> methodScope;
    double pupil = 0;
};

}  // namespace tarlo::pupils::test
