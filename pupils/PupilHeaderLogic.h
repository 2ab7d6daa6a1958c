#pragma once
// The pupil header and the needs panel of the per-pupil window without their widgets: the
// header line, the items and read-only look of the needs controls, the basis-need list and
// choice, and the audit history of a need. QtPupilHeaderPanel renders it.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/dbf/Value.h"
#include "core/LookupLists.h"
#include "pupils/PupilHeaderPanel.h"

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::pupils {

// ---- the header line

struct PupilHeaderFields {
    std::string forename, surname, ncYear, className;
    dbf::Date leavingDate;
    std::string schoolNumber;
};

// FORENAME SURNAME, then ", Year group " NC year, ", Class " class and ": Leaver on " the
// leaving date, each only when set; `schoolName` set adds ", DfE " the school number and name.
std::string PupilHeaderText(const PupilHeaderFields &fields, const std::optional<std::string> &schoolName = {});

// ---- the needs panel

// Provision entries by school type: a special school or a pupil referral unit has only itself.
std::vector<std::string> ProvisionItems(std::string_view schoolType);
// "name<TAB>code" per "code=name" entry of the SEN status names.
std::vector<std::string> SenStatusItems(const std::vector<std::string> &senStatusNames);

// The three analysis-need combos, by their tag.
inline constexpr std::array<const char *, 3> kNeedFields = {"LEARN_DIFF", "OTHERNEED1", "OTHERNEED2"};
inline constexpr std::array<const char *, 3> kNeedCaptions = {"DEGREE OF LEARNING DIFFICULTY",
                                                              "OTHER CATEGORY OF NEED 1", "OTHER CATEGORY OF NEED 2"};
// "View summary audit history for ..." and "View detailed audit history for ..." of a need.
std::string NeedsHistorySummaryCaption(int need);
std::string NeedsHistoryDetailCaption(int need);

// Colours as 0xRRGGBB; the highlight colour is the desktop's, so it is told as its own value.
inline constexpr std::uint32_t kEarlierYearNeedsColour = 0x9B2F7D;    // 155, 47, 125
inline constexpr std::uint32_t kHistoricEditHeaderColour = 0xC6313D;  // 198, 49, 61

struct NeedsPanelLook {
    bool provisionReadOnly = true;
    bool needsReadOnly = true;
    // The captions of the two needs group boxes: purple while running as an earlier year.
    bool earlierYearCaptions = false;
    // The header: red in historic edit.
    bool historicEditHeader = false;
};
NeedsPanelLook NeedsLook(const PupilWindowModes &modes, std::string_view schoolType, bool runningAsEarlierYear);

// ---- the basis need

// The analysis needs that are set and not "None", then "Ignore".
std::vector<std::string> PupilBasisNeeds(std::string_view learnDiff, std::string_view otherNeed1,
                                         std::string_view otherNeed2);
// A pupil shown (or the same one re-read while `resync`): the list anew, the choice the first
// entry, or kept when re-reading and still listed.
void RefreshBasisNeed(BasisNeed &basis, std::vector<std::string> needs, bool resync);
// The user edited a need: the choice stays when still listed; otherwise it takes the entry at
// its old place, or the one before when the list shrank, or the first.
void EditBasisNeed(BasisNeed &basis, std::vector<std::string> needs);
// BasisNeedSetting 0: the list is "Ignore" alone and the combos are locked.
void LockBasisNeed(BasisNeed &basis);

// ---- the logic of the two panels

class PupilHeaderLogic {
public:
    struct Sources {
        const core::LookupLists &lookups;
        const std::vector<std::string> &otherNeedCodes;
        const core::InstallationFlags &installation;
        const core::YearGlobals &years;
        const core::AnalysisSettings &analysis;  // BasisNeedSetting
        const core::SettingsGlobals &settings;   // MainInstallation
        const core::CurrentUser &user;           // IsSystemManager
    };
    // `schools` is Schools.dbf, for the school of a pupil in a drill-down over several schools;
    // `needsHistory` the current year's needs history.
    PupilHeaderLogic(core::TableComponent &taMinus0, core::TableComponent &schools, core::TableComponent &needsHistory,
                     Sources sources);

    void setHost(PupilHeaderHost *host) { host_ = host; }

    // ---- fixed items, made once
    std::vector<std::string> provisionItems() const { return ProvisionItems(sources_.installation.SchoolType); }
    std::vector<std::string> senStatusItems() const { return SenStatusItems(sources_.lookups.SenStatusNames); }
    const std::vector<std::string> &learnDiffItems() const { return sources_.lookups.LearningDifficultyCodes; }
    const std::vector<std::string> &otherNeedItems() const { return sources_.otherNeedCodes; }

    // ---- at each showing
    void prepare(const PupilWindowModes &modes);
    const NeedsPanelLook &look() const { return look_; }

    // ---- RefreshPupilHeader
    void refresh(bool resync);
    const std::string &headerText() const { return headerText_; }

    // ---- the basis need
    const BasisNeed &basisNeed() const { return basis_; }
    // A "Basis need" combo's new entry.
    void chooseBasisNeed(int index);
    // cbLearnDiffChange: the three combos' texts after the user changed one of them while the
    // record is being edited.
    void needsEdited(std::string_view learnDiff, std::string_view otherNeed1, std::string_view otherNeed2);

    // ---- the audit history of a need (0 LEARN_DIFF, 1 OTHERNEED1, 2 OTHERNEED2)
    struct NeedsHistoryMenu {
        std::string summaryCaption, detailCaption;
        bool summaryEnabled = false;
        bool detailVisible = false;
        bool detailEnabled = false;
    };
    NeedsHistoryMenu needsHistoryMenu(int need);
    // The caption of the audit history window for a need.
    std::string needsHistoryCaption(int need, bool detail) const;
    // The needs-history table narrowed to the pupil's rows of a need, newest first, while it
    // lives; the whole table again afterwards.
    class NeedsHistoryView {
    public:
        NeedsHistoryView(core::TableComponent &table, std::string key);
        ~NeedsHistoryView();
        NeedsHistoryView(const NeedsHistoryView &) = delete;
        NeedsHistoryView &operator=(const NeedsHistoryView &) = delete;
        dbf::Cursor &table();

    private:
        core::TableComponent &table_;
    };
    std::unique_ptr<NeedsHistoryView> needsHistoryView(int need);

private:
    PupilHeaderFields headerFields() const;
    std::string needsHistoryKey(int need) const;
    void openNeedsHistory();

    core::TableComponent &taMinus0_;
    core::TableComponent &schools_;
    core::TableComponent &needsHistory_;
    Sources sources_;
    PupilHeaderHost *host_ = nullptr;
    PupilWindowModes modes_;
    NeedsPanelLook look_;
    std::string headerText_;
    BasisNeed basis_;
};

}  // namespace tarlo::pupils
