#pragma once
// The basic data dialog without its widgets (`TfmBasicData`): adds a pupil, edits or displays a
// pupil's details (Pupils.dbf) and current-year data (the editing copy of the current year), or
// corrects a UPN and former UPN. Saving keeps the pupil's earlier-year rows and GCSE row in step.
// TfmBasicData renders it; tests drive it over real tables.

#include <optional>
#include <string>
#include <vector>

#include "core/base/DayNumber.h"
#include "pupils/PupilListPanel.h"
#include "pupils/browser/Browse.h"

namespace tarlo::core {
class PupilDataHandlers;
}

namespace tarlo::pupils {

std::string_view basicDataModeName(BasicDataMode mode);

// The data controls that can be locked.
enum class BasicDataControl {
    Surname,
    Forename,
    Upn,
    Adno,
    Sex,
    Dob,
    Doa,
    Dol,
    FirstLang,
    Ethnicity,
    FormerUpn,
    Class,
    NewClass,
    NcYear,
    Fsm,
    InCare,
    Premium1,
    Premium2,
    Premium3,
    Premium4,
    SenStatus,
    Provision,
    LearnDiff,
    OtherNeed1,
    OtherNeed2,
    PlascNeed1,
    PlascNeed2,
    PlascNeed3,
};

enum class BasicDataOutcome { Stay, CloseOk, CloseCancel };

inline const char *const kSaveBeforeClosing = "Save changes before closing?";

class BasicData {
public:
    // `filter`: the browser's, under which the dialog was opened.
    BasicData(const BrowserParts &parts, ui::UserInterface &ui, core::PupilDataHandlers *handlers, BasicDataMode mode,
              BrowseFilterChoice filter = {}, core::DayClock clock = core::localDayNumberNow);
    ~BasicData();
    BasicData(const BasicData &) = delete;
    BasicData &operator=(const BasicData &) = delete;

    BasicDataMode mode() const { return mode_; }
    const BrowserParts &parts() const { return parts_; }
    bool editable() const { return mode_ == BasicDataMode::Add || mode_ == BasicDataMode::Edit; }

    // ---- what the dialog shows
    std::string caption() const;
    // "Information for the academic year 2010/2011" and the two like it.
    std::vector<std::string> groupCaptions() const;
    std::vector<std::string> provisionItems() const;
    bool currentYearVisible() const { return mode_ != BasicDataMode::EditUpn; }
    bool saveVisible() const { return mode_ != BasicDataMode::Display; }
    bool closeVisible() const { return mode_ != BasicDataMode::Add; }
    bool newClassVisible() const { return editable(); }
    bool navigatorVisible() const { return mode_ == BasicDataMode::Edit || mode_ == BasicDataMode::Display; }
    // A control that shows its value only (blue); for "New class..." disabled.
    bool readOnly(BasicDataControl control) const;
    // Save and Abandon enabled (something is pending); Close enabled when nothing is.
    bool pending() const;

    // ---- showing: "Add" appends the two rows with their presets; "Edit" and "Display" show the
    // pupil of the current row of the current year.
    void start();

    core::TableComponent &pupils() const;
    core::TableComponent &year() const;
    dbf::Value pupilField(const std::string &field) const;
    dbf::Value yearField(const std::string &field) const;
    // The chronological NC year from the date of birth (edYear).
    std::string chronologicalYear() const;
    // The NC year of the year group (cbNcYear shows NC years, stores year groups).
    std::string ncYear() const;

    // The width in bytes of a text field of the pupils table (`pupil`) or the current year;
    // 0 when the table is not open.
    int fieldBytes(const std::string &field, bool pupil) const;
    // The most characters the field takes (a name: its width in characters of any script).
    int fieldCharacters(const std::string &field, bool pupil) const;

    // ---- editing: the user changed a control. False when it is locked or the record cannot be
    // edited (the user has been told).
    bool setPupilField(const std::string &field, const dbf::Value &value);
    bool setYearField(const std::string &field, const dbf::Value &value);
    // cbNcYear: an NC year, stored as its year group.
    bool setNcYear(const std::string &ncYear);
    // "New class..." returned a class: it becomes the pupil's.
    bool newClass(const std::string &classCode);

    // ---- the buttons
    // Saves; false when a check refused (both tables stay in edit).
    bool save();
    BasicDataOutcome saveButton();
    BasicDataOutcome abandon();
    // Moves in the current year after saving; false when the save failed.
    bool move(PagingKey key);
    // FormCloseQuery: true when the dialog may close.
    bool closeQuery();

private:
    bool beginEdit(core::TableComponent &t);
    // An engine error as the user reads it: the table named by its file, never by its path.
    void tell(const std::exception &e);
    void rememberPupil();
    void showPupil();
    bool post(core::TableComponent &t);
    void keepEarlierYears();
    void keepGcseRow();
    bool selectionLocks(BasicDataControl control) const;

    BrowserParts parts_;
    ui::UserInterface &ui_;
    core::PupilDataHandlers *handlers_;
    BasicDataMode mode_;
    BrowseFilterChoice filter_;
    core::DayClock clock_;
    bool saveFailed_ = false;
    struct Remembered {
        std::string upn, formerUpn, surname, forename;
    };
    std::optional<Remembered> remembered_;
};

}  // namespace tarlo::pupils
