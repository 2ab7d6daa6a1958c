#pragma once
// The scope of an analysis over many schools, chosen before its window opens: on an LA module
// all schools or one school (`TfmGetSchoolNum2`), on a Vorn module all LAs, one LA or one school
// (`TfmGetSchoolNum3`). The chooser works on the open `taSchools` and `taAuths` cursors of the
// lookup module; a number typed in full is sought, any other choice is made in the name list.
// OK leaves the scope in the installation globals; Cancel changes nothing.
//
// chooseAnalysisScope is the step every analysis launcher takes first: it opens the lookup
// tables, shows the chooser, checks that the current year holds records for what was chosen
// and closes the tables again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarlo::core {
class TableComponent;
class TdmLookup;
class TdmPupilData;
struct InstallationFlags;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports::groupreport {

enum class ScopeKind { All, Authority, School };

class ScopeChooser {
public:
    // `vorn`: the three-way Vorn chooser; else the LA one (no authority choice). The choice is
    // made in the lookup module's tables and left in `installation`.
    ScopeChooser(core::TdmLookup &lookupTables, core::InstallationFlags &installation, bool vorn, std::string caption);
    ScopeChooser(const ScopeChooser &) = delete;
    ScopeChooser &operator=(const ScopeChooser &) = delete;

    bool vorn() const { return vorn_; }
    const std::string &caption() const { return caption_; }
    static int helpContext() { return 5020; }

    ScopeKind kind() const { return kind_; }
    void RadioButtonClick(ScopeKind kind);
    bool authorityControlsEnabled() const { return kind_ == ScopeKind::Authority; }
    bool schoolControlsEnabled() const { return kind_ == ScopeKind::School; }
    bool okEnabled() const;

    // ---- one LA (Vorn) and one school; the two rows work alike.
    struct Row {
        std::string number;     // the number edit
        std::string name;       // the combo's text
        bool dropDown = false;  // the number was no LA's or school's: the list is to open (read once)
    };
    const Row &authority() const { return authority_; }
    const Row &school() const { return school_; }
    bool takeDropDown(ScopeKind which);

    void edLeaNumChange(const std::string &text) { numberChanged(ScopeKind::Authority, text); }
    void cbAuthorityDropDown() { dropDown(ScopeKind::Authority); }
    void cbAuthorityEnter() { enter(ScopeKind::Authority); }
    void cbAuthorityChange() { comboChange(ScopeKind::Authority); }
    void cbAuthorityCloseUp(std::optional<std::uint32_t> recno) { closeUp(ScopeKind::Authority, recno); }

    void edSchoolNumChange(const std::string &text) { numberChanged(ScopeKind::School, text); }
    void cbSchoolDropDown() { dropDown(ScopeKind::School); }
    void cbSchoolEnter() { enter(ScopeKind::School); }
    void cbSchoolChange() { comboChange(ScopeKind::School); }
    void cbSchoolCloseUp(std::optional<std::uint32_t> recno) { closeUp(ScopeKind::School, recno); }

    // The lookup tables the lists show.
    core::TableComponent &authorityTable() const { return table(ScopeKind::Authority).cursor; }
    core::TableComponent &schoolTable() const { return table(ScopeKind::School).cursor; }

    // Writes the scope globals (all empty first); false when OK is not enabled.
    bool bbOKClick();

private:
    struct Table {
        core::TableComponent &cursor;
        const char *numberField, *nameField, *numberTag, *nameTag;
        std::size_t numberLength;
    };
    Table table(ScopeKind which) const;
    Row &row(ScopeKind which) { return which == ScopeKind::Authority ? authority_ : school_; }
    void numberChanged(ScopeKind which, const std::string &text);
    void dropDown(ScopeKind which);
    void enter(ScopeKind which);
    void comboChange(ScopeKind which);
    void closeUp(ScopeKind which, std::optional<std::uint32_t> recno);

    core::TdmLookup &lookupTables_;
    core::InstallationFlags &installation_;
    bool vorn_;
    std::string caption_;
    ScopeKind kind_ = ScopeKind::All;
    Row authority_, school_;
    bool authorityFound_ = false, schoolFound_ = false;
};

inline constexpr const char *kComparisonScopeCaption = "Select scope for which to show comparison graphs";
inline constexpr const char *kPercentileScopeCaption =
    "Select scope for which to plot results against percentile graphs";
inline constexpr const char *kValueAddedScopeCaption = "Select scope for which to show progress vs value added median";

// Shows a chooser modally; true when it closed with OK (after bbOKClick).
using RunScopeChooser = std::function<bool(ScopeChooser &)>;

// The scope step of the analysis launchers. A School module chooses nothing (true). On an LA or
// Vorn module: the chooser with `caption` (a Vorn module always asks its comparison question);
// false on Cancel, and false after the warning when the current year holds no record of the LA
// or school chosen.
// What the scope step reads and sets: the schools and authorities, the current year's pupils
// (whether the choice has any) and the installation globals that hold the choice.
struct ScopeParts {
    core::TdmLookup &lookupTables;
    core::TdmPupilData &pupilData;
    core::InstallationFlags &installation;
};

bool chooseAnalysisScope(const ScopeParts &parts, ui::UserInterface &ui, const std::string &caption,
                         const RunScopeChooser &run);

}  // namespace tarlo::reports::groupreport
