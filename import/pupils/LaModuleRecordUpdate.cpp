#include "import/pupils/LaModuleRecordUpdate.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/lookups/LookupLists.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/pupildata/PupilIds.h"
#include "core/pupildata/YearTables.h"
#include "core/ui/UserInterface.h"
#include "import/pupils/PupilRows.h"
#include "import/pupils/PupilUpdateTables.h"

namespace tarlo::imports::pupils {

namespace {

namespace I = fields::Interim;
namespace P = fields::Pupils;
namespace Y = fields::Year;
using ui::MessageKind;

bool listedIgnoringCase(const std::vector<std::string> &list, const std::string &code) {
    return !code.empty() &&
           std::any_of(list.begin(), list.end(), [&](const std::string &c) { return core::equalsAsciiNoCase(c, code); });
}
bool noneOrEmpty(const std::string &s) { return s.empty() || s == "None"; }

class LaPupilWriter {
public:
    LaPupilWriter(core::AppContext &ctx, dbf::Date today, const PupilUpdateTables &tables)
        : ctx_(ctx), today_(today.toDtos()), tables_(tables), interim_(ctx.dmImport.taInterim), pd_(ctx.dmPupilData) {}

    void apply() {
        id_ = interim_.field(I::PUPIL_ID.name).asNumber();
        doa_ = interim_.field(I::DOA.name).asDate();
        dol_ = interim_.field(I::DOL.name).asDate();
        admitted_ = !doa_.isBlank() && doa_.toDtos() <= today_;
        onRoll_ = admitted_ && dol_.isBlank();
        writePupil();
        writeCurrentYear();
        writeEarlierYears();
    }

private:
    void writePupil() {
        if (!admitted_) return;
        core::TableComponent &pupils = pd_.taPupils;
        const bool found = seekPupil(pupils, id_);
        if (!found && !dol_.isBlank()) return;
        if (found)
            pupils.edit();
        else
            pupils.append();
        core::EditGuard unfinished(pupils);
        core::CursorRecord r(pupils);
        if (!found) r.set(P::PUPIL_ID, id_);
        r.set(P::UPN, text(interim_, I::UPN.name));
        r.set(P::FORMER_UPN, text(interim_, I::FORMER_UPN.name));
        r.set(P::SCHOOL_NUM, text(interim_, I::SCHOOL_NUM.name));
        r.set(P::ADNO, text(interim_, I::ADNO.name));
        r.set(P::SURNAME, text(interim_, I::SURNAME.name));
        r.set(P::FORENAME, text(interim_, I::FORENAME.name));
        r.set(P::SEX, text(interim_, I::SEX.name));
        r.set(P::DOB, interim_.field(I::DOB.name).asDate());
        r.set(P::DOA, doa_);
        r.set(P::DOL, dol_);
        r.set(P::LEA_NUM, ctx_.installation.LaNumber);
        // Codes the maps do not list are left blank.
        r.set(P::ETHNICITY, core::listValue(ctx_.lookups.EthnicityCodeMap, text(interim_, I::ETHNICITY.name)));
        r.set(P::FIRST_LANG, core::listValue(ctx_.lookups.LanguageCodeMap, text(interim_, I::FIRST_LANG.name)));
        pupils.post();
    }

    void writeCurrentYear() {
        core::TableComponent &year = pd_.taMinus0Edit;
        const bool found = seekPupil(year, id_);
        if (!found && !onRoll_) return;
        if (found)
            year.edit();
        else
            year.append();
        core::EditGuard unfinished(year);
        core::CursorRecord r(year);
        if (!found) {
            r.set(Y::PUPIL_ID, id_);
            r.set(Y::SELECTED, true);
            r.set(Y::TGT1_VERFD, true);
            r.set(Y::TGT2_VERFD, true);
        }
        r.set(Y::ON_ROLL, onRoll_);
        r.set(Y::SURNAME, text(interim_, I::SURNAME.name));
        r.set(Y::FORENAME, text(interim_, I::FORENAME.name));
        r.set(Y::LEA_NUM, ctx_.installation.LaNumber);
        r.set(Y::SCHOOL_NUM, text(interim_, I::SCHOOL_NUM.name));
        r.set(Y::CLASS, text(interim_, I::CLASS.name));
        // A leaver's file row has no NC year and so no year group: the one held stays.
        if (!interim_.field(I::YEAR_GRP.name).isBlank())
            r.set(Y::YEAR_GRP, core::integerField(interim_, I::YEAR_GRP.name));
        r.set(Y::SEN_STATUS, text(interim_, I::SEN_STATUS.name));
        r.set(Y::FSM, core::logicalField(interim_, I::FSM.name));
        r.set(Y::IN_CARE, core::logicalField(interim_, I::IN_CARE.name));
        const std::string provision = text(interim_, I::PROVISION.name);
        if (!provision.empty())
            r.set(Y::PROVISION, provision);
        else if (text(year, Y::PROVISION.name).empty())
            r.set(Y::PROVISION, ctx_.installation.SchoolType);
        const std::vector<std::string> census = {text(interim_, I::PLASCNEED1.name), text(interim_, I::PLASCNEED2.name),
                                                 text(interim_, I::PLASCNEED3.name)};
        r.set(Y::PLASCNEED1, census[0]);
        r.set(Y::PLASCNEED2, census[1]);
        r.set(Y::PLASCNEED3, census[2]);
        const RowNeeds held{found ? text(year, Y::LEARN_DIFF.name) : std::string(),
                            found ? text(year, Y::OTHERNEED1.name) : std::string(),
                            found ? text(year, Y::OTHERNEED2.name) : std::string()};
        const RowNeeds given{text(interim_, I::LEARN_DIFF.name), text(interim_, I::OTHERNEED1.name),
                             text(interim_, I::OTHERNEED2.name)};
        const RowNeeds needs = laRowNeeds(held, !found, census, given, ctx_.lookups.LearningDifficultyCodes,
                                          ctx_.aspects.OtherNeedCodes);
        r.set(Y::LEARN_DIFF, needs.learnDiff);
        r.set(Y::OTHERNEED1, needs.otherNeed1);
        r.set(Y::OTHERNEED2, needs.otherNeed2);
        year.post();
    }

    void writeEarlierYears() {
        const std::string surname = text(interim_, I::SURNAME.name), forename = text(interim_, I::FORENAME.name);
        const int yearGroup = core::integerField(interim_, I::YEAR_GRP.name);
        for (int n = 1; n <= tables_.earlier; ++n) {
            core::TableComponent &t = pd_.taMinus(n);
            if (!t.isOpen()) break;
            if (seekPupil(t, id_)) {
                if (text(t, Y::SURNAME.name) == surname && text(t, Y::FORENAME.name) == forename) continue;
                t.edit();
                core::EditGuard unfinished(t);
                core::CursorRecord r(t);
                r.set(Y::SURNAME, surname);
                r.set(Y::FORENAME, forename);
                t.post();
                continue;
            }
            if (!onRoll_ || yearGroup - n < -2) break;
            t.append();
            core::EditGuard unfinished(t);
            core::CursorRecord r(t);
            r.set(Y::PUPIL_ID, id_);
            r.set(Y::SURNAME, surname);
            r.set(Y::FORENAME, forename);
            t.post();
        }
    }

    core::AppContext &ctx_;
    std::string today_;
    const PupilUpdateTables &tables_;
    core::TableComponent &interim_;
    core::TdmPupilData &pd_;
    double id_ = 0;
    dbf::Date doa_, dol_;
    bool admitted_ = false, onRoll_ = false;
};

}  // namespace

RowNeeds laRowNeeds(const RowNeeds &held, bool newRow, const std::vector<std::string> &census, const RowNeeds &given,
                    const std::vector<std::string> &ld, const std::vector<std::string> &other) {
    const bool bringsNeeds = std::any_of(census.begin(), census.end(), [](const std::string &s) { return !s.empty(); }) ||
                             !given.learnDiff.empty() || !given.otherNeed1.empty() || !given.otherNeed2.empty();
    RowNeeds n = held;
    // Other needs set by hand survive a refresh whose file says nothing of the pupil's needs.
    if (newRow || bringsNeeds) n.otherNeed1 = n.otherNeed2 = "None";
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
    if (!given.learnDiff.empty()) n.learnDiff = given.learnDiff;
    if (!given.otherNeed1.empty()) n.otherNeed1 = given.otherNeed1;
    if (!given.otherNeed2.empty()) n.otherNeed2 = given.otherNeed2;
    if (n.learnDiff.empty()) n.learnDiff = "None";
    return n;
}

bool UpdateLaModulePupilRecords(core::AppContext &ctx, ui::UserInterface &ui, const core::TLogImportRecord &log,
                                dbf::Date today, const std::string &sourceText, int helpContext,
                                const std::function<void(int)> &beforeRecord) {
    ui::Progress &progress = ui.progress();
    PupilUpdateTables tables(ctx, {});
    core::TableComponent &interim = ctx.dmImport.taInterim;
    interim.clearFilter();
    interim.setOrder("NAME");

    // New numbers, in name order, for the unmatched pupils on roll.
    progress.setStatus("Assigning unique ids");
    progress.setBarVisible(true);
    std::vector<std::uint32_t> fresh;
    for (bool on = interim.first(); on; on = interim.next())
        if (interim.field(I::PUPIL_ID.name).asNumber() == 0 && core::integerField(interim, I::STATUS.name) == 0 &&
            interim.field(I::DOL.name).asDate().isBlank())
            fresh.push_back(interim.recno());
    int first = 0;
    if (!core::AllocatePupilIdBlock(ctx, ui, static_cast<int>(fresh.size()), first))
        throw std::runtime_error("the pupil counter could not be taken");
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        interim.goTo(fresh[i]);
        interim.edit();
        core::EditGuard unfinished(interim);
        core::CursorRecord(interim).set(I::PUPIL_ID, first + static_cast<int>(i));
        interim.post();
        progress.SetProgressPosition(static_cast<int>((i + 1) * 100 / fresh.size()));
    }

    progress.SetProgressPosition(0);
    progress.setStatus("Updating pupil records");
    interim.setOrder("");
    std::vector<std::uint32_t> staged;
    for (bool on = interim.first(); on; on = interim.next())
        if (interim.field(I::PUPIL_ID.name).asNumber() > 0) staged.push_back(interim.recno());
    const std::uint32_t total = std::max<std::uint32_t>(1, interim.recordCount());
    // The tables are held exclusively and the import's restore point covers them: their posts
    // are gathered and written together when the update ends rather than record by record. A
    // failure to write them is the update's failure, and the restore point is put back.
    std::vector<std::unique_ptr<dbf::BulkWrite>> gathered;
    gathered.push_back(std::make_unique<dbf::BulkWrite>(ctx.dmPupilData.taPupils));
    gathered.push_back(std::make_unique<dbf::BulkWrite>(ctx.dmPupilData.taMinus0Edit));
    for (int n = 1; n <= tables.earlier; ++n) {
        core::TableComponent &earlier = ctx.dmPupilData.taMinus(n);
        if (earlier.isOpen()) gathered.push_back(std::make_unique<dbf::BulkWrite>(earlier));
    }
    LaPupilWriter writer(ctx, today, tables);
    int done = 0;
    for (std::uint32_t recno : staged) {
        if (beforeRecord) beforeRecord(done + 1);
        interim.goTo(recno);
        writer.apply();
        progress.SetProgressPosition(static_cast<int>(++done * 100 / total));
    }
    for (const auto &b : gathered) b->commit();

    progress.SetProgressPosition(0);
    progress.setStatus("Logging import");
    core::LogImport(ctx, log);
    progress.SetProgressPosition(100);
    ui.inform(MessageKind::Information, "Pupil data in TARLO successfully updated from " + sourceText + ".",
              helpContext);
    return true;
}

}  // namespace tarlo::imports::pupils
