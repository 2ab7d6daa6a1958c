/*
 * Writes the approved staged pupils into the pupil tables, one INTERIM.DBF row at a time, and then
 * logs the import. UpdateLaModulePupilRecords gives walkStagedPupils a callback; for the row the
 * walk stands on, LaPupilWriter writes the pupil row, the current-year row and the earlier years'
 * names, in that order. These steps share the PupilToWrite read at the start of each call. The
 * needs of a current-year row are worked out in laRowNeeds, which touches no table and works on
 * plain strings.
 */
#include "import/pupils/LaModuleRecordUpdate.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/LookupLists.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmPupilData.h"
#include "core/pupildata/YearTables.h"
#include "core/ui/UserInterface.h"
#include "import/pupils/PendingRow.h"
#include "import/pupils/PupilImportParts.h"
#include "import/pupils/PupilRows.h"
#include "import/pupils/PupilUpdateTables.h"
#include "import/pupils/StagedPupilUpdate.h"

namespace tarlo::imports::pupils {

namespace {

namespace I = fields::Interim;
namespace Y = fields::Year;
using ui::MessageKind;

// An empty code is never listed, even if the list has an empty entry. Case is ignored for ASCII
// letters only.
bool listedIgnoringCase(const std::vector<std::string> &list, const std::string &code) {
    return !code.empty() && std::any_of(list.begin(), list.end(),
                                        [&](const std::string &c) { return core::equalsAsciiNoCase(c, code); });
}
// "None" is the text laRowNeeds stores for no need. The match is exact, so another spelling such
// as "none" counts as a need.
bool noneOrEmpty(const std::string &s) { return s.empty() || s == "None"; }

class LaPupilWriter {
public:
    // Parts and tables are kept by reference and must outlive the writer.
    LaPupilWriter(const PupilImportParts &parts, dbf::Date today, const PupilUpdateTables &tables)
        : parts_(parts), today_(today), tables_(tables), interim_(parts.dmImport.taInterim), pd_(parts.dmPupilData) {}

    void apply() {
        // This read must come first: until it is done staged_ still holds the previous pupil, and
        // the steps below take the id and the roll state from it.
        staged_ = readPupilToWrite(interim_, today_);
        // Each pupil belongs to the school the file names.
        writePupilRow(parts_, staged_, text(interim_, I::SCHOOL_NUM));
        writeCurrentYear();
        writeEarlierYearNames(parts_, staged_, tables_.earlier, &earlierRows_);
    }

private:
    void writeCurrentYear() {
        core::TableComponent &year = pd_.taMinus0Edit;
        const bool found = seekPupil(year, staged_.id);
        // A pupil neither held in the current year nor on roll gets no row here. One who is held
        // is still updated, which is how a leaver's ON_ROLL is turned off.
        if (!found && !staged_.onRoll) return;
        PendingRow r(year);
        // These defaults go into a new row only, so a refresh leaves the SELECTED, TGT1_VERFD and
        // TGT2_VERFD of a held row alone.
        if (!found) {
            r.set(Y::PUPIL_ID, staged_.id);
            r.set(Y::SELECTED, true);
            r.set(Y::TGT1_VERFD, true);
            r.set(Y::TGT2_VERFD, true);
        }
        r.set(Y::ON_ROLL, staged_.onRoll);
        r.set(Y::SURNAME, text(interim_, I::SURNAME));
        r.set(Y::FORENAME, text(interim_, I::FORENAME));
        // The LA's number comes from the installation and the school's from the staged row, so the
        // rows of one run share the first and can differ in the second.
        r.set(Y::LEA_NUM, parts_.installation.LaNumber);
        r.set(Y::SCHOOL_NUM, text(interim_, I::SCHOOL_NUM));
        r.set(Y::CLASS, text(interim_, I::CLASS));
        // A leaver's file row has no NC year and so no year group: the one held stays.
        if (!value(interim_, I::YEAR_GRP).isBlank())
            r.set(Y::YEAR_GRP, static_cast<int>(value(interim_, I::YEAR_GRP).asNumber()));
        r.set(Y::SEN_STATUS, text(interim_, I::SEN_STATUS));
        r.set(Y::FSM, value(interim_, I::FSM).asLogical());
        r.set(Y::IN_CARE, value(interim_, I::IN_CARE).asLogical());
        const std::string provision = text(interim_, I::PROVISION);
        // The file's provision wins. Without one, a new row or a held row with a blank provision
        // takes the installation's SchoolType, and a provision already held stays. `!found` is
        // tested first because without a match the year table is not on this pupil's row.
        if (!provision.empty())
            r.set(Y::PROVISION, provision);
        else if (!found || text(year, Y::PROVISION).empty())
            r.set(Y::PROVISION, parts_.installation.SchoolType);
        const std::vector<std::string> census = {text(interim_, I::PLASCNEED1), text(interim_, I::PLASCNEED2),
                                                 text(interim_, I::PLASCNEED3)};
        r.set(Y::PLASCNEED1, census[0]);
        r.set(Y::PLASCNEED2, census[1]);
        r.set(Y::PLASCNEED3, census[2]);
        // For a new row the held needs are passed as empty strings, since the year table's
        // position then says nothing about this pupil.
        const RowNeeds held{found ? text(year, Y::LEARN_DIFF) : std::string(),
                            found ? text(year, Y::OTHERNEED1) : std::string(),
                            found ? text(year, Y::OTHERNEED2) : std::string()};
        const RowNeeds given{text(interim_, I::LEARN_DIFF), text(interim_, I::OTHERNEED1),
                             text(interim_, I::OTHERNEED2)};
        const RowNeeds needs = laRowNeeds(held, !found, census, given, parts_.lookups.LearningDifficultyCodes,
                                          parts_.aspects.OtherNeedCodes);
        r.set(Y::LEARN_DIFF, needs.learnDiff);
        r.set(Y::OTHERNEED1, needs.otherNeed1);
        r.set(Y::OTHERNEED2, needs.otherNeed2);
        // A row the file leaves as it is is not edited: nothing to lock, audit or write.
        r.post(year, found);
    }

    const PupilImportParts &parts_;
    dbf::Date today_;
    const PupilUpdateTables &tables_;
    core::TableComponent &interim_;
    core::TdmPupilData &pd_;
    PupilToWrite staged_;
    // Only this update writes the earlier years while it runs: their rows are read once.
    EarlierYearRows earlierRows_;
};

}  // namespace

// Starts from the held needs, places the census needs by the list each code is in, then lets the
// given needs override. Example for a new row, with A in `ld` and B and C in `other`: census A, B,
// C gives learnDiff A, otherNeed1 B, otherNeed2 C. With census B, C and a blank, B goes to
// otherNeed1, C to otherNeed2, and learnDiff ends as "None".
RowNeeds laRowNeeds(const RowNeeds &held, bool newRow, const std::vector<std::string> &census, const RowNeeds &given,
                    const std::vector<std::string> &ld, const std::vector<std::string> &other) {
    const bool bringsNeeds =
        std::any_of(census.begin(), census.end(), [](const std::string &s) { return !s.empty(); }) ||
        !given.learnDiff.empty() || !given.otherNeed1.empty() || !given.otherNeed2.empty();
    RowNeeds n = held;
    // Other needs set by hand survive a refresh whose file says nothing of the pupil's needs.
    if (newRow || bringsNeeds) n.otherNeed1 = n.otherNeed2 = "None";
    // The order of the census needs matters: the first may replace a held learnDiff, the later
    // ones fill it only while it is empty. A code in neither list is dropped, and a stored code
    // keeps the file's letter case.
    for (std::size_t k = 0; k < census.size(); ++k) {
        const std::string &need = census[k];
        if (need.empty()) continue;
        if (k == 0) {
            if (listedIgnoringCase(ld, need))
                n.learnDiff = need;
            else if (listedIgnoringCase(other, need))
                n.otherNeed1 = need;
        } else if (n.learnDiff.empty() && listedIgnoringCase(ld, need)) {
            n.learnDiff = need;
        } else if (noneOrEmpty(n.otherNeed1) && listedIgnoringCase(other, need)) {
            n.otherNeed1 = need;
        } else if ((k == 1 || noneOrEmpty(n.otherNeed2)) && listedIgnoringCase(other, need)) {
            n.otherNeed2 = need;
        }
    }
    // The given needs come last so that they beat the census ones. They are stored as they stand,
    // without a look in the code lists; an empty one changes nothing.
    if (!given.learnDiff.empty()) n.learnDiff = given.learnDiff;
    if (!given.otherNeed1.empty()) n.otherNeed1 = given.otherNeed1;
    if (!given.otherNeed2.empty()) n.otherNeed2 = given.otherNeed2;
    if (n.learnDiff.empty()) n.learnDiff = "None";
    return n;
}

bool UpdateLaModulePupilRecords(const PupilImportParts &parts, ui::UserInterface &ui, const core::TLogImportRecord &log,
                                dbf::Date today, const std::string &sourceText, int helpContext,
                                const std::function<void(int)> &beforeRecord) {
    // Declared before the writer, which keeps a reference to it.
    PupilUpdateTables tables(parts.yearTables(), parts.dmAudit, {});
    LaPupilWriter writer(parts, today, tables);
    // The tables are held exclusively and the import's restore point covers them: their posts
    // are gathered and written together when the update ends rather than record by record.
    const StagedPupilWalk walk{.nameOrder = false, .gatherWrites = true, .beforeRecord = beforeRecord};
    // A false result becomes an exception, so the log row and the success message below are
    // reached only after a completed walk.
    if (!walkStagedPupils(parts, ui, tables, walk, [&writer] { writer.apply(); }))
        throw std::runtime_error("the pupil counter could not be taken");

    ui::Progress &progress = ui.progress();
    progress.SetProgressPosition(0);
    progress.setStatus("Logging import");
    core::LogImport(parts.auditLog, log);
    progress.SetProgressPosition(100);
    ui.inform(MessageKind::Information, "Pupil data in TARLO successfully updated from " + sourceText + ".",
              helpContext);
    return true;
}

}  // namespace tarlo::imports::pupils
