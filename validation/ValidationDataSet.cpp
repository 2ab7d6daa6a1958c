/*
 * Lets the checks walk and read an open table or a list of records in memory in the same way. A
 * pass starts with first, goes on with next while it answers true, and reads fields by name; a
 * missing field gives empty text. UPN order brings equal UPNs together until restoreOrder is
 * called. The table version remembers where it found each field, so names are not searched for
 * again on each record.
 */
#include "validation/ValidationDataSet.h"

#include <algorithm>

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/expr/Expression.h"
#include "core/modules/TableComponent.h"

namespace tarlo::validation {

namespace {

constexpr std::string_view kUpnTag = "UPN";

bool hasTag(const dbf::Cursor &table, std::string_view tag) {
    for (const auto &t : table.tags())
        if (core::equalsAsciiNoCase(t.name, tag)) return true;
    return false;
}

}  // namespace

// ---- TableDataSet

std::string TableDataSet::name() const { return table_.name(); }

// A count set beforehand is used in place of counting the table.
std::size_t TableDataSet::recordCount() { return visibleRecords_ ? *visibleRecords_ : table_.count(); }

// Field positions are looked up afresh in each pass, as the table may have been opened with
// another layout since the last one.
bool TableDataSet::first() {
    forgetSlots();
    table_.first();
    return !table_.eof() && !table_.isEmpty();
}

bool TableDataSet::next() {
    table_.next();
    return !table_.eof();
}

// asked_ points at elements of slots_, so the two must be cleared together.
void TableDataSet::forgetSlots() const {
    slots_.clear();
    asked_.clear();
    nextAsked_ = 0;
}

const TableDataSet::Slot &TableDataSet::slot(std::string_view field) const {
    const dbf::store::Schema &schema = table_.schema();
    if (slotsOf_ != &schema || slotsFieldCount_ != schema.fieldCount()) {
        forgetSlots();
        slotsOf_ = &schema;
        slotsFieldCount_ = schema.fieldCount();
    }
    const std::pair<const std::string, Named> *found = nullptr;
    // Checks tend to ask for the same fields in the same order on each record, so the expected
    // field is tried before the search. After UPN, SEX and DOB, nextAsked_ goes back to 0 and
    // expects UPN again.
    if (nextAsked_ < asked_.size() && asked_[nextAsked_]->first == field) {
        found = asked_[nextAsked_];
    } else if (const auto it = slots_.find(field); it != slots_.end()) {
        found = &*it;
    }
    if (found) {
        // A layout opened in the place of another is told apart by its fields' names, too.
        const Slot &s = found->second.slot;
        if (s.index < 0 || core::equalsAsciiNoCase(schema.field(s.index).name, field)) {
            nextAsked_ = found->second.asked + 1 == asked_.size() ? 0 : found->second.asked + 1;
            return s;
        }
        forgetSlots();
    }
    Slot s;
    s.index = schema.indexOf(field);
    if (s.index >= 0) {
        s.decimals = schema.field(s.index).decimals;
    } else {
        // Derived fields are tried only when the table has no stored field of that name, so a
        // stored one wins.
        for (const core::DerivedFieldDecl &d : table_.decl().derived)
            if (core::equalsAsciiNoCase(d.name, field)) {
                s.derived = &d;
                break;
            }
    }
    // A field that was not found is remembered too, with no derived declaration, which saves
    // searching for it again.
    const auto added = slots_.emplace(std::string(field), Named{s, asked_.size()}).first;
    asked_.push_back(&*added);
    nextAsked_ = 0;
    return added->second.slot;
}

bool TableDataSet::hasField(std::string_view field) const {
    const Slot &s = slot(field);
    return s.index >= 0 || s.derived;
}

dbf::Value TableDataSet::value(std::string_view field) const {
    const Slot &s = slot(field);
    if (s.index >= 0) return table_.field(s.index);
    if (!s.derived) return dbf::Value::text({});
    if (s.derived->kind == core::DerivedKind::Lookup) return table_.lookupField(s.derived->name);
    return dbf::Value::text(table_.calcField(s.derived->name));
}

// Stored fields are written with their own number of decimals, so a zero in a column with two
// reads "0.00". Derived and missing fields have no decimals to follow.
std::string TableDataSet::text(std::string_view field) const {
    const Slot &s = slot(field);
    if (s.index >= 0) return core::valueText(table_.field(s.index), s.decimals, core::LogicalText::Word);
    return core::trimmedRight(core::valueText(value(field), 0, core::LogicalText::Letter));
}

// Without a UPN tag the order stays as it was and the answer is false, so the caller must not
// count on equal UPNs being neighbours.
bool TableDataSet::useUpnOrder() {
    if (!hasTag(table_, kUpnTag)) return false;
    savedOrder_ = table_.order();
    ordered_ = true;
    table_.setOrder(kUpnTag);
    return true;
}

void TableDataSet::restoreOrder() {
    if (!ordered_) return;
    // Cleared first, so a second call does nothing. A table closed in the meantime is left alone.
    ordered_ = false;
    if (table_.isOpen()) table_.setOrder(savedOrder_);
}

// ---- RecordListDataSet

const core::FieldRecord *RecordListDataSet::current() const {
    return at_ < order_.size() ? &records_[order_[at_]] : nullptr;
}

bool RecordListDataSet::first() {
    at_ = 0;
    return current() != nullptr;
}

// Stops one past the last record, where current is null and fields read as empty text.
bool RecordListDataSet::next() {
    if (at_ < order_.size()) ++at_;
    return current() != nullptr;
}

dbf::Value RecordListDataSet::value(std::string_view field) const {
    const core::FieldRecord *r = current();
    const dbf::Value *v = r ? core::findField(*r, field) : nullptr;
    return v ? *v : dbf::Value::text({});
}

std::string RecordListDataSet::text(std::string_view field) const {
    return core::trimmedRight(core::valueText(value(field), 0, core::LogicalText::Letter));
}

// The first record stands for the whole list; an empty list has no fields.
bool RecordListDataSet::hasField(std::string_view field) const {
    return !records_.empty() && core::findField(records_.front(), field) != nullptr;
}

bool RecordListDataSet::useUpnOrder() {
    // Back to list order first, so that keys[i] below belongs to records_[i] even if the list was
    // sorted before.
    restoreOrder();
    std::vector<std::string> keys;
    keys.reserve(records_.size());
    // text reads the current record, so at_ itself has to be the loop's counter.
    for (at_ = 0; at_ < order_.size(); ++at_) keys.push_back(dbf::expr::upperUtf8(text("UPN")));
    // Only the indexes move, not the records. UPNs "b", "A", "B" give the keys "B", "A", "B" and
    // the order 1, 0, 2: equal keys keep their list order.
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    at_ = 0;
    return true;
}

void RecordListDataSet::restoreOrder() {
    order_.resize(records_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    at_ = 0;
}

}  // namespace tarlo::validation
