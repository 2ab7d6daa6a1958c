// The per-pupil window's two everyday operations on a school tree with 16 earlier years:
// saving one pupil's 78 changed results and targets with their audit (one post, 78 History rows),
// and moving to another pupil while the 16 earlier year tables follow it, either linked to the
// current year or scoped by the scroll handler. Moving has to stay well under 50 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/modules/PupilKey.h"
#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/audit/AuditTrail.h"
#include "core/pupildata/ContextBinding.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/PupilDataHandlers.h"
#include "core/pupildata/YearTables.h"
#include "tests/core/context/ContextTestSupport.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/support/ScriptedUserInterface.h"

namespace {

namespace fixture = tarlo::core::test;
using namespace tarlo;
using namespace tarlo::core;

// Pupil ids run from 1 to this number. It has to stay even for the save benchmark, whose targets
// depend on the parity of the round.
constexpr int kPupils = 300;
constexpr int kEarlierYears = 16;

// One tree serves both benchmarks. The audit trail and the handlers hold lambdas that capture this
// object, so it must stay at one address; handlers is declared after audit because it uses it and
// has to go first.
struct SchoolTree {
    fixture::Sandbox box;
    AppContext ctx{box.app()};
    YearLookupLists lists;
    // The clock that the audit trail and the handlers read, in days. It moves only when the save
    // benchmark advances it.
    double now = dayNumber(2020, 3, 2, 9, 0);
    tarlo::test::ScriptedUserInterface ui;
    std::unique_ptr<AuditTrail> audit;
    std::unique_ptr<PupilDataHandlers> handlers;

    SchoolTree() {
        fixture::makeTree(box.at("data"));
        fixture::writeIni(box.app(), box.at("data"));
        std::string message;
        if (!ReadDataDirectory(ctx, message)) throw std::runtime_error(message);
        ctx.years.EffectiveYear = ctx.years.SystemYear = 2020;
        // 2004 is 2020 less kEarlierYears, so these values belong together.
        SetEffectiveYear(ctx, lists, "2004", nullptr);
        // Each row adds one entry to every one of these lists, so an index means the same method
        // in all of them.
        for (auto &row : fixture::readReferenceCsv("Methods.csv")) {
            ctx.audit.AuditMethodList.push_back(row["AUDIT_TYPE"]);
            ctx.audit.MethodNeedsFlags.push_back(row["TARLONEEDS"] == "T");
            ctx.audit.MethodResultsFlags.push_back(row["RESULTS"] == "T");
            ctx.audit.MethodTargets1Flags.push_back(row["TARGETS1"] == "T");
            ctx.audit.MethodTargets2Flags.push_back(row["TARGETS2"] == "T");
            ctx.audit.MethodBaselineFlags.push_back(row["BASELINE"] == "T");
            ctx.audit.MethodLogImportFlags.push_back(row["LOG_IMPORT"] == "T");
        }
        // The two lists share an index as well. They are filled before the year tables because
        // fillYear writes the result fields named here.
        for (auto &row : fixture::readReferenceCsv("PAspects.csv")) {
            ctx.aspects.AspectResultFields.push_back(row["RES_FNM"]);
            ctx.aspects.AspectTargetPrefixes.push_back(row["TGT_FNM"]);
        }
        ctx.targets.CurrentTargetsOn = ctx.targets.YearAheadTargetsOn = true;

        TdmPupilData &pd = ctx.dmPupilData;
        // Slot 0 is the current year and slots 1 to 16 the earlier ones, which makes 17 tables.
        for (int slot = 0; slot <= kEarlierYears; ++slot) {
            pd.taMinus(slot).createTable();
            fillYear(pd.taMinus(slot), slot);
        }
        ctx.dmAudit.taHistoryMinus(0).createTable();
        ctx.dmAudit.taTarloNeedsHistoryMinus(0).createTable();
        pd.taGcse.createTable();
        pd.taPupils.createTable();

        audit = std::make_unique<AuditTrail>(ctx, [this] { return now; });
        handlers = std::make_unique<PupilDataHandlers>(core::pupilDataHandlerParts(ctx), ui, audit.get(),
                                                       [this] { return now; });
        ctx.audit.CurrentAuditMethod = auditMethodId(ctx.audit, "AUD_ManualEdit");
        pd.taMinus0.open();
        OpenYearTables(core::yearTableSet(ctx));
    }

    // Writes through a cursor of its own, before the table component is opened. All results of a
    // row share one value from 1 to 20: pupil 5 in slot 16 gets 21 % 20 + 1 = 2.
    void fillYear(TableComponent &table, int slot) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = ctx.tablePassword();
        c.open(table.filePath(), o);
        for (int id = 1; id <= kPupils; ++id) {
            c.append();
            c.setField("PUPIL_ID", dbf::Value::number(id));
            c.setField("SURNAME", dbf::Value::text("Pupil" + std::to_string(id)));
            c.setField("OTHERNEED1", dbf::Value::text("None"));
            c.setField("OTHERNEED2", dbf::Value::text("None"));
            for (const std::string &field : ctx.aspects.AspectResultFields)
                c.setField(field, dbf::Value::number((id + slot) % 20 + 1));
            c.post();
        }
        c.close();
    }
};

SchoolTree &tree() {
    // Built on first use and kept, so saved values, History rows and the linking of the tables
    // carry over between benchmarks. Each benchmark therefore sets the linking it needs.
    static const auto t = std::make_unique<SchoolTree>();
    return *t;
}

void SavePupilWithAuditedResultsAndTargets(benchmark::State &state) {
    SchoolTree &t = tree();
    TableComponent &year = t.ctx.dmPupilData.taMinus0;
    LinkYearTablesToCurrentYear(core::yearTableSet(t.ctx));
    TableComponent &history = t.ctx.dmAudit.taHistoryMinus(0);
    history.open();
    // History may already hold rows from an earlier call of this function, so only the growth is
    // counted.
    const std::uint32_t rowsBefore = history.recordCount();
    int round = 0;
    for (auto _ : state) {
        ++round;
        // Cycles through the pupils: round 1 takes id 2, round 299 id 300, round 300 id 1.
        year.seek(core::pupilKey(round % kPupils + 1));
        t.handlers->BeginEdit(year);
        // Every value moves away from what the record holds: 78 rows.
        for (std::size_t i = 0; i < 26; ++i) {
            // The result always changes and ends up between 21 and 40: 7 becomes 28, 28 becomes
            // 29, 40 becomes 21. The lists are indexed unchecked, so PAspects.csv must supply at
            // least 26 rows.
            const int value = static_cast<int>(year.field(t.ctx.aspects.AspectResultFields[i]).asNumber()) % 20 + 21;
            year.setField(t.ctx.aspects.AspectResultFields[i], dbf::Value::number(value));
            // With value 28 in round 1 the targets are 30 and 32. A pupil always comes up in
            // rounds of the same parity, so its targets move whenever its result does.
            year.setField(t.ctx.aspects.AspectTargetPrefixes[i] + "_T1", dbf::Value::number(value + round % 2 + 1));
            year.setField(t.ctx.aspects.AspectTargetPrefixes[i] + "_T2", dbf::Value::number(value + round % 2 + 3));
        }
        year.post();
        // About 8.6 seconds, so that successive saves carry different times.
        t.now += 1e-4;
    }
    state.counters["history rows per save"] =
        static_cast<double>(history.recordCount() - rowsBefore) / static_cast<double>(round);
}

// Arg 1: linked to taMinus0; arg 0: unlinked and scoped by taMinus0's scroll handler.
void MoveToAnotherPupilWith16EarlierYears(benchmark::State &state) {
    SchoolTree &t = tree();
    if (state.range(0))
        LinkYearTablesToCurrentYear(core::yearTableSet(t.ctx));
    else
        UnlinkYearTables(core::yearTableSet(t.ctx));
    TableComponent &year = t.ctx.dmPupilData.taMinus0;
    TableComponent &oldest = t.ctx.dmPupilData.taMinus(kEarlierYears);
    year.first();
    for (auto _ : state) {
        // At the last pupil the move wraps round to the first, and that jump is timed like any
        // other move.
        if (!year.next()) year.first();
        benchmark::DoNotOptimize(oldest.field("READING"));
    }
    // Checked once, after the timing: had the oldest table not followed, the figure would describe
    // a cheaper move than the one meant.
    if (oldest.field("PUPIL_ID").asNumber() != year.field("PUPIL_ID").asNumber())
        state.SkipWithError("the oldest year does not show the current pupil");
    state.counters["year tables"] = kEarlierYears;
}

}  // namespace

BENCHMARK(SavePupilWithAuditedResultsAndTargets)->Unit(benchmark::kMillisecond);
// The linked case runs before the unlinked one.
BENCHMARK(MoveToAnotherPupilWith16EarlierYears)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
