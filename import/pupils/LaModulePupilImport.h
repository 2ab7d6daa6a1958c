#pragma once
// The LA's pupil import: one run creates or refreshes the pupils of all the authority's schools
// from one CSV file whose every row names the pupil's school. The run holds the system lock,
// checks the data's integrity before and after, and composes the shared import path: the CSV
// reader stages the file in INTERIM.DBF, the pupils not on roll this academic year are dropped,
// the UPN matching shows every doubtful match and asks before anything is written, a restore point
// is made, and the update writes Pupils.dbf and the year tables; a failed update puts the restore
// point back.

#include <string_view>

#include "import/pupils/PupilImport.h"

namespace tarlo::imports::pupils {

inline constexpr int kLaImportHelpContext = 4136;  // the main window's LA CSV import

// The staging after the reader: the pupils not admitted by today, gone before 15 August of the
// year the academic year began, in the early years or beyond Y14 are dropped, then the
// "ImportCSVLaModule" validation runs. False when nothing is left (after its message) or the
// validation refused.
bool finishLaInterimLoad(const PupilImportParts &parts, ui::UserInterface &ui, dbf::Date today,
                         core::ImportRun &importRun, const ValidatePupils &validate);

// The one entry of the LA's pupil import, for the mode "CSVData"; tells the user every outcome.
// True when the pupil data was updated.
bool ImportCsvPupilDataLaModule(const PupilImportParts &parts, ui::UserInterface &ui, std::string_view mode,
                                const PupilImportServices &services);

}  // namespace tarlo::imports::pupils
