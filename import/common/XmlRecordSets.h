#pragma once
// XML files read into nested record sets through a mapping file, the project's own declarative
// form of the installation's transform files ("CtfPupilData.xtr", ...): which elements are the
// records of each set, which element or attribute gives each field, and which sets nest in which.
//
// A mapping file is text, one statement a line; blank lines and lines starting with '#' are
// comments:
//
//     set Pupil /CTfile/CTFpupilData/Pupil      a top-level set: the records at an absolute path
//     field UPN UPN 13                          a field: its element path, then a width
//     field Gender Sex|Gender 1                 alternatives: the first one present gives the value
//     field year @year 9                        an attribute of the record's element
//     field LEA Header/SourceSchool/LEA 3       an element below the record
//     set SEN in Pupil SENhistory/SEN           a nested set: records at a path below each master
//     field NeedStartDate ../../StartDate 10    ".." steps up from the record's element
//     field Lang Languages/Type[LanguageType=F]/Language 4
//                                               only the <Type> whose <LanguageType> reads F
//     field Gender ~Gender|~Sex 1               '~': names in any letter case (<GENDER>, <sex>)
//     set Need in Pupil SEN/SENneeds/SENneed|SENneeds/SENneed
//                                               a nested set's records at each alternative, in turn
//
// Paths are local names (namespaces are ignored) separated by '/'; a width is the number of
// characters a grid shows for the field (the XML viewers size their columns by it). It is a
// display width only and limits nothing: every value is read whole, and each importer checks the
// values it stages against the widths of its own staging table, refusing what does not fit. Every
// field is text, blank when absent. Field names are found without regard to case ("SURNAME" finds
// Surname).
//
// The file is read into memory once (it has passed the import file limit); DTD entities expand
// only within Qt's expansion limit and nothing outside the file is ever fetched, and a format
// that never holds a DTD refuses any (XmlDocumentRules). A file that is not well-formed gives the
// reader's own error with its line and column.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/common/ImportFile.h"

namespace tarlo::imports {

struct FieldMapping {
    std::string name;
    std::vector<std::string> paths;  // alternatives
    int width = 10;
};

struct RecordSetMapping {
    std::string name;
    std::string path;  // absolute for a top-level set, else relative to the master's record
    int master = -1;   // index of the master set, -1 at top level
    std::vector<FieldMapping> fields;
    std::vector<int> details;  // the sets nested in this one, in mapping order

    // The field's index, found without regard to case; -1 when there is none.
    int fieldIndex(std::string_view field) const;
};

class RecordMapping {
public:
    // Throws ImportError naming the mapping file and line of a statement it cannot read.
    static RecordMapping parse(std::string_view text, const std::string &fileName);
    static RecordMapping load(const std::string &path);

    const std::vector<RecordSetMapping> &sets() const { return sets_; }
    // Found without regard to case; -1 when there is none.
    int setIndex(std::string_view name) const;

private:
    std::vector<RecordSetMapping> sets_;
};

// One record: its field values in mapping order, and for each nested set (in the order of the
// set's `details`) the records below it.
struct XmlRecord {
    std::vector<std::string> values;
    std::vector<std::vector<XmlRecord>> details;
};

// What a format refuses that XML itself allows.
struct XmlDocumentRules {
    // Set for a format that never holds a document type declaration: the format's name in the
    // refusal, "a Common Transfer File". Empty: a DTD is read (its entities within the limit).
    std::string refuseDtdIn;
};

class XmlRecordSets {
public:
    // Reads `path` (checked against the import file limit first). Throws ImportError with the
    // reader's message, line and column; ImportCancelled when cancelled.
    static XmlRecordSets read(const std::string &path, std::uint64_t limitMb, const RecordMapping &mapping,
                              const CancelCheck &cancel = {}, const XmlDocumentRules &rules = {});
    static XmlRecordSets parse(std::string_view bytes, const RecordMapping &mapping, const CancelCheck &cancel = {},
                               const XmlDocumentRules &rules = {});

    const RecordMapping &mapping() const { return *mapping_; }
    // The local name of the document's outermost element, as the file spells it.
    const std::string &rootName() const { return rootName_; }
    // The records of a top-level set.
    const std::vector<XmlRecord> &top(int set) const;
    // The records of `set` below a record of its master set.
    const std::vector<XmlRecord> &detailsOf(const XmlRecord &master, int set) const;

private:
    std::shared_ptr<const RecordMapping> mapping_;
    std::vector<std::vector<XmlRecord>> top_;  // by set index; empty for nested sets
    std::string rootName_;
};

// The rows of one record set as a grid shows them: all records of a top-level set, or those of
// one master record; an optional filter of field = value conditions (all must hold); and an
// order given by an index named for its field, "<field>__IdxA" (ascending) or "<field>__IdxD"
// (descending), texts compared as they stand, equal texts kept in file order. Without an index
// the rows stand in file order.
class RecordSetView {
public:
    RecordSetView(const RecordSetMapping &set, const std::vector<XmlRecord> *records)
        : set_(&set), records_(records) {
        refresh();
    }

    void setRecords(const std::vector<XmlRecord> *records);
    void setFilter(std::vector<std::pair<std::string, std::string>> conditions);
    // True when the index can be made (its field exists); the order is unchanged otherwise.
    bool setIndexName(const std::string &name);
    const std::string &indexName() const { return index_; }
    void clearIndex();

    const RecordSetMapping &set() const { return *set_; }
    std::size_t rowCount() const { return rows_.size(); }
    const XmlRecord &row(std::size_t i) const { return *rows_[i]; }
    const std::string &text(std::size_t row, int field) const { return rows_[row]->values[static_cast<std::size_t>(field)]; }
    // The field the current index sorts by, and whether descending; nothing without an index.
    std::optional<std::pair<int, bool>> sortField() const;

private:
    void refresh();

    const RecordSetMapping *set_;
    const std::vector<XmlRecord> *records_;
    std::vector<std::pair<int, std::string>> filter_;
    std::string index_;
    std::vector<const XmlRecord *> rows_;
};

}  // namespace tarlo::imports
