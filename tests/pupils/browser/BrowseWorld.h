/*
 * Seeds pupil records for browser tests, opens the tables a given mode works on, and reads results
 * back through a Browse. The constructor fills the tables. A test then calls openFor before it
 * builds a Browse for the same mode, and closes the data modules before going on to another mode.
 * listed and goToPupil walk the table the Browse itself hands out, so both move its current row.
 */
#pragma once
// A data tree for the pupil browser: the current year of two schools, the register, and the
// working list in a private folder.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pupils/browser/Browse.h"
#include "tests/pupils/PupilListWorld.h"

namespace tarlo::pupils::test {

class BrowseWorld : public PupilListWorld {
public:
    BrowseWorld() {
        ctx.user.CurrentUserRole = "Administrator";
        ctx.settings.MisNone = true;
        add({1, "ADAMS", "Amy", "7B", 7});
        // This class name holds a double quote, and 7BX below begins with 7B, so matching by
        // prefix would mix up two classes.
        add({2, "BROWN", "Ben", "7\"B", 7, true, "9991234", "PMLD", "HI", "None", 2});
        add({3, "CLARK", "Cy", "7BX", 8, true, "9991234", "MLD", "None", "HI"});
        add({4, "DAVIS", "Di", "7\"B", 10, true, "9991234", "SLD", "ASD", "None", 1});
        add({5, "EVANS", "Ed", "7B", 7, false});             // not selected
        add({6, "FROST", "Flo", "7B", 7, true, "9990001"});  // another school
        add({7, "GREEN", "Gil", "5A", 5});
        // Pupil 6 is left out because these six share one school number; it gets its own row
        // below.
        for (double id : {1, 2, 3, 4, 5, 7})
            append(ctx.dmPupilData.taPupils, {{"PUPIL_ID", num(id)},
                                              {"SCHOOL_NUM", txt("9991234")},
                                              {"SURNAME", txt(surname(id))},
                                              {"FORENAME", txt("X")}});
        append(ctx.dmPupilData.taPupils,
               {{"PUPIL_ID", num(6)}, {"SCHOOL_NUM", txt("9990001")}, {"SURNAME", txt("FROST")}});
        // The working list lives in this computer's private folder.
        const std::string temp = ctx.dmPupilData.databasePath() + "../Temp/";
        std::filesystem::create_directories(temp);
        ctx.dmTemporary.setDatabasePath(temp);
        ctx.dmTemporary.taToPrint.createTable();
    }

    // Ids start at 1, so slot 0 is an empty filler. The id must lie between 0 and 7, as nothing
    // checks it.
    static std::string surname(double id) {
        static const char *names[] = {"", "ADAMS", "BROWN", "CLARK", "DAVIS", "EVANS", "FROST", "GREEN"};
        return names[static_cast<int>(id)];
    }

    // The ids the browser lists, in its order.
    std::vector<int> listed(Browse &b) {
        std::vector<int> ids;
        core::TableComponent &t = b.table();
        for (t.first(); !t.eof(); t.next()) ids.push_back(static_cast<int>(t.field("PUPIL_ID").asNumber()));
        // Leaves the browser on its first row, wherever it stood before.
        t.first();
        return ids;
    }

    // On success the table stays on the pupil found; on false it has run past the last row.
    bool goToPupil(Browse &b, double id) {
        core::TableComponent &t = b.table();
        for (t.first(); !t.eof(); t.next())
            if (t.field("PUPIL_ID").asNumber() == id) return true;
        return false;
    }

    void openFor(BrowseMode mode) {
        core::TdmPupilData &pd = ctx.dmPupilData;
        switch (mode) {
        case BrowseMode::Browse: pd.taMinus0Edit.open(); break;
        case BrowseMode::Delete:
        case BrowseMode::EditUpn: pd.taPupils.open(); break;
        case BrowseMode::Leavers: pd.taMinus1Leavers.open(); break;
        case BrowseMode::ToPrint:
        case BrowseMode::CustomFilter:
        case BrowseMode::AddEvidence:
        case BrowseMode::SetExpectedLevels:
            // These four modes need the working list as well as the current year, hence the fall
            // through to taMinus0.
            ctx.dmTemporary.taToPrint.setExclusive(true);
            ctx.dmTemporary.taToPrint.open();
            [[fallthrough]];
        default: pd.taMinus0.open(); break;
        }
    }

    // A missing text gives items.size(), not -1: in a list of three, the answer is 3.
    int indexOf(const std::vector<std::string> &items, const std::string &text) {
        return static_cast<int>(std::find(items.begin(), items.end(), text) - items.begin());
    }
};

}  // namespace tarlo::pupils::test
