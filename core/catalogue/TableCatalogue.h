#pragma once
// The declaration of every table Tarlo stores: file, data module, commit level, stored fields,
// index tags and the components that open it. Data modules, the installer and the demo-data
// generator create and open tables from these declarations and from nothing else.
//
// Widths of N and F fields that the layouts leave open follow one rule (see TableCatalogue.cpp):
// a 16-bit integer is N 6,0 unless a tag prints it with STR(x,w,0), which then gives its width;
// identifiers, scores, percentages and time stamps have one declared shape each.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/Value.h"

namespace tarlo::core {

using dbf::FieldType;

// The nine data modules in creation order, then the installer's tables, which lie outside the
// data tree (program folder and the installer's own folder).
enum class DataModuleId {
    Lookup,
    Settings,
    Import,
    PupilData,
    Comparative,
    Audit,
    Temporary,
    Lck,
    SchoolDataReturns,
    Installer,
};
inline constexpr int kDataModuleCount = 9;  // Installer is not a data module

enum class CommitLevel { EngineDefault, Full, None };

// Slots of the per-year families: slot n is the academic year E-n.
inline constexpr int kYearSlotCount = 17;

// Text is stored as UTF-8. Most text fields hold codes and ASCII values, and their width is
// their length in characters and bytes alike. Fields that hold names and other typed text
// (`characters` > 0) hold that many characters in any script: their width in bytes is four
// times as many, room for the longest UTF-8 character, and checks and messages count characters.
inline constexpr int kBytesPerCharacter = 4;

struct FieldDecl {
    std::string_view name;
    FieldType type = FieldType::Character;
    int width = 0;
    int decimals = 0;
    int characters = 0;  // text in any script: the most characters it holds; width is 4 x this

    // The most characters a value may have.
    constexpr int characterWidth() const { return characters > 0 ? characters : width; }
};

// True when the text fits the field: at most its characters, at most its bytes.
bool textFits(std::string_view text, const FieldDecl &field);

struct TagDecl {
    std::string_view name;
    std::string_view expression;
    std::string_view forCondition = {};
    bool caseInsensitive = false;
    bool unique = false;
    bool descending = false;
};

// Fields a component offers that the file does not store.
enum class DerivedKind { Calculated, Lookup };
struct DerivedFieldDecl {
    std::string_view name;
    FieldType type = FieldType::Character;
    int width = 0;  // text: characters
    DerivedKind kind = DerivedKind::Calculated;
    std::string_view source = {};  // the component a lookup field reads (by PUPIL_ID or YEAR)
};

struct TableFlags {
    bool readOnly = false;           // the main program never writes it (installer data)
    bool openedExclusively = false;  // every open is exclusive
    bool workingTable = false;       // per-computer copy of a template in Data/TMP
    bool runtimeCopy = false;        // made at run time by copying `copyOf` in index order
    bool reboundAtRunTime = false;   // importers point its components at other files
    bool alternateFile = false;      // a file the primary component is switched to
    bool layoutChosenHere = false;   // the file's layout is the importers' own, declared here
};

struct TableDecl {
    std::string_view component;  // owning component; for a per-year family the name before the slot
    std::string_view fileName;   // "{year}" stands for the four-digit academic year
    DataModuleId module = DataModuleId::Lookup;
    CommitLevel commit = CommitLevel::EngineDefault;
    std::span<const FieldDecl> fields = {};
    std::span<const TagDecl> tags = {};
    std::string_view activeTag = {};
    TableFlags flags = {};
    std::string_view copyOf = {};  // runtimeCopy: the component whose table is copied

    bool perYear() const { return fileName.find("{year}") != std::string_view::npos; }
    bool hasIndexFile() const { return !tags.empty(); }
    // The file name for an academic year ("History_{year}.dbf" -> "History_2011.dbf");
    // fileName unchanged for other tables.
    std::string fileNameFor(int year) const;
    const FieldDecl *field(std::string_view name) const;  // exact upper-case name
    // The most characters the field holds (FieldDecl::characterWidth); 0 for no such field.
    int characterWidth(std::string_view name) const;
    const TagDecl *tag(std::string_view name) const;
};

// One component of a data module: the table's owner or a second cursor on the same file.
struct ComponentDecl {
    std::string name;  // "taMinus3", "taUserList"
    const TableDecl *table = nullptr;
    int slot = -1;              // year slot of a per-year family, else -1
    bool secondCursor = false;  // the file belongs to another component
    bool filtered = false;      // always used under a filter
    CommitLevel commit = CommitLevel::EngineDefault;
    std::string_view activeTag = {};  // design-time index order
    std::string_view master = {};     // detail of this component on PUPIL_ID
    std::string_view masterKey = {};  // the detail's key for the master's record (over its fields)
    std::span<const DerivedFieldDecl> derived = {};
};

std::span<const TableDecl> allTables();
std::vector<const TableDecl *> tablesOf(DataModuleId module);

// Case-insensitive; "2011.DBF" finds the year table, "history_2011.dbf" the history family.
// Without a module the first match in creation order (pupil data before returns).
const TableDecl *findTableByFile(std::string_view fileName, std::optional<DataModuleId> module = {});

std::span<const ComponentDecl> allComponents();
// Exact name; without a module the first in creation order.
const ComponentDecl *findComponent(std::string_view name, std::optional<DataModuleId> module = {});

// Folder of a module's tables below the data root ("Data/PPD"); none for the Temporary module
// (the computer's own working folder) and the installer's tables.
std::optional<std::string_view> dataFolder(DataModuleId module);
inline constexpr std::string_view kWorkingTableTemplateFolder = "Data/TMP";

std::string_view moduleClassName(DataModuleId module);  // "TdmPupilData"

}  // namespace tarlo::core
