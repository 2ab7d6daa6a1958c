#pragma once
// F7: the expected-level generation's SYN pupils, shared by the logic and the Qt tests.

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/ExpectedLevels.h"
#include "analysis/ExpectedLevelsContext.h"
#include "core/audit/AuditTrail.h"
#include "core/base/Text.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {

// F7: READING, year group 6, PUPIL_ID 1-6. Last year's code: A 9, B 9, C 14, D none, E 9, F 9.
// B has a hand-set T1 12, E an unverified generated T1 13, F a verified generated T1 13.
inline std::vector<SynPupil> f7() {
    const char *names[] = {"Avon", "Bure", "Cam", "Dee", "Exe", "Fal"};
    const int last[] = {9, 9, 14, 0, 9, 9};
    std::vector<SynPupil> out;
    for (int i = 0; i < 6; ++i) {
        SynPupil p;
        p.surname = names[i];
        p.forename = "Al";
        p.yearGroup = 6;
        if (last[i]) p.codes[1]["READING"] = last[i];
        out.push_back(p);
    }
    return out;
}

struct F7 {
    F7() : t(f7()) {
        core::AppContext &ctx = t.ctx;
        ctx.targets.CurrentTargetsOn = ctx.targets.YearAheadTargetsOn = true;
        ctx.targets.AutoTargets1On = ctx.targets.AutoTargets2On = true;
        ctx.targets.AutoTargets1Stamp = ctx.targets.AutoTargets2Stamp = "2010-10-01T08:00:00";
        core::OpenYearTablesUpTo(core::yearTableSet(ctx), 1);
        core::TableComponent &m = ctx.dmPupilData.taMinus0;
        if (!m.isOpen()) m.open();
        m.setOrder("SCHNAMEPUP");
        target = readingTarget(ctx);
        // The targets as people and an earlier run left them, each with its History row.
        setTarget(2, 12, "AUD_ManualEdit", false);
        setTarget(5, 13, "AUD_AutoTargets", false);
        setTarget(6, 13, "AUD_AutoTargets", true);
        ctx.audit.CurrentAuditMethod = core::auditMethodId(ctx.audit, "AUD_AutoTargets");
        m.setOrder("PUPIL_ID");
        m.first();
    }
    static std::string readingTarget(const core::AppContext &ctx) {
        for (std::size_t i = 0; i < ctx.aspects.AspectResultFields.size(); ++i)
            if (ctx.aspects.AspectResultFields[i] == "READING") return ctx.aspects.AspectTargetPrefixes[i];
        return {};
    }
    core::TableComponent &year() { return t.ctx.dmPupilData.taMinus0; }
    void setTarget(int pupil, int code, const char *method, bool verified) {
        core::TableComponent &m = year();
        m.setOrder("PUPIL_ID");
        ASSERT_TRUE(m.seek(core::pupilKey(pupil)));
        t.ctx.audit.CurrentAuditMethod = core::auditMethodId(t.ctx.audit, method);
        m.edit();
        m.setField(target + "_T1", dbf::Value::number(code));
        m.setField("TGT1_VERFD", dbf::Value::logical(verified));
        m.post();
    }
    int code(int pupil, const std::string &suffix) {
        core::TableComponent &m = year();
        EXPECT_TRUE(m.seek(core::pupilKey(pupil)));
        const dbf::Value v = m.field(target + suffix);
        return v.isBlank() ? 0 : static_cast<int>(v.asNumber());
    }
    bool verified(int pupil, int kind) {
        core::TableComponent &m = year();
        EXPECT_TRUE(m.seek(core::pupilKey(pupil)));
        return m.field(kind == 1 ? "TGT1_VERFD" : "TGT2_VERFD").asLogical();
    }
    // History rows of the generation for the READING targets: "<pupil> <field> <old>><new>", sorted.
    std::vector<std::string> autoRows() {
        core::TableComponent &h = t.ctx.dmAudit.taHistoryMinus(0);
        core::openHistory(h, "PUPSUBDATM");
        const int method = core::auditMethodId(t.ctx.audit, "AUD_AutoTargets");
        std::vector<std::string> rows;
        for (bool on = h.first(); on && !h.eof(); on = h.next()) {
            const std::string subject = core::trimmedRight(h.field("SUBJECT").asText());
            if (static_cast<int>(h.field("METHOD_ID").asNumber()) != method ||
                (subject != target + "_T1" && subject != target + "_T2"))
                continue;
            auto n = [&](const char *f) { return std::to_string(static_cast<int>(h.field(f).asNumber())); };
            rows.push_back(n("PUPIL_ID") + " " + subject.substr(target.size()) + " " + n("OLD_VALUE") + ">" +
                           n("NEW_VALUE"));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The rows `after` holds beyond `before`.
    static std::vector<std::string> added(const std::vector<std::string> &before, const std::vector<std::string> &after) {
        std::vector<std::string> out;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(out));
        return out;
    }
    ExpectedLevelResult run(ExpectedLevelOptions o, ExpectedLevelServices s = {}) {
        s.now = [] { return std::string("2011-10-03T14:05:09"); };
        // The browser hands the basis need chosen in it; "Ignore" unless a test chooses another.
        if (o.basisNeed.empty()) o.basisNeed = "Ignore";
        year().first();
        return GenerateExpectedLevels(expectedLevelParts(t.ctx), t.ui, o, s);
    }
    // The log's lines of one aspect field, in order.
    static std::vector<std::string> messages(const ExpectedLevelResult &r, const std::string &field) {
        std::vector<std::string> out;
        const std::string key = "\"\"|\"" + field + "\"|\"";
        for (const std::string &l : r.ExpectedLevelLog)
            if (l.rfind(key, 0) == 0) out.push_back(l.substr(key.size(), l.size() - key.size() - 1));
        return out;
    }

    SynTree t;
    std::string target;
};

}  // namespace tarlo::analysis::test
