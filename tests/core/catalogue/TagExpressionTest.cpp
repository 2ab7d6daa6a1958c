// Every index tag of the catalogue compiles with the engine's expression compiler against its
// table's fields, and its key fits the index.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/expr/Expression.h"

namespace tarlo::core {
namespace {

using dbf::expr::Expression;
using dbf::expr::FieldInfo;

// The index must hold keys this long: the staging tables' STATUS_NAM key (status, both names of
// the file and of Tarlo, four bytes a character). Keys over names and the value-mapping lookup
// keys (STR(TXFRMID,10,0) + a 512-byte import value) go beyond 240 bytes; everything else stays
// within it.
constexpr int kLongestKey = 588;
constexpr int kUsualKeyLimit = 240;

class TableFields : public dbf::expr::FieldResolver {
public:
    explicit TableFields(const TableDecl &table) : table_(table) {}

    std::optional<FieldInfo> field(std::string_view upperName) const override {
        for (std::size_t i = 0; i < table_.fields.size(); ++i) {
            const FieldDecl &f = table_.fields[i];
            if (f.name == upperName) return FieldInfo{static_cast<int>(i), f.type, f.width, f.decimals};
        }
        return std::nullopt;
    }

    std::optional<int> tagKeyWidth(std::string_view upperTagName) const override {
        if (!table_.tag(upperTagName)) return std::nullopt;
        return Expression::compile(table_.tag(upperTagName)->expression, *this).resultWidth();
    }

private:
    const TableDecl &table_;
};

TEST(TagExpressions, CompileAgainstTheirTablesAndFitTheIndex) {
    std::map<std::string, int> longKeys;
    int largest = 0;
    for (const TableDecl &t : allTables()) {
        const TableFields fields(t);
        for (const TagDecl &tag : t.tags) {
            const std::string where = std::string(t.fileName) + " " + std::string(tag.name);
            SCOPED_TRACE(where);
            try {
                const Expression key = Expression::compile(tag.expression, fields);
                const int width = key.resultWidth();
                EXPECT_GT(width, 0);
                EXPECT_LE(width, kLongestKey);
                if (width > kUsualKeyLimit) longKeys[where] = width;
                largest = std::max(largest, width);
                if (!tag.forCondition.empty()) {
                    EXPECT_EQ(Expression::compile(tag.forCondition, fields).resultType(), dbf::ValueType::Logical);
                }
            } catch (const dbf::DbfError &e) {
                ADD_FAILURE() << tag.expression << ": " << e.what();
            }
        }
    }
    EXPECT_EQ(largest, kLongestKey);
    // The only keys beyond the usual limit are those of the mapping-set tables and those over names.
    const std::map<std::string, int> expectedLong = {
        {"IMPORTTRANSFORMFIELDS.DBF TARLO_VAL", 255}, {"IMPORTTRANSFORMFIELDS.DBF XFRTAG1", 265},
        {"IMPORTTRANSFORMVALUES.DBF XFRTAG1", 522},   {"INTERIM.DBF NAME", 293},
        {"INTERIM.DBF STATUS_NAM", 588},              {"INTERIMBSQUARED.DBF NAME", 293},
        {"INTERIMBSQUARED.DBF NAME_DATE", 288},       {"INTERIMBSQUARED.DBF STATUS_NAM", 295},
        {"InterimBareOnline.dbf NAME", 293},          {"InterimBareOnline.dbf NAME_DATE", 288},
        {"InterimBareOnline.dbf STATUS_NAM", 295},    {"InterimCSVLA.dbf NAME", 300},
        {"InterimCTF.DBF NAME", 293},                 {"InterimCTF.DBF NAME_DATE", 284},
        {"InterimCTF.DBF STATUS_NAM", 295},           {"InterimPIVATS.dbf NAME", 293},
        {"InterimPIVATS.dbf NAME_DATE", 291},         {"InterimPIVATS.dbf STATUS_NAM", 295},
        {"InterimPIVATS.dbf UPNPUPLDAT", 341},        {"InterimPivats5.dbf NAME", 353},
        {"InterimPivats5.dbf NAME_DATE", 350},        {"InterimPivats5.dbf STATUS_NAM", 355},
        {"InterimPivats5.dbf UPNPUPLDAT", 398},       {"InterimPivatsNew.dbf NAME", 293},
        {"InterimPivatsNew.dbf NAME_DATE", 291},      {"InterimPivatsNew.dbf STATUS_NAM", 295},
        {"InterimPivatsNew.dbf UPNPUPLDAT", 341},     {"Pivats5Data.dbf UPNPUPLDAT", 363},
        {"Pupils.dbf SCHNAME", 300},                  {"USERS.DBF NAME", 280},
        {"{year}.dbf SCHNAMEPUP", 295},
    };
    EXPECT_EQ(longKeys, expectedLong);
}

// Key widths that seeks elsewhere build by hand.
TEST(TagExpressions, KeysHaveTheWidthsSeeksBuild) {
    struct Case {
        std::string_view file, tag;
        int width;
    };
    const Case cases[] = {
        {"2011.dbf", "PUPIL_ID", 8},
        {"2011.dbf", "SCHNAMEPUP", 295},
        {"2011.dbf", "SELECTED", 1},
        {"2011.dbf", "YEAR_GRP", 2},
        {"History_2011.dbf", "PUPSUBDATM", 39},
        {"NeedsHistory_2011.dbf", "PUPNEEDDAT", 36},
        {"ExportLog.dbf", "YRTYPSTAMP", 32},
        {"Classes.dbf", "CLASS", 21},
        {"PGQUARTILES.DBF", "KSSUBJRES", 20},
        {"SchlData.dbf", "YEARSCOREU", 7},
        {"CTFXRef.dbf", "IDVAL", 5},
        // The string functions count characters, so their key parts are wide enough for four
        // bytes each; the 8-byte date key a seek builds is padded to the width.
        {"InterimPIVATS.dbf", "ASSESSED", 27},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::string(c.tag));
        const TableDecl *t = findTableByFile(c.file);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->tag(c.tag), nullptr);
        EXPECT_EQ(Expression::compile(t->tag(c.tag)->expression, TableFields(*t)).resultWidth(), c.width);
    }
}

}  // namespace
}  // namespace tarlo::core
