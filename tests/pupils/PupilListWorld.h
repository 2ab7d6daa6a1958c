/*
 * Builds a current-year pupil table and its lookup lists, and records what the code under test
 * reports back. A test passes Pupil rows to add, which turns each into table fields, then calls
 * openCurrentYear to open, order and position the table. The code under test filters and moves
 * that same table, so listedIds reads the effect straight from it. RecordingHost answers save
 * requests from a switch and notes its calls in vectors and counters, so a test can check the
 * latest call as well as how many there were.
 */
#pragma once
// A data tree with a current year of a few pupils of two schools, the lists the pupil window
// reads, and a host that records what the list and header tell the window.

#include <string>
#include <vector>

#include "core/lookups/LookupListBuilder.h"
#include "pupils/PupilHeaderPanel.h"
#include "pupils/PupilListPanel.h"
#include "tests/core/audit/PupilDataWorld.h"

namespace tarlo::pupils::test {

using core::test::Fields;
using core::test::num;
using core::test::txt;
using core::test::yes;

inline dbf::Value no() { return dbf::Value::logical(false); }

// Tests fill this by position, so the field order is part of its use: a new field belongs at the
// end, with a default. Everything after yearGroup may be left out.
struct Pupil {
    double id;
    std::string surname, forename, className;
    int yearGroup;
    bool selected = true;
    std::string school = "9991234";
    std::string learnDiff = "SLD", otherNeed1 = "None", otherNeed2 = "None";
    int premium = 0;  // 1..4: that PUPPREM field set
};

class RecordingHost : public PupilListHost, public PupilHeaderHost {
public:
    PupilWindowModes windowModes;
    bool saveSucceeds = true;
    int saves = 0;
    std::vector<bool> listed;
    std::vector<FilterRules> rules;
    int basisChanges = 0;
    int saveStateUpdates = 0;

    const PupilWindowModes &modes() const override { return windowModes; }
    // Counts the request before answering, so a refused save is counted too.
    bool savePendingChanges() override {
        ++saves;
        return saveSucceeds;
    }
    void setPupilsListed(bool on) override { listed.push_back(on); }
    void filterChanged(const FilterRules &r) override { rules.push_back(r); }
    void basisNeedChanged() override { ++basisChanges; }
    void UpdateSaveState() override { ++saveStateUpdates; }
};

class PupilListWorld : public core::test::PupilDataWorld {
public:
    PupilListWorld() {
        for (const auto &row : core::test::readReferenceCsv("NC_YEARS.csv"))
            ctx.lookups.NcYears.push_back({row.at("NC_YEAR"), std::stoi(row.at("YEAR")), row.at("KEY_STAGE")});
        // The same number as the default school in Pupil, so rows added without a school belong to
        // this installation.
        ctx.installation.SchoolNumber = "9991234";
        ctx.installation.SchoolType = "Special school";
        ctx.installation.LaNumber = "999";
        ctx.lookups.PupilFilterCaptions = core::pupilFilterCaptions("2010", "2011");
        ctx.lookups.LearningDifficultyCodes = {"PMLD", "SLD", "MLD", "None"};
        ctx.aspects.OtherNeedCodes = {"None", "ASD", "HI", "MSI", "PD", "SEMH", "SLCN", "SPLD", "VI"};
        ctx.lookups.PupilPremiumTypes = {"Free school meals", "Service child", "Looked after", "Adopted"};
        ctx.lookups.SenStatusNames = {"N=No SEN", "K=SEN Support", "S=Statement", "E=EHCP"};
        ctx.lookups.SchoolKeyStages = {"KS2", "KS3", "KS4"};
        ctx.lookups.SchoolNcYears = {"Y05", "Y07", "Y08", "Y10"};
        // Fixed and not gathered from the added pupils, so a class can be offered that nobody is
        // in.
        ctx.lookups.SchoolClasses = {"5A", "7B", "7BX", "7\"B", "8C", "10D"};
    }

    void add(const Pupil &p) {
        Fields f = {{"SURNAME", txt(p.surname)},
                    {"FORENAME", txt(p.forename)},
                    {"CLASS", txt(p.className)},
                    {"YEAR_GRP", num(p.yearGroup)},
                    {"SELECTED", dbf::Value::logical(p.selected)},
                    {"SCHOOL_NUM", txt(p.school)},
                    {"LEA_NUM", txt("999")},
                    {"LEARN_DIFF", txt(p.learnDiff)},
                    {"OTHERNEED1", txt(p.otherNeed1)},
                    {"OTHERNEED2", txt(p.otherNeed2)}};
        // Premium 2 sets PUPPREM2, in line with the second premium type, Service child; 0 sets no
        // field.
        if (p.premium > 0) f.push_back({"PUPPREM" + std::to_string(p.premium), yes()});
        addYearRecord(0, p.id, f);
    }

    // Every pupil of the current year the list shows, by id, in its order.
    std::vector<int> listedIds() {
        std::vector<int> ids;
        core::TableComponent &t = ctx.dmPupilData.taMinus0;
        // Remembers the record so that the walk leaves the current pupil as it was. Record numbers
        // start at 1, so 0 can stand for an empty table with nothing to return to.
        const std::uint32_t at = t.isEmpty() ? 0 : t.recno();
        for (t.first(); !t.eof(); t.next()) ids.push_back(static_cast<int>(t.field("PUPIL_ID").asNumber()));
        if (at) t.goTo(at);
        return ids;
    }

    core::TableComponent &openCurrentYear() {
        core::TableComponent &t = ctx.dmPupilData.taMinus0;
        t.open();
        t.setOrder("SCHNAMEPUP");
        t.first();
        return t;
    }
};

}  // namespace tarlo::pupils::test
