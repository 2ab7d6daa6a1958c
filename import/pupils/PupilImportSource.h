#pragma once
// What the school pupil import knows of its source and mode: the three sources (SIMS .net XML, a
// Common Transfer File, the school's CSV file) with the words, restore point and audit method of
// each, and the mode the state of the pupil tables chooses.

#include <string>
#include <string_view>

namespace tarlo::imports::pupils {

struct PupilImportSource {
    std::string_view kind;         // "SimsData", "XmlData", "CSVData"
    std::string_view text;         // in messages: "your CSV file"
    std::string_view tag;          // in captions: "CSV"
    std::string_view backupType;   // the restore point's kind: "BCK_CSV_PUPIL"
    std::string_view auditMethod;  // "AUD_PupilsCSV"
};

// Null for a kind that is not one of the three.
const PupilImportSource *findPupilImportSource(std::string_view kind);
const PupilImportSource &csvPupilSource();

enum class PupilImportMode { Extract, Refresh, RollForward };

// "Extract", "Refresh", "RollForward": the text the readers, reports and stages are given.
std::string_view modeText(PupilImportMode mode);
// From the main window's pupil data state: 2 (no pupils) Extract, 1 (only last year has rows)
// RollForward, 0 and 3 Refresh.
PupilImportMode pupilImportMode(int pupilDataState);
// The help topic of the CSV readers' row messages: 4103 creating, 4106 refreshing, else none.
int modeHelpContext(PupilImportMode mode);
// The same for the CTF reader: 4123 creating, 4126 refreshing, else none.
int ctfModeHelpContext(PupilImportMode mode);

}  // namespace tarlo::imports::pupils
