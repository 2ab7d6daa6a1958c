// The keys of every index tag of the catalogue are the same whether the expression takes a
// character field's stored bytes straight from the record (as the engine's cursors do) or from
// the field's decoded value: over awkward stored values of every field type, and under every key
// rule a tag may have.

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/RecordBinding.h"
#include "core/dbf/expr/Expression.h"
#include "core/dbf/store/Record.h"
#include "core/dbf/store/Schema.h"

namespace tarlo::core {
namespace {

using dbf::expr::Expression;
using dbf::expr::KeyText;

// The record through its decoded values alone: the way keys were made before stored bytes.
class ValuesOnly final : public dbf::expr::RecordAccess {
public:
    explicit ValuesOnly(const dbf::store::Record &record) : record_(record) {}
    dbf::Value fieldValue(int index) const override { return record_.value(index); }
    std::string tagKey(std::string_view) const override { throw std::logic_error("no tags"); }
    bool isDeleted() const override { return record_.isDeleted(); }

private:
    const dbf::store::Record &record_;
};

// Texts a field may hold: names in several scripts and cases, blanks in every place, bytes that
// are not UTF-8, and letters the key rules fold or leave alone.
const std::vector<std::string> &texts() {
    static const std::vector<std::string> t = {
        "Smith",
        "",
        "   ",
        "  Leading",
        "Two  Blanks",
        "Łukasiewicz",
        "nguyễn thị",
        "Şahin-Yılmaz",
        "straße",
        "Müller O'Brien",
        "Ἀθηνᾶ",
        "Жанна Ёлкина",
        "김민준",
        "李小龍",
        "ǅemal ǈiljana",
        "😀 emoji",
        "ﬁsh ſtar",
        std::string("\xC5", 1),           // a character cut in two
        std::string("ab\xFF\xFE" "cd", 6),  // bytes that are no UTF-8
        std::string("x\0y", 3),           // a NUL inside
        "A123456789012",
        "a123456789012",
        "é",
    };
    return t;
}

// Fills `bytes` (a field of `width` bytes) with `text`, repeated to fill the field when `fill`,
// cut at the width wherever that falls (inside a character too), padded with blanks.
void putText(std::uint8_t *bytes, int width, const std::string &text, bool fill) {
    std::string v = text;
    if (fill && !text.empty())
        while (v.size() < static_cast<std::size_t>(width)) v += text;
    v.resize(static_cast<std::size_t>(width), ' ');
    std::memcpy(bytes, v.data(), v.size());
}

// Stored forms of numbers, dates and logicals, sound and not.
const std::vector<std::string> &numbers() {
    static const std::vector<std::string> n = {"1234", "",     "-5",  "0",   "99999999", "12.5", "-0.5", "**",  "7",
                                               "-0",   "+5",   "0012", "1e5", "- 5",      "12-",  "5 5",  "-",   "1.",
                                               ".5",   "00000000000000000012"};
    return n;
}
const std::vector<std::string> &dates() {
    static const std::vector<std::string> d = {"20110309", "", "19000101", "2011030 ", "99991231", "20000229"};
    return d;
}

// Record `row` of the table: each field's value drawn from the lists by row and field number.
dbf::store::Record awkwardRecord(const std::shared_ptr<const dbf::store::Schema> &schema, int row) {
    dbf::store::Record r(schema);
    for (int i = 0; i < schema->fieldCount(); ++i) {
        const dbf::store::FieldDef &f = schema->field(i);
        std::uint8_t *at = r.data() + f.offset;
        const std::size_t k = static_cast<std::size_t>(row + 3 * i);
        switch (f.type) {
        case dbf::FieldType::Character: putText(at, f.width, texts()[k % texts().size()], row % 4 == 3); break;
        case dbf::FieldType::Numeric:
        case dbf::FieldType::Float: {
            std::string s = numbers()[k % numbers().size()];
            if (s.size() > static_cast<std::size_t>(f.width)) s = s.substr(0, static_cast<std::size_t>(f.width));
            if (row % 5 == 4)
                s.resize(static_cast<std::size_t>(f.width), row % 2 ? ' ' : '\0');  // left-aligned, or NULs after
            else
                s.insert(0, static_cast<std::size_t>(f.width) - s.size(), ' ');  // right-aligned
            std::memcpy(at, s.data(), s.size());
            break;
        }
        case dbf::FieldType::Date: {
            std::string s = dates()[k % dates().size()];
            s.resize(8, ' ');
            std::memcpy(at, s.data(), 8);
            break;
        }
        case dbf::FieldType::Logical: *at = "TF? ny"[k % 6]; break;
        }
    }
    return r;
}

TEST(TagKeyBytes, StoredBytesGiveTheKeysDecodedValuesGive) {
    int tags = 0, keys = 0;
    for (const TableDecl &t : allTables()) {
        std::vector<dbf::store::FieldDef> defs;
        for (const FieldDecl &f : t.fields)
            defs.push_back({.name = std::string(f.name), .type = f.type, .width = f.width, .decimals = f.decimals});
        const auto schema = std::make_shared<const dbf::store::Schema>(std::string(t.fileName), defs);
        const dbf::SchemaFields fields(*schema);
        std::vector<dbf::store::Record> records;
        for (int row = 0; row < 48; ++row) records.push_back(awkwardRecord(schema, row));
        for (const TagDecl &tag : t.tags) {
            SCOPED_TRACE(std::string(t.fileName) + " " + std::string(tag.name) + ": " + std::string(tag.expression));
            std::optional<Expression> key, forCondition;
            try {
                key.emplace(Expression::compile(tag.expression, fields));
                if (!tag.forCondition.empty()) forCondition.emplace(Expression::compile(tag.forCondition, fields));
            } catch (const dbf::DbfError &e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            ++tags;
            for (const dbf::store::Record &r : records) {
                const dbf::RecordValues stored(r);
                const ValuesOnly decoded(r);
                for (KeyText rule : {KeyText::AsStored, KeyText::Upper, KeyText::UpperFolded}) {
                    std::string fast, general;
                    key->evaluateKey(stored, fast, rule);
                    key->evaluateKey(decoded, general, rule);
                    ASSERT_EQ(fast, general) << "rule " << static_cast<int>(rule);
                    ASSERT_EQ(fast.size(), static_cast<std::size_t>(key->resultWidth()));
                    ++keys;
                }
                if (forCondition) EXPECT_EQ(forCondition->test(stored), forCondition->test(decoded));
            }
        }
    }
    EXPECT_GT(tags, 100) << "every table's tags";
    EXPECT_EQ(keys, tags * 48 * 3);
}

// The stored bytes are the record's own: a field changed afterwards changes the key.
TEST(TagKeyBytes, TheKeyFollowsTheRecordAsItChanges) {
    const auto schema = std::make_shared<const dbf::store::Schema>(
        "Pupils.dbf", std::vector<dbf::store::FieldDef>{{.name = "SURNAME", .width = 12},
                                                        {.name = "FORENAME", .width = 8},
                                                        {.name = "PUPIL_ID", .type = dbf::FieldType::Float,
                                                         .width = 8}});
    const dbf::SchemaFields fields(*schema);
    const Expression key = Expression::compile("UPPER(SURNAME+FORENAME)+STR(PUPIL_ID,8,0)", fields);
    dbf::store::Record r(schema);
    r.setValue("SURNAME", dbf::Value::text("Łukasiewicz"));
    r.setValue("FORENAME", dbf::Value::text("anna"));
    r.setValue("PUPIL_ID", dbf::Value::number(42));
    const dbf::RecordValues values(r);
    std::string k;
    key.evaluateKey(values, k, KeyText::UpperFolded);
    // Each field keeps its 12 and 8 bytes: the byte Ł's fold frees becomes a blank at the
    // surname's end.
    EXPECT_EQ(k, std::string("LUKASIEWICZ ") + "ANNA    " + "      42");
    r.setValue("SURNAME", dbf::Value::text("Şahin"));
    key.evaluateKey(values, k, KeyText::UpperFolded);
    EXPECT_EQ(k, std::string("SAHIN       ") + "ANNA    " + "      42");
    key.evaluateKey(values, k, KeyText::AsStored);
    EXPECT_EQ(k, std::string("ŞAHIN      ") + "ANNA    " + "      42");
}

}  // namespace
}  // namespace tarlo::core
