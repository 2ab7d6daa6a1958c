#pragma once
// The one-off composition of text that older trees hold in decomposed form.
//
// Names given as a letter followed by combining marks ("Le" + U+0302 + U+0300 for "Lề", as some
// systems export them) were stored as given, so the surname search, sorting and comparisons did
// not find or place them with the same names typed on a keyboard. Text now enters the suite
// composed (Unicode NFC, core/base/UnicodeCompose.h); a table that still holds text that is not
// composed is copied whole (deleted records still marked, the record order kept) with every such
// text field composed, the copy replaces the table by a rename (a failure leaves the old table
// whole) and its index is rebuilt. A composed text never takes more room here than its field has:
// one that would not fit (a rare character whose composed form is longer) is left as it was.
//
// Reading every record of every table at each start would cost an LA's tree seconds, so the start
// keeps a mark in the data folder's lock folder (Data/LCK/TextComposition.txt): each table found
// composed, with its file's size and time of last change as they were when it was read. A table
// whose file is still the same is not read again; one written since (by an older program, which
// stores text as given, or restored from a backup) is read, and composed when it needs it.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/catalogue/TableCatalogue.h"
#include "core/maintenance/OlderTableConversion.h"
#include "core/maintenance/StartMarks.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;

struct TextComposition {
    std::vector<std::string> converted;  // file names rewritten
    std::vector<std::string> inUse;      // file names another user has open: left as they are
    std::vector<std::string> read;       // file names whose records were read
};

// A table's file as it was when its text was found composed: its size and time of last change.
using ComposedFile = FileStamp;
// By the table's path relative to the data root (a shared folder is mounted elsewhere on another
// computer).
using ComposedTables = std::map<std::string, ComposedFile>;

// The mark the last start left (Data/LCK/TextComposition.txt, StartMarks.h); empty when there is
// none or it cannot be read, so that every table is read.
ComposedTables readComposedTables(const std::string &dataRoot);
// Leaves the mark for the next start; false when the data folder refuses the write (the next
// start then reads every table again).
bool writeComposedTables(const std::string &dataRoot, const ComposedTables &composed);

// The mark a composition reads and adds to: tables `known` holds with their files unchanged are
// not read; every table found or made composed is added to `composed`.
struct CompositionMark {
    std::string dataRoot;
    const ComposedTables *known = nullptr;
    ComposedTables *composed = nullptr;
};

// A table that could not be read or rewritten; the old file is still in place.
struct TextCompositionFailure : OlderTableFailure {
    explicit TextCompositionFailure(std::string name)
        : OlderTableFailure("cannot compose the text of " + name, std::move(name)) {}
};

// Composes the text of the tables of `folder` that `module` declares (the Temporary module's for
// the working-table templates). Tables the catalogue does not know, read-only ones and tables
// whose text is all composed are left alone.
TextComposition composeTextFields(const std::string &folder, DataModuleId module, const std::string &password,
                                  const CompositionMark *mark = nullptr);

// Whether the file holds a text value that is not composed.
bool needsComposing(const std::string &path, const std::string &password);

// Run at start-up before any data module opens, after the widening of older text fields: composes
// the text of the data tree's tables not marked composed since they last changed, and leaves the
// mark for the next start. False after telling the user when another user has such a
// table open or a table could not be converted (the program then stops, as for the widening).
bool ComposeOlderText(AppContext &ctx, ui::UserInterface &ui);

}  // namespace tarlo::core
