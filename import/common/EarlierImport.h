#pragma once
// The question before a file refreshes the pupil data. When the import log holds an earlier import of
// the same kind, year and method that was of the same file, of a file with the same time stamp or of a
// newer file, the user is told which and shown that import; otherwise the user is shown the file to be
// used and its age. A "No" ends the import with nothing changed. The runner asks it for every format
// from the texts the format gives (Importer::refreshQuestion); the format only words it.
//
// The import log compares stamps to the second, so "same stamp" and "older" never hold together: one
// question at most is asked about an earlier import.

#include <functional>
#include <string>

#include "core/audit/ImportLog.h"
#include "core/dbf/Value.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports {

struct EarlierImportTexts {
    // The opening of the question about each kind of earlier import. The same stamp under another
    // name, worded empty, is not asked about: the plain question comes instead.
    std::string sameFileAndStamp;  // "A CSV pupil data file with the same name and timestamp has already been imported."
    std::string sameStamp;
    std::string olderFile;
    // What follows the earlier import's details, given whether it was the same file and stamp; empty:
    // "Are you sure you wish to proceed?".
    std::function<std::string(bool sameFileAndStamp)> closing;
    int helpContext = 0;  // of the questions about an earlier import (the plain question has none)
};

// What the runner needs of the program to ask: the import log's earlier import for a record, the
// users' names and today.
struct ImportLogLookup {
    std::function<core::PreviousImport(const core::TLogImportRecord &)> findPrevious;
    std::function<std::string(int userId)> userName;
    dbf::Date today;
};

// The question's text, given what the import log found for `log` (the record of this run: its file and
// stamp) and the file's path as chosen; empty `earlier` gives the plain question. `help` receives the
// question's help context.
std::string refreshQuestionText(const EarlierImportTexts &texts, const core::TLogImportRecord &log,
                                const std::string &path, const core::PreviousImport &earlier,
                                const ImportLogLookup &lookup, int &help);

// Looks up the earlier import and asks; false when the user answers No.
bool confirmRefresh(ui::UserInterface &ui, const EarlierImportTexts &texts, const core::TLogImportRecord &log,
                    const std::string &path, const ImportLogLookup &lookup);

}  // namespace tarlo::imports
