// The table model over a cursor: rows in the cursor's view, following its moves and view
// changes, edits written through the cursor, and field bindings of plain controls; all of it also
// with the rows read a page at a time, and a bounded number of rows held over a large view.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "core/base/Text.h"
#include "ComponentsTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/components/binding/CursorTableModel.h"
#include "core/components/binding/FieldBinding.h"
#include "core/components/binding/FieldText.h"

namespace tarlo::components {
namespace {

class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        path = test::makePupils(dir, {{"1111111", "TAYLOR", "Ann"},
                                      {"2222222", "SMITH", "Jo"},
                                      {"1111111", "SMYTHE", "Kim"},
                                      {"2222222", "ADAMS", "Lee"},
                                      {"1111111", "BROWN", "Sam"}});
        pupils.open(path);
        pupils.setOrder("");
        source.setDataSet(&pupils);
    }
    QStringList column(const CursorTableModel &m, int c = 0) const {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r, c)).toString();
        return out;
    }
    static void settle() { QCoreApplication::processEvents(); }

    test::Scratch dir;
    std::string path;
    dbf::Cursor pupils;
    DataSource source;
};

// Every row read at once (0), or two rows a page with two pages held, so that five rows need
// pages to be read again.
class GridModes : public Grid, public ::testing::WithParamInterface<int> {
protected:
    void windowed(CursorTableModel &m) const {
        if (GetParam() > 0) m.setWindow(GetParam(), 2);
    }
};
INSTANTIATE_TEST_SUITE_P(AllRowsOrPages, GridModes, ::testing::Values(0, 2),
                         [](const auto &info) { return info.param ? "Windowed" : "AllRows"; });

TEST_P(GridModes, RowsFollowTheCursorsView) {
    CursorTableModel model(source, {{.field = "SURNAME", .title = "Surname"}, {.field = "FORENAME"}});
    windowed(model);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Surname");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "FORENAME");
    EXPECT_EQ(column(model), (QStringList{"TAYLOR", "SMITH", "SMYTHE", "ADAMS", "BROWN"}));

    pupils.setFilter("SCHOOL_NUM = \"1111111\"");
    settle();
    EXPECT_EQ(column(model), (QStringList{"TAYLOR", "SMYTHE", "BROWN"}));

    pupils.clearFilter();
    pupils.setOrder("SCHNAME");  // keeps its record: the caller reloads
    model.reload();
    EXPECT_EQ(column(model), (QStringList{"BROWN", "SMYTHE", "TAYLOR", "ADAMS", "SMITH"}));
    pupils.setScope("2222222", "2222222");
    settle();
    EXPECT_EQ(column(model), (QStringList{"ADAMS", "SMITH"}));
    pupils.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_P(GridModes, CurrentRowFollowsTheCursor) {
    CursorTableModel model(source, {{.field = "SURNAME"}});
    windowed(model);
    QSignalSpy moved(&model, &CursorTableModel::currentRowChanged);
    EXPECT_EQ(model.currentRow(), 0);
    pupils.next();
    pupils.next();
    EXPECT_EQ(model.currentRow(), 2);
    EXPECT_EQ(moved.count(), 2);
    ASSERT_TRUE(model.setCurrentRow(4));
    EXPECT_EQ(core::trimmedRight(pupils.field("SURNAME").asText()), "BROWN");
    EXPECT_EQ(model.currentRow(), 4);
    EXPECT_EQ(model.data(model.index(4, 0), CursorTableModel::RecnoRole).toUInt(), 5u);
}

TEST_P(GridModes, EditsGoThroughTheCursor) {
    CursorTableModel model(source, {{.field = "SURNAME", .editable = true}, {.field = "FORENAME"}});
    windowed(model);
    EXPECT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model.setData(model.index(1, 0), QStringLiteral("SMITHE")));
    EXPECT_EQ(pupils.recno(), 2u);
    EXPECT_EQ(pupils.state(), dbf::CursorState::Browse);
    dbf::Cursor reader;
    reader.open(path);
    reader.goTo(2);
    EXPECT_EQ(core::trimmedRight(reader.field("SURNAME").asText()), "SMITHE");
    settle();
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "SMITHE");

    // The buffer shows while the record is edited.
    pupils.edit();
    pupils.setField("SURNAME", dbf::Value::text("SMYTH"));
    model.currentRecordChanged();
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "SMYTH");
    pupils.cancel();
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "SMITHE");

    QSignalSpy failed(&model, &CursorTableModel::writeFailed);
    ASSERT_TRUE(reader.lockRecord(3));
    EXPECT_FALSE(model.setData(model.index(2, 0), QStringLiteral("SMITHERS")));
    EXPECT_FALSE(model.setData(model.index(0, 0), QString(40, u'X')));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.front().front().toString(), "Record is locked by another user.");
    EXPECT_EQ(failed.back().front().toString(),
              "SURNAME holds at most 35 characters; '" + QString(40, u'X') + "' has 40.");
    EXPECT_EQ(pupils.state(), dbf::CursorState::Browse);

    // A name holds 35 characters in any script (the file's 140 bytes are no limit to type to).
    const QString greek(35, QChar(0x03A9));
    ASSERT_TRUE(model.setData(model.index(0, 0), greek));
    EXPECT_EQ(QString::fromStdString(core::trimmedRight(pupils.field("SURNAME").asText())), greek);
    EXPECT_FALSE(model.setData(model.index(0, 0), greek + QChar(0x03A9)));
    EXPECT_EQ(failed.back().front().toString(), "SURNAME holds at most 35 characters; '" + greek + QChar(0x03A9) + "' has 36.");
    EXPECT_EQ(QString::fromStdString(core::trimmedRight(pupils.field("SURNAME").asText())), greek);
}

TEST_F(Grid, AViewShowsTheModelAndALineEditTheCurrentRecord) {
    CursorTableModel model(source,
                           {{.field = "SURNAME", .title = "Surname"}, {.field = "FORENAME", .title = "Forename"}});
    QTableView view;
    view.setModel(&model);
    view.resize(260, 170);
    view.show();
    QObject::connect(&model, &CursorTableModel::currentRowChanged, &view, [&](int row) { view.selectRow(row); });
    pupils.next();
    test::savePicture(&view, "cursor-grid");

    QLineEdit edit;
    FieldBinding *b = FieldBinding::bind(&edit, source, "FORENAME");
    EXPECT_EQ(edit.text(), "Jo");
    edit.show();
    QTest::keyClicks(&edit, "anne");
    EXPECT_EQ(pupils.state(), dbf::CursorState::Edit);
    EXPECT_TRUE(b->link().isModified());
    pupils.next();  // moving posts the edit, as it would in the grid
    EXPECT_EQ(edit.text(), "Kim");
    settle();
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "Joanne");
    ASSERT_TRUE(b->link().edit());
    pupils.next();  // an edit with nothing typed is dropped
    EXPECT_EQ(edit.text(), "Lee");
    EXPECT_EQ(pupils.state(), dbf::CursorState::Browse);
}

// A view of 2,000 records read 50 rows a page with 3 pages held: every row shows its record,
// from the first to the last and back, while at most 150 rows are held; a tick written through
// the cursor shows at once.
TEST(GridWindow, ALargeViewHoldsABoundedNumberOfRows) {
    test::Scratch dir;
    std::vector<test::PupilRow> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back({i % 2 ? "1111111" : "2222222", "PUPIL" + std::to_string(10000 + i), "X"});
    const std::string path = test::makePupils(dir, rows);
    dbf::Cursor pupils;
    pupils.open(path);
    pupils.setOrder("");
    DataSource source(&pupils);
    CursorTableModel model(source, {{.field = "SURNAME"}, {.field = "PUPIL_ID"}});
    model.setWindow(50, 3);
    ASSERT_EQ(model.rowCount(), 2000);
    EXPECT_EQ(model.heldRows(), 0);
    auto surname = [&](int row) { return model.data(model.index(row, 0)).toString(); };
    for (int r = 0; r < 2000; r += 7) ASSERT_EQ(surname(r), QStringLiteral("PUPIL%1").arg(10000 + r)) << r;
    EXPECT_EQ(surname(1999), "PUPIL11999");
    EXPECT_LE(model.heldRows(), 150);
    EXPECT_EQ(surname(0), "PUPIL10000");
    EXPECT_EQ(pupils.recno(), 1u);  // reading pages leaves the cursor where it was

    pupils.setFilter("SCHOOL_NUM = \"1111111\"");
    QCoreApplication::processEvents();
    ASSERT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(surname(999), "PUPIL11999");

    ASSERT_TRUE(model.setCurrentRow(500));
    pupils.edit();
    pupils.setField("SURNAME", dbf::Value::text("TICKED"));
    pupils.post();
    QCoreApplication::processEvents();
    EXPECT_EQ(surname(500), "TICKED");
    EXPECT_EQ(model.currentRow(), 500);
    EXPECT_LE(model.heldRows(), 150);
}

}  // namespace
}  // namespace tarlo::components
