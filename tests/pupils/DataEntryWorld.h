#pragma once
// The year-data frame's logic over the School demo tree: the window's tables open on the first
// pupil, whose History rows of the current year are cleared so that each test writes its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/audit/AuditTrail.h"
#include "core/base/DayNumber.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/PupilDataHandlers.h"
#include "pupils/DataEntry.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "tests/support/StubPupilWindowHost.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {

constexpr int kReading = 0, kWriting = 1, kSpeaking = 2, kListening = 3, kPshe = 21, kRe = 22;

// The year-data frame always shows the current year.
struct Host : tarlo::test::StubPupilWindowHost {
    Host() { year = 0; }
};

inline int results(int aspect) { return entryOf(EntryKind::Result, aspect); }
inline int target1(int aspect) { return entryOf(EntryKind::Target1, aspect); }

struct World {
    explicit World(bool editable = true) {
        // The window runs under AUD_ManualEdit, which opens the year tables of the history shown.
        methodScope = std::make_unique<core::AuditMethodScope>(t.ctx.audit, method("AUD_ManualEdit"));
        openPupilWindowTables(pupils::pupilWindowTables(t.ctx), false);
        year = t.ctx.years.EffectiveYear;
        pupil = current().field("PUPIL_ID").asNumber();
        clearHistory(0);
        host.m.PupilDataAccess = editable ? "Edit" : "View";
        host.m.PupilDataEditable = editable;
        entry = std::make_unique<DataEntry>(dataEntryData(t.ctx), t.ui,
                                            DataEntryServices{t.handlers(), t.startup->auditTrail()});
        entry->InitialiseDataEntryFrame(host);
        entry->prepare(host.m);
        entry->RefreshDataEntry();
    }

    core::TableComponent &current() { return t.ctx.dmPupilData.taMinus0; }
    core::TableComponent &history(int slot) { return t.ctx.dmAudit.taHistoryMinus(slot); }
    int method(const char *name) const { return core::auditMethodId(t.ctx.audit, name); }
    std::string description(const char *name) const {
        return t.ctx.audit.MethodDescriptions.at(static_cast<std::size_t>(method(name)));
    }

    // The pupil's History rows of the year go, so that each test writes its own.
    void clearHistory(int slot) {
        core::TableComponent &h = history(slot);
        core::openHistory(h, "PUPSUBDATM");
        h.setScope(core::pupilKey(pupil), core::pupilKey(pupil));
        for (h.first(); !h.isEmpty() && !h.eof(); h.first()) h.deleteRecord();
        h.clearScope();
    }

    // A History row of the pupil, `minutes` after 1 March of the year.
    double addHistory(const std::string &field, const char *methodName, int minutes, int slot = 0) {
        core::TableComponent &h = history(slot);
        core::openHistory(h, "PUPSUBDATM");
        const double stamp = core::dayNumber(year, 3, 1, 9, 0) + minutes / 1440.0;
        h.append();
        h.setField("PUPIL_ID", dbf::Value::number(pupil));
        h.setField("SUBJECT", dbf::Value::text(field));
        h.setField("METHOD_ID", dbf::Value::number(method(methodName)));
        h.setField("TIMESTAMP", dbf::Value::number(stamp));
        h.setField("USER_ID", dbf::Value::number(1));
        h.setField("COMP_ID", dbf::Value::number(1));
        h.post();
        return stamp;
    }

    // Writes fields of the pupil's current-year record as another writer would.
    void store(const std::vector<std::pair<std::string, int>> &values) {
        current().edit();
        for (const auto &[field, code] : values)
            current().setField(field,
                               code > 0 ? dbf::Value::number(code) : dbf::Value::blankOf(dbf::ValueType::Number));
        current().post();
    }

    // Level codes of a scale: the first key that is a number above 0 and not in `notIn`.
    int codeOnly(const core::StringList &in, const core::StringList &notIn) const {
        for (const std::string &k : in)
            if (!k.empty() && k != "0" && std::find(notIn.begin(), notIn.end(), k) == notIn.end()) return std::stoi(k);
        return 0;
    }
    int anyCode(int aspect, int other) const {
        const core::StringList &keys = t.ctx.lookups.AspectLevelTypes[static_cast<std::size_t>(aspect)] == 1
                                           ? t.ctx.lookups.PsdLevelKeys
                                           : t.ctx.lookups.FullLevelKeys;
        for (const std::string &k : keys)
            if (!k.empty() && k != "0" && std::stoi(k) != other) return std::stoi(k);
        return 0;
    }

    PupilTree t;
    Host host;
    int year = 0;
    double pupil = 0;
    std::unique_ptr<core::AuditMethodScope> methodScope;
    std::unique_ptr<DataEntry> entry;
};

inline std::string y(int year) { return std::to_string(year); }

// Two unverified automatic current-year targets (Reading, Writing).
struct AutoTargetWorld : World {
    AutoTargetWorld() {
        t.ctx.targets.CurrentTargetsOn = true;
        t.ctx.targets.AutoTargets1Stamp = "01/03/" + y(year);
        code1 = anyCode(kReading, 0);
        code2 = anyCode(kWriting, code1);
        // Written as the generation writes them: its own History rows, the record not verified.
        core::AuditMethodScope generation(t.ctx.audit, method("AUD_AutoTargets"));
        current().edit();
        current().setField("TGT1_VERFD", dbf::Value::logical(false));
        current().setField("READ_T1", dbf::Value::number(code1));
        current().setField("WRITE_T1", dbf::Value::number(code2));
        current().post();
        entry->RefreshDataEntry();
    }
    int code1 = 0, code2 = 0;
};

}  // namespace tarlo::pupils::test
