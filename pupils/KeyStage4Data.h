#pragma once
// `TfrmKeyStage4Data` without its widgets: the predicted and actual GCSE grades in English and
// Mathematics of the current pupil, in the pupil's Gcse.dbf row (taGcse, which follows the
// current pupil). Each grade is chosen from an empty entry and the GCSE grades; the first grade
// of a pupil without a row appends one, which the window's Save posts and Cancel drops. The
// frame never posts or cancels.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pupildata/PupilChecks.h"
#include "pupils/PupilFrame.h"

namespace tarlo::core {
class TableComponent;
class TdmPupilData;
struct LookupLists;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

inline constexpr const char *kGcseGradeRefused = "A GCSE grade must be one of G, F, E, D, C, B, A or A*";

// The four grades, in the order of the frame's combos.
enum class GcseBox { EnglishPredicted, EnglishResult, MathsPredicted, MathsResult };
inline constexpr int kGcseBoxCount = 4;

struct GcseBoxInfo {
    const char *combo;  // cbEnglishPredicted ...
    const char *field;  // ENG_PRED ...
};
const GcseBoxInfo &gcseBoxInfo(GcseBox box);

// A grade a Gcse.dbf row may hold: empty or one of `grades`. The first field that holds
// another value, if any.
std::optional<std::string> invalidGcseField(const core::FieldReader &row, const std::vector<std::string> &grades);

class KeyStage4Data {
public:
    KeyStage4Data(core::TdmPupilData &pupilData, const core::LookupLists &lookups, ui::UserInterface &ui);

    // ---- the window's calls
    // FormCreate: the grade lists.
    void initialise(PupilWindowHost &host);
    // PrepareWindow: bound to taGcse; read-only unless the pupil data are editable.
    void prepare(const PupilWindowModes &modes);
    void release() { bound_ = false; }

    // ---- what the frame shows
    static std::string tabHint() { return "Predicted and actual qualifications at Key Stage 4"; }
    static int helpContext() { return 5618; }
    // The entries of every combo: an empty one, then the grades (G .. A*).
    const std::vector<std::string> &items() const { return items_; }
    bool readOnly() const { return readOnly_; }
    bool bound() const { return bound_; }
    // The grade the pupil's row holds (empty without a row), as stored.
    std::string value(GcseBox box) const;
    // The row holds something that is no GCSE grade there (an old or imported value): shown as
    // it is, marked, and Save refuses until a grade is chosen.
    bool flagged(GcseBox box) const;
    static std::string flagHint() { return "Not a GCSE grade: choose one of G, F, E, D, C, B, A or A*"; }

    // ---- the user chose or typed a grade (small letters are taken as capitals). False when the
    // choice is refused (read-only, not a grade, or the row cannot be edited: the user has been
    // told).
    bool choose(GcseBox box, const std::string &grade);

private:
    core::TableComponent &gcse() const;
    bool hasRow() const;

    core::TdmPupilData &pupilData_;
    const core::LookupLists &lookups_;
    ui::UserInterface &ui_;
    PupilWindowHost *host_ = nullptr;
    std::vector<std::string> items_;
    bool readOnly_ = true;
    bool bound_ = false;
};

}  // namespace tarlo::pupils
