#pragma once
// A data tree in a private folder with the pupil data and audit tables of the effective year and
// the year before, a context that has read it (audit methods and aspects from the shipped
// reference data), a fixed clock, a scripted user and the pupil data module's handlers with the
// audit trail bound to its tables.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/audit/AuditTrail.h"
#include "core/pupildata/ContextBinding.h"
#include "core/base/DayNumber.h"
#include "core/pupildata/PupilDataHandlers.h"
#include "tests/core/context/ContextTestSupport.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/support/ScriptedUserInterface.h"
#include "core/modules/PupilKey.h"

namespace tarlo::core::test {

using Fields = std::vector<std::pair<std::string, dbf::Value>>;

inline dbf::Value num(double d) { return dbf::Value::number(d); }
inline dbf::Value txt(std::string s) { return dbf::Value::text(std::move(s)); }
inline dbf::Value yes() { return dbf::Value::logical(true); }
inline dbf::Value day(int y, int m, int d) { return dbf::Value::date(dbf::Date::fromYmd(y, m, d)); }

inline void loadAuditMethods(AuditGlobals &g) {
    for (auto &row : readReferenceCsv("Methods.csv")) {
        g.AuditMethodList.push_back(row["AUDIT_TYPE"]);
        g.MethodNeedsFlags.push_back(row["TARLONEEDS"] == "T");
        g.MethodResultsFlags.push_back(row["RESULTS"] == "T");
        g.MethodTargets1Flags.push_back(row["TARGETS1"] == "T");
        g.MethodTargets2Flags.push_back(row["TARGETS2"] == "T");
        g.MethodBaselineFlags.push_back(row["BASELINE"] == "T");
        g.MethodLogImportFlags.push_back(row["LOG_IMPORT"] == "T");
    }
}

inline void loadAspects(AspectVocabulary &v) {
    for (auto &row : readReferenceCsv("PAspects.csv")) {
        v.AspectResultFields.push_back(row["RES_FNM"]);
        v.AspectTargetPrefixes.push_back(row["TGT_FNM"]);
    }
    v.OtherNeedCodes = {"None", "HI", "VI", "MSI", "PD"};
}

struct HistoryLine {
    double pupilId;
    std::string subject;
    int oldValue, newValue;
    double stamp;
    int userId, methodId, compId;
};

struct NeedsLine {
    double pupilId;
    std::string need, oldValue, newValue;
    int methodId;
};

inline std::string trimmed(const dbf::Value &v) {
    std::string s = v.asText();
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// One process's view of the shared tree: a context, its handlers and audit trail.
class PupilDataWorld {
public:
    // `root` empty: a tree of its own in a new sandbox; otherwise the tree another world made.
    explicit PupilDataWorld(int effectiveYear = 2011, int systemYear = 2011,
                            const std::string &sharedApp = {})
        : app_(sharedApp.empty() ? box_.app() : sharedApp), ctx(app_) {
        if (sharedApp.empty()) {
            makeTree(box_.at("data"));
            writeIni(app_, box_.at("data"));
        }
        std::string message;
        if (!ReadDataDirectory(ctx, message)) throw std::runtime_error(message);
        ctx.years.EffectiveYear = effectiveYear;
        ctx.years.SystemYear = systemYear;
        SetEffectiveYear(ctx, lists, "2005", nullptr);
        loadAuditMethods(ctx.audit);
        loadAspects(ctx.aspects);
        ctx.targets.CurrentTargetsOn = true;
        ctx.targets.YearAheadTargetsOn = true;
        ctx.user.CurrentUserId = 7;
        ctx.computer.ComputerId = 3;
        audit = std::make_unique<AuditTrail>(ctx, [this] { return now; });
        handlers = std::make_unique<PupilDataHandlers>(core::pupilDataHandlerParts(ctx), ui, audit.get(),
                                                       [this] { return now; });
        if (sharedApp.empty()) createTables();
    }
    ~PupilDataWorld() {
        handlers.reset();
        audit.reset();
    }

    std::string app() const { return app_; }

    int method(std::string_view name) const {
        for (std::size_t i = 0; i < ctx.audit.AuditMethodList.size(); ++i)
            if (ctx.audit.AuditMethodList[i] == name) return static_cast<int>(i);
        throw std::runtime_error("no method " + std::string(name));
    }
    void useMethod(std::string_view name) { ctx.audit.CurrentAuditMethod = method(name); }

    void createTables() {
        TdmPupilData &pd = ctx.dmPupilData;
        for (int slot : {0, 1}) {
            pd.taMinus(slot).createTable();
            ctx.dmAudit.taHistoryMinus(slot).createTable();
        }
        ctx.dmAudit.taTarloNeedsHistoryMinus(0).createTable();
        ctx.dmAudit.taTarloNeedsHistoryMinus(1).createTable();
        ctx.dmAudit.taImportLog.createTable();
        pd.taPupils.createTable();
        pd.taGcse.createTable();
        pd.taPupilCounter.createTable();
        append(pd.taPupilCounter, {{"NXTPUPILID", num(100)}});
    }

    // Adds a record to the component's file through a cursor of its own, so that no handler runs.
    void append(TableComponent &component, const Fields &fields) {
        dbf::Cursor c;
        c.open(component.filePath(), options());
        c.append();
        for (const auto &[name, value] : fields) c.setField(name, value);
        c.post();
        c.close();
    }

    // A pupil's record in the year table of `slot`, with needs "None" and the given fields.
    void addYearRecord(int slot, double pupilId, Fields fields = {}) {
        fields.insert(fields.begin(), {{"PUPIL_ID", num(pupilId)},
                                       {"OTHERNEED1", txt("None")},
                                       {"OTHERNEED2", txt("None")},
                                       {"PROVISION", txt("Special school")}});
        append(ctx.dmPupilData.taMinus(slot), fields);
    }

    std::vector<HistoryLine> history(int slot) {
        std::vector<HistoryLine> out;
        forEach(ctx.dmAudit.taHistoryMinus(slot), [&](dbf::Cursor &c) {
            out.push_back({c.field("PUPIL_ID").asNumber(), trimmed(c.field("SUBJECT")), number(c, "OLD_VALUE"),
                           number(c, "NEW_VALUE"), c.field("TIMESTAMP").asNumber(), number(c, "USER_ID"),
                           number(c, "METHOD_ID"), number(c, "COMP_ID")});
        });
        return out;
    }

    std::vector<NeedsLine> needsHistory(int slot) {
        std::vector<NeedsLine> out;
        forEach(ctx.dmAudit.taTarloNeedsHistoryMinus(slot), [&](dbf::Cursor &c) {
            out.push_back({c.field("PUPIL_ID").asNumber(), trimmed(c.field("NEED")), trimmed(c.field("OLD_VALUE")),
                           trimmed(c.field("NEW_VALUE")), number(c, "METHOD_ID")});
        });
        return out;
    }

    // A field of the pupil's record as the file holds it.
    dbf::Value stored(TableComponent &component, double pupilId, const std::string &field) {
        dbf::Value out;
        forEach(component, [&](dbf::Cursor &c) {
            if (c.field("PUPIL_ID").asNumber() == pupilId) out = c.field(field);
        });
        return out;
    }

    // Opens the component (its handlers bound) and goes to the pupil.
    TableComponent &openAt(TableComponent &table, double pupilId) {
        if (!table.isOpen()) table.open();
        if (table.order() != "PUPIL_ID") table.setOrder("PUPIL_ID");
        EXPECT_TRUE(table.seek(core::pupilKey(pupilId))) << pupilId;
        return table;
    }

    // The per-pupil window's view: taMinus0 on the pupil, and the year table of `slot` (a
    // detail of taMinus0 for slot > 0) showing the pupil's record.
    TableComponent &openPupil(int slot, double pupilId) {
        openAt(ctx.dmPupilData.taMinus0, pupilId);
        TableComponent &table = ctx.dmPupilData.taMinus(slot);
        if (!table.isOpen()) table.open();
        EXPECT_FALSE(table.isEmpty()) << "slot " << slot;
        if (!table.isEmpty()) {
            EXPECT_EQ(table.field("PUPIL_ID").asNumber(), pupilId);
        }
        return table;
    }

    dbf::CursorOptions options() const {
        dbf::CursorOptions o;
        o.password = ctx.tablePassword();
        return o;
    }

private:
    static int number(const dbf::Cursor &c, const char *field) {
        return static_cast<int>(std::lround(c.field(field).asNumber()));
    }

    template <class F>
    void forEach(TableComponent &component, F &&f) {
        dbf::Cursor c;
        c.open(component.filePath(), options());
        c.setOrder({});
        for (c.first(); !c.eof(); c.next()) f(c);
        c.close();
    }

    Sandbox box_;
    std::string app_;

public:
    AppContext ctx;
    YearLookupLists lists;
    double now = dayNumber(2011, 3, 15, 10, 30);
    tarlo::test::ScriptedUserInterface ui;
    std::unique_ptr<AuditTrail> audit;
    std::unique_ptr<PupilDataHandlers> handlers;
};

}  // namespace tarlo::core::test
