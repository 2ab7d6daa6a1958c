/*
 * Reads and writes saved mapping sets, each a header row and its detail rows joined by the set
 * number in TXFRMID. The readers clear filter and order, walk the table in stored order and
 * compare in code. MappingSetWriter builds on them: saving a new set takes a number from the
 * counter, then appends the header and the rows, while saving changes finds the set by name and
 * updates or appends its rows in place. Table errors raised while writing are caught there, shown
 * to the user and turned into the text the wizard expects.
 */
#include "import/assessment/MappingSets.h"

#include <algorithm>
#include <ctime>

#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/modules/CounterValue.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmImport.h"
#include "core/ui/UserInterface.h"
#include "import/assessment/ImportGrid.h"

namespace tarlo::imports::assessment {

namespace {

// The header tables of the field and the value mapping sets have one layout, and their row
// tables share the set number and the two values: what reads both kinds names them once.
namespace SetHeader = fields::FieldImportTransform;
namespace SetRow = fields::ImportTransformFields;
// The readers and describeSet use the field-set names for value-set tables too. If one layout
// renames a field, the build stops here instead of a lookup going wrong at run time.
static_assert(SetHeader::TXFRMID.name == fields::ValueImportTransform::TXFRMID.name &&
              SetHeader::NAME.name == fields::ValueImportTransform::NAME.name &&
              SetHeader::DESCRIPT.name == fields::ValueImportTransform::DESCRIPT.name &&
              SetHeader::TYPE.name == fields::ValueImportTransform::TYPE.name);
// IS_SCORED is not compared here, so use it through SetRow for field-set rows alone.
static_assert(SetRow::TXFRMID.name == fields::ImportTransformValues::TXFRMID.name &&
              SetRow::TARLO_VAL.name == fields::ImportTransformValues::TARLO_VAL.name &&
              SetRow::IMPORT_VAL.name == fields::ImportTransformValues::IMPORT_VAL.name);

}  // namespace

const char *setTypeOf(SetSource source) { return source == SetSource::Am7 ? "AM7" : "XLS"; }

std::vector<MappingSet> listMappingSets(core::TableComponent &headers, SetSource source) {
    std::vector<MappingSet> out;
    core::OpenedTable t(headers);
    t->clearFilter();
    t->setOrder("");
    const std::string type = setTypeOf(source);
    core::forEachRow(*t, [&] {
        MappingSet s;
        s.type = core::trimmedText(*t, SetHeader::TYPE.name);
        // A blank type marks a template, which both wizards see; any other type must match the
        // wizard's own.
        if (!s.type.empty() && s.type != type) return;
        s.id = core::integerField(*t, SetHeader::TXFRMID.name);
        s.name = core::rightTrimmedText(*t, SetHeader::NAME.name);
        s.description = core::rightTrimmedText(*t, SetHeader::DESCRIPT.name);
        out.push_back(std::move(s));
    });
    // The sort compares bytes, so capitals come before small letters. Being stable, it keeps sets
    // of one name in stored order, and findMappingSet then returns the one stored first.
    std::stable_sort(out.begin(), out.end(), [](const MappingSet &a, const MappingSet &b) { return a.name < b.name; });
    return out;
}

// Stored names come back without trailing blanks, so the wanted name is trimmed the same way:
// "Spring  " finds "Spring". Leading blanks and case still count.
std::optional<MappingSet> findMappingSet(core::TableComponent &headers, SetSource source, const std::string &name) {
    std::string wanted = name;
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    // The list is a temporary that lives as long as the loop, so the match can be moved out of it.
    for (MappingSet &s : listMappingSets(headers, source))
        if (s.name == wanted) return std::move(s);
    return std::nullopt;
}

namespace {

// Scans the whole table and calls visit with the cursor on each row of the set. The visitor may
// read the row but must not move the cursor, since the scan continues from it. A number that no
// row carries gives no calls, so the readers below return empty lists.
template <class Visit>
void forEachRowOfSet(core::TableComponent &rows, int id, Visit visit) {
    core::OpenedTable t(rows);
    t->clearFilter();
    t->setOrder("");
    core::forEachRow(*t, [&] {
        if (core::integerField(*t, SetRow::TXFRMID.name) == id) visit(*t);
    });
}

}  // namespace

SetRows readFieldSetRows(core::TableComponent &rows, int id) {
    SetRows out;
    forEachRowOfSet(rows, id, [&](core::TableComponent &t) {
        // The target field loses its blanks on both sides, the heading just the trailing ones, so
        // a heading that starts with a blank keeps it.
        out.emplace_back(core::trimmedText(t, SetRow::TARLO_VAL.name),
                         core::rightTrimmedText(t, SetRow::IMPORT_VAL.name));
    });
    return out;
}

std::vector<std::string> readScoredFields(core::TableComponent &rows, int id) {
    std::vector<std::string> out;
    forEachRowOfSet(rows, id, [&](core::TableComponent &t) {
        if (core::logicalField(t, SetRow::IS_SCORED.name)) out.push_back(core::trimmedText(t, SetRow::TARLO_VAL.name));
    });
    return out;
}

SetRows readValueSetRows(core::TableComponent &rows, int id) {
    SetRows out;
    forEachRowOfSet(rows, id, [&](core::TableComponent &t) {
        out.emplace_back(core::trimmedText(t, SetRow::TARLO_VAL.name),
                         core::rightTrimmedText(t, SetRow::IMPORT_VAL.name));
    });
    return out;
}

// Looks at headers whatever their type, unlike findMappingSet: a name used by an AM7 set is also
// taken for an Excel set, although the Excel wizard does not list it.
bool mappingSetNameTaken(core::TableComponent &headers, const std::string &name) {
    std::string wanted = name;
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    bool taken = false;
    core::OpenedTable t(headers);
    t->clearFilter();
    t->setOrder("");
    core::forEachRow(*t, [&] {
        if (core::rightTrimmedText(*t, SetHeader::NAME.name) == wanted) taken = true;
    });
    return taken;
}

namespace {

// What a save appended, removed again when a later step fails.
class Appended {
public:
    // Call this right after post, while the cursor still stands on the new row, because the row is
    // remembered by its record number.
    void add(core::TableComponent &t) { rows_.emplace_back(&t, t.recno()); }
    // Forgetting the rows is what keeps them: the destructor then has nothing to remove.
    void commit() { rows_.clear(); }
    // Goes backwards, so the detail rows are removed before their header. Each row has its own try
    // block, so one failed removal does not stop the others and no exception leaves the
    // destructor.
    ~Appended() {
        for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) try {
                // The step that failed may have left this table in the middle of an append, which
                // has to be dropped before the cursor can move to another row.
                if (it->first->state() != dbf::CursorState::Browse) it->first->cancel();
                it->first->goTo(it->second);
                it->first->deleteRecord();
            } catch (...) {
            }
    }

private:
    std::vector<std::pair<core::TableComponent *, std::uint32_t>> rows_;
};

dbf::Date today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, so 111 and 0 mean January 2011.
    return dbf::Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The rows of one set in a detail table, by record number.
std::vector<std::uint32_t> rowsOfSet(core::TableComponent &t, int id) {
    // The record numbers are gathered before anything is changed, so a caller can edit and append
    // without disturbing a running scan. The table must already be open, and it is left without
    // filter or order.
    std::vector<std::uint32_t> out;
    t.clearFilter();
    t.setOrder("");
    core::forEachRow(t, [&] {
        if (core::integerField(t, SetRow::TXFRMID.name) == id) out.push_back(t.recno());
    });
    return out;
}

// Gives the set numbered id in its header table the description the user typed.
template <class DescriptionField>
void describeSet(core::TableComponent &headerTable, int id, DescriptionField field, const std::string &description) {
    core::OpenedTable headers(headerTable);
    for (bool on = headers->first(); on; on = headers->next())
        if (core::integerField(*headers, SetHeader::TXFRMID.name) == id) {
            headers->edit();
            // Covers the edit just begun, in case setting the field or posting throws.
            core::EditGuard unfinished(*headers);
            core::CursorRecord(*headers).set(field, description);
            headers->post();
            return;
        }
}

}  // namespace

void MappingSetWriter::error(const std::string &text) { ui_.inform(ui::MessageKind::Error, text, help_); }

// A number taken here is not given back when the save fails later, so gaps in the set numbers are
// normal.
std::optional<int> MappingSetWriter::NextCounterValue() {
    core::OpenedTable counter(counter_);
    const std::optional<int> id =
        core::takeNextCounterValue(*counter, fields::Counter::NEXT_IMP.name, counterLockWaitMs);
    if (!id) error(kCounterLocked);
    return id;
}

std::optional<std::vector<MappingSetWriter::TemplateEntry>> MappingSetWriter::templateEntries(const char *notFound) {
    std::optional<MappingSet> found;
    {
        core::OpenedTable headers(imports_.taFieldImportTransform);
        headers->clearFilter();
        headers->setOrder("");
        core::forEachRow(*headers, [&] {
            // Name and blank type are both tested, so a set of a wizard's own type that is also
            // called "Default" cannot be mistaken for the template. The first match in stored
            // order is used.
            if (!found && core::rightTrimmedText(*headers, SetHeader::NAME.name) == kDefaultSet &&
                core::trimmedText(*headers, SetHeader::TYPE.name).empty())
                found = MappingSet{core::integerField(*headers, SetHeader::TXFRMID.name), kDefaultSet, {}, {}};
        });
    }
    if (!found) {
        error(notFound);
        return std::nullopt;
    }
    std::vector<TemplateEntry> entries;
    core::TableComponent &rows = imports_.taImportTransformFields;
    core::OpenedTable t(rows);
    for (std::uint32_t r : rowsOfSet(rows, found->id)) {
        // Fields stored after the 150th row are not returned, and the savers then write no rows
        // for them.
        if (entries.size() == 150) break;
        rows.goTo(r);
        entries.push_back(
            {core::trimmedText(rows, SetRow::TARLO_VAL.name), core::logicalField(rows, SetRow::IS_SCORED.name)});
    }
    return entries;
}

std::string MappingSetWriter::SaveNewFieldTransform(const ColumnMapping &editor, const std::string &name,
                                                    const std::string &description) {
    namespace H = fields::FieldImportTransform;
    namespace R = fields::ImportTransformFields;
    // The template, not the editor, decides which rows a field set gets: one for each target
    // field, with the heading the editor gives for it and the scored flag copied from the
    // template.
    const auto entries = templateEntries("A problem has occurred while selecting the Field Mapping Set");
    if (!entries) return kDefaultSet;
    try {
        core::OpenedTable headers(imports_.taFieldImportTransform);
        core::OpenedTable rows(imports_.taImportTransformFields);
        // Both tables are open by now, so a table that cannot be opened does not use up a number.
        const std::optional<int> id = NextCounterValue();
        if (!id) return kDefaultSet;
        // Declared after the two opened tables, so it is destroyed before them and can still
        // delete rows through them. On an exception this happens before the catch block shows its
        // message.
        Appended appended;
        headers->append();
        {
            core::CursorRecord h(*headers);
            h.set(H::TXFRMID, *id);
            h.set(H::NAME, name);
            h.set(H::DESCRIPT, description);
            h.set(H::TYPE, setTypeOf(source_));
            h.set(H::CREATED, today());
        }
        headers->post();
        appended.add(*headers);
        for (const TemplateEntry &e : *entries) {
            rows->append();
            core::CursorRecord r(*rows);
            r.set(R::TXFRMID, *id);
            r.set(R::TARLO_VAL, e.field);
            r.set(R::IMPORT_VAL, editor.headingOf(e.field));
            r.set(R::IS_SCORED, e.scored);
            rows->post();
            appended.add(*rows);
        }
        // Reached once the last row is posted; a throw before this point takes the header and the
        // rows back out.
        appended.commit();
        return name;
    } catch (const dbf::DbfError &) {
        error("A problem occurred while saving Field Mappings Set - process aborted. ");
        return kDefaultSet;
    }
}

// Goes through the template's fields and updates the set's row for each, appending one where the
// set has none, for instance for a field added to the template since. Rows for fields the template
// does not name stay as they are.
std::string MappingSetWriter::SaveFieldTransformChanges(const ColumnMapping &editor, const std::string &name,
                                                        const std::string &description) {
    namespace R = fields::ImportTransformFields;
    const auto entries = templateEntries("A problem has occurred while selecting the default Field Mapping Set");
    if (!entries) return "Fail";
    try {
        core::TableComponent &headerTable = imports_.taFieldImportTransform;
        const std::optional<MappingSet> set = findMappingSet(headerTable, source_, name);
        if (!set) {
            error("A problem has occurred while selecting the current Field Mapping Set");
            return "Fail";
        }
        describeSet(headerTable, set->id, fields::FieldImportTransform::DESCRIPT, description);
        core::TableComponent &rowTable = imports_.taImportTransformFields;
        core::OpenedTable rows(rowTable);
        const std::vector<std::uint32_t> existing = rowsOfSet(rowTable, set->id);
        for (const TemplateEntry &e : *entries) {
            // Zero stands for "no row yet", as dbf record numbers start at 1.
            std::uint32_t at = 0;
            for (std::uint32_t r : existing) {
                rowTable.goTo(r);
                // There is no early exit, so the last match wins: with the same field at records
                // 12 and 40, record 40 is updated.
                if (core::trimmedText(rowTable, SetRow::TARLO_VAL.name) == e.field) at = r;
            }
            if (at) {
                rowTable.goTo(at);
                rowTable.edit();
            } else {
                rowTable.append();
            }
            core::EditGuard unfinished(rowTable);
            core::CursorRecord r(rowTable);
            // An existing row was found by these two values, so they need setting on an appended
            // row alone.
            if (!at) {
                r.set(R::TXFRMID, set->id);
                r.set(R::TARLO_VAL, e.field);
            }
            r.set(R::IMPORT_VAL, editor.headingOf(e.field));
            r.set(R::IS_SCORED, e.scored);
            rowTable.post();
        }
        // This is the stored name, which lacks any trailing blanks the caller's name had.
        return set->name;
    } catch (const dbf::DbfError &) {
        error("A problem occurred while saving updates to the Field Mappings Set - process aborted. ");
        return "Fail";
    }
}

std::string MappingSetWriter::SaveNewValueTransform(const ValueMapping &editor, const std::string &name,
                                                    const std::string &description) {
    namespace H = fields::ValueImportTransform;
    namespace R = fields::ImportTransformValues;
    try {
        core::OpenedTable headers(imports_.taValueImportTransform);
        core::OpenedTable rows(imports_.taImportTransformValues);
        const std::optional<int> id = NextCounterValue();
        if (!id) return kDefaultSet;
        Appended appended;
        headers->append();
        {
            core::CursorRecord h(*headers);
            h.set(H::TXFRMID, *id);
            h.set(H::NAME, name);
            h.set(H::DESCRIPT, description);
            h.set(H::TYPE, setTypeOf(source_));
            h.set(H::CREATED, today());
        }
        headers->post();
        appended.add(*headers);
        // Value sets need no template: the rows are those in the editor, one for each value listed
        // there.
        for (const MappingRow &row : editor.rows()) {
            rows->append();
            core::CursorRecord r(*rows);
            r.set(R::TXFRMID, *id);
            r.set(R::TARLO_VAL, row.value);
            // The value from the file goes into IMPORT_VAL and the level linked to it into
            // TARLO_VAL, the order in which readValueSetRows returns them.
            r.set(R::IMPORT_VAL, row.name);
            rows->post();
            appended.add(*rows);
        }
        appended.commit();
        return name;
    } catch (const dbf::DbfError &) {
        error("A problem occurred while saving Value Mappings Set - process aborted. ");
        return kDefaultSet;
    }
}

// Matches rows by the file's value, where field sets match by target field. Stored values the
// editor does not show are kept, so a set can grow over several files: with A and B stored and B
// and C in the editor, A stays, B is rewritten and C is appended.
std::string MappingSetWriter::SaveValueTransformChanges(const ValueMapping &editor, const std::string &name,
                                                        const std::string &description) {
    namespace R = fields::ImportTransformValues;
    try {
        core::TableComponent &headerTable = imports_.taValueImportTransform;
        const std::optional<MappingSet> set = findMappingSet(headerTable, source_, name);
        if (!set) {
            error("A problem has occurred while selecting the Values Mapping Set");
            return "Fail";
        }
        describeSet(headerTable, set->id, fields::ValueImportTransform::DESCRIPT, description);
        core::TableComponent &rowTable = imports_.taImportTransformValues;
        core::OpenedTable rows(rowTable);
        const std::vector<std::uint32_t> existing = rowsOfSet(rowTable, set->id);
        for (const MappingRow &row : editor.rows()) {
            std::uint32_t at = 0;
            for (std::uint32_t r : existing) {
                rowTable.goTo(r);
                if (core::rightTrimmedText(rowTable, SetRow::IMPORT_VAL.name) == row.name) at = r;
            }
            if (at) {
                rowTable.goTo(at);
                rowTable.edit();
            } else {
                rowTable.append();
            }
            core::EditGuard unfinished(rowTable);
            core::CursorRecord r(rowTable);
            if (!at) {
                r.set(R::TXFRMID, set->id);
                r.set(R::IMPORT_VAL, row.name);
            }
            r.set(R::TARLO_VAL, row.value);
            rowTable.post();
        }
        return set->name;
    } catch (const dbf::DbfError &) {
        error("A problem occurred while saving updates to the Value Mappings Set - process aborted. ");
        return "Fail";
    }
}

}  // namespace tarlo::imports::assessment
