#pragma once
// UPN matching of assessment records: every staged record not yet processed is matched to a
// pupil of Pupils.dbf by UPN, given the pupil's details and a status (0 all details agree, 1-4
// that many differ, 99 no pupil with the UPN), and the user sees the matching report and confirms
// doubtful matches before any result is written. The pupils matched are marked (TO_PRINT) by the
// import's write, after its restore point: the matching only reads Pupils.dbf.

#include <string>
#include <string_view>

#include "core/dbf/Value.h"
#include "validation/RecordMarks.h"

namespace tarlo::core {
class TableComponent;
class TdmPupilData;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::validation {

inline constexpr int kUnmatchedStatus = 99;
inline constexpr int kMatchConfirmationHelpContext = 4128;

// The "Stop - read this!!" dialog: OK only while the box is ticked.
class MatchUpnConfirmation {
public:
    static constexpr const char *kCaption = "UPN matching report - possible actions required...";
    static constexpr const char *kHeading = "Stop - read this!!";

    std::string meIntro;
    std::string chkConfirmCaption;

    bool confirmed() const { return checked_; }
    bool okEnabled() const { return checked_; }
    // Every click on the box.
    void chkConfirmClick(bool checked) { checked_ = checked; }

private:
    bool checked_ = false;
};

// What the matching asks of the rest of the program.
class MatchServices {
public:
    virtual ~MatchServices() = default;
    // Previews the report "MatchPupilsToScoreReport" for the file text.
    virtual void previewMatchReport(std::string_view fileText) = 0;
    // Shows the confirmation dialog modally; true when it closed with OK.
    virtual bool confirmMatches(MatchUpnConfirmation &dialog) = 0;
};

// The memo and check box texts of the confirmation dialog.
MatchUpnConfirmation matchConfirmationTexts(std::string_view system, std::string_view file, bool anyUnmatched,
                                            bool anyDiffering);

// Dates of birth compare as dates: a date value, or text as dd/MM/yyyy or yyyy-MM-dd. Blank
// dates only equal blank dates; text that is not a date equals nothing.
bool sameBirthDate(const dbf::Value &staged, const dbf::Value &pupil);

// True when the import may go on. `system` names the source system ("B Squared"), `file` its
// file ("B Squared export file"); the pupils are those of Pupils.dbf and the current year.
// `marks`: the pupils of Pupils.dbf marked when the matching began and those it matched, for
// writePupilMarks.
bool MatchPupilsToScores(core::TdmPupilData &pupilData, ui::UserInterface &ui, MatchServices &services,
                         core::TableComponent &staging, std::string_view system, std::string_view file,
                         RecordMarks &marks);

// Marks exactly the pupils a matching took (Pupils.dbf open): the first write of an import.
void writePupilMarks(core::TableComponent &pupils, const RecordMarks &marks);

}  // namespace tarlo::validation
