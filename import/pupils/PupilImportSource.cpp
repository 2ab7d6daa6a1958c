/*
 * Keeps the fixed table of import sources and turns a source kind, pupil data state or mode into
 * the row, text or help number the import needs. Everything here is a pure lookup without changing
 * state.
 */
#include "import/pupils/PupilImportSource.h"

#include <array>

namespace tarlo::imports::pupils {

namespace {

// csvPupilSource takes its row by position, index 2, so the CSV row has to stay third.
constexpr std::array<PupilImportSource, 3> kSources = {{
    {"SimsData", "SIMS .net", "SIMS .net", "BCK_SIMS_PUPIL", "AUD_PupilsSIMS"},
    {"XmlData", "your school MIS", "CTF", "BCK_XML_PUPIL", "AUD_PupilsCTF"},
    {"CSVData", "your CSV file", "CSV", "BCK_CSV_PUPIL", "AUD_PupilsCSV"},
}};

}  // namespace

// The comparison is exact, including case. The pointer leads into static data, so callers may keep
// it.
const PupilImportSource *findPupilImportSource(std::string_view kind) {
    for (const PupilImportSource &s : kSources)
        if (s.kind == kind) return &s;
    return nullptr;
}

const PupilImportSource &csvPupilSource() { return kSources[2]; }

std::string_view modeText(PupilImportMode mode) {
    switch (mode) {
    case PupilImportMode::Extract: return "Extract";
    case PupilImportMode::RollForward: return "RollForward";
    // Refresh shares the return after the switch, so the function yields a text on every path.
    case PupilImportMode::Refresh: break;
    }
    return "Refresh";
}

PupilImportMode pupilImportMode(int pupilDataState) {
    switch (pupilDataState) {
    case 2: return PupilImportMode::Extract;
    case 1: return PupilImportMode::RollForward;
    default: return PupilImportMode::Refresh;
    }
}

int modeHelpContext(PupilImportMode mode) {
    switch (mode) {
    case PupilImportMode::Extract: return 4103;
    case PupilImportMode::Refresh: return 4106;
    case PupilImportMode::RollForward: break;
    }
    return 0;
}

int ctfModeHelpContext(PupilImportMode mode) {
    switch (mode) {
    case PupilImportMode::Extract: return 4123;
    case PupilImportMode::Refresh: return 4126;
    case PupilImportMode::RollForward: break;
    }
    return 0;
}

}  // namespace tarlo::imports::pupils
