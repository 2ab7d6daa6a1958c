#pragma once
// `TfrmBasicData` without its widgets: the "Basic pupil data" tab of the per-pupil window. It
// shows the pupil's details (read-only here; the basic data dialog edits them) and the data of
// the effective academic year: class, NC year, free school meals, in care and the pupil-premium
// flags. The window's filter decides which of class, NC year and premium may be edited; this
// frame adds the free-school-meals and in-care rule and "New class...". Changes go into the
// current-year record (taMinus0), which the window's Save posts and Cancel drops.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "pupils/PupilFrame.h"
#include "pupils/PupilRecordParts.h"

namespace tarlo::core {
class PupilDataHandlers;
class TableComponent;
}  // namespace tarlo::core
namespace tarlo::dbf {
class Value;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

// The check boxes of the year group box.
enum class BasicCheck { Fsm, InCare, Premium1, Premium2, Premium3, Premium4 };
inline constexpr int kBasicCheckCount = 6;
const char *basicCheckField(BasicCheck box);  // FSM, IN_CARE, PUPPREM1 ...

class BasicDataFrame {
public:
    // `handlers` (may be null in tests) takes the record lock with the program's warning.
    BasicDataFrame(PupilRecordParts parts, ui::UserInterface &ui, core::PupilDataHandlers *handlers = nullptr);

    // ---- the window's calls
    void InitialiseBasicDataFrame(PupilWindowHost &host);
    void PrepareBasicDataFrame(const PupilWindowModes &modes);
    void filterChanged(const FilterRules &rules);
    void UpdateCheckBoxHints();
    void ShowPupilDates();
    void release() { bound_ = false; }
    // The window is shown: a change of NC year refreshes the school's lists only then.
    void setWindowVisible(bool visible) { windowVisible_ = visible; }

    // ---- what the frame shows
    static int helpContext() { return 5620; }
    bool bound() const { return bound_; }
    bool hasPupil() const;
    // The pupil-identifier row (an LA module working with a Vorn module).
    bool pupilIdVisible() const { return pupilIdVisible_; }
    std::string yearCaption() const;  // gbYearAtTest
    const std::vector<std::string> &classItems() const { return classItems_; }
    int classDropDownCount() const { return classDropDownCount_; }
    // "shown<TAB>stored" pairs split.
    const std::vector<std::pair<std::string, std::string>> &ncYearItems() const { return ncYearItems_; }
    const std::vector<std::pair<std::string, std::string>> &ethnicityItems() const { return ethnicityItems_; }
    const std::vector<std::pair<std::string, std::string>> &languageItems() const { return languageItems_; }
    bool premiumVisible() const { return !premiumCaptions_.empty(); }
    std::string premiumCaption() const;  // gbPupilPremium
    const std::vector<std::string> &premiumCaptions() const { return premiumCaptions_; }

    bool classReadOnly() const { return classReadOnly_; }
    bool ncYearReadOnly() const { return ncYearReadOnly_; }
    bool newClassVisible() const { return !classReadOnly_; }
    bool checkReadOnly(BasicCheck box) const { return checkReadOnly_[static_cast<std::size_t>(box)]; }
    const std::string &checkHint(BasicCheck box) const { return checkHints_[static_cast<std::size_t>(box)]; }

    // The current pupil's values: text of a field of the year record or, for the pupil's
    // details, of Pupils.dbf (SEX, UPN, ADNO, DOB ... as the year record looks them up).
    std::string text(const std::string &field) const;
    bool checked(BasicCheck box) const;
    std::string ncYear() const;  // the NC year of YEAR_GRP
    std::string chronologicalYear() const;
    std::string dateOfBirth() const;  // "05 Mar 2001"
    // ShowPupilDates' texts.
    const std::string &doa() const { return doa_; }
    const std::string &dol() const { return dol_; }
    const std::string &pupilId() const { return pupilId_; }

    // ---- the user's changes. False when refused (read-only, or the record cannot be edited:
    // the user has been told).
    bool setClass(const std::string &code);
    bool setNcYear(const std::string &ncYear);
    bool setChecked(BasicCheck box, bool on);
    // "New class..." closed with OK: the class becomes the pupil's, the class list is rebuilt
    // and the class selected; the record stays in edit for the window's Save.
    bool newClassCreated(const std::string &code);

private:
    bool setYearField(const char *field, const dbf::Value &value);
    void rebuildClassItems();
    core::TableComponent &year() const;

    PupilRecordParts parts_;
    ui::UserInterface &ui_;
    core::PupilDataHandlers *handlers_;
    PupilWindowHost *host_ = nullptr;
    PupilWindowModes modes_;
    bool bound_ = false;
    bool windowVisible_ = false;
    bool pupilIdVisible_ = false;
    std::vector<std::string> classItems_;
    int classDropDownCount_ = 8;
    std::vector<std::pair<std::string, std::string>> ncYearItems_, ethnicityItems_, languageItems_;
    std::vector<std::string> premiumCaptions_;
    bool classReadOnly_ = true;
    bool ncYearReadOnly_ = true;
    std::array<bool, kBasicCheckCount> checkReadOnly_{true, true, true, true, true, true};
    std::array<std::string, kBasicCheckCount> checkHints_;
    std::string doa_, dol_, pupilId_;
};

}  // namespace tarlo::pupils
