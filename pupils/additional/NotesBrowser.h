#pragma once
// `TfmNotesBrowser` without its widgets: the read-only list of the current pupil's notes that the
// needs panel's notes button opens, and the texts it shows.

#include <string>

namespace tarlo::core {
class TableComponent;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::pupils {

inline constexpr const char *kNotesBrowserCaption = "Browse notes";
inline constexpr int kNotesBrowserHelpContext = 5380;
inline constexpr const char *kNotesButtonHint = "Browse notes for this pupil";

// The pupil label: the name, then "NC Year " the NC year and "Class " the class, each with
// " (Summer " the current year ")", on three lines.
std::string notesBrowserPupilText(const core::TableComponent &taMinus0, const core::YearGlobals &years);

// The notes button is enabled when the pupil has a note.
bool pupilHasNotes(const core::TableComponent &taNotes);

}  // namespace tarlo::pupils
