// Boxes limited to a field's width in bytes: UTF-8 letters outside ASCII take two bytes or more,
// and no box ever keeps half a character.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/qt/Utf8Limit.h"

namespace tarlo::qt {
namespace {

struct Typed {
    const char *what;
    QString typed;
    QString kept;
};

TEST(Utf8Limit, ALineEditTakesWhatFitsTheBytesAsItIsTypedOrPasted) {
    const Typed typed[] = {
        {"ASCII stops at ten letters", "12ABCDEFGHIJK", "12ABCDEFGH"},
        {"two-byte letters stop at five", QString::fromUtf8("ŁŁŁŁŁŁ"), QString::fromUtf8("ŁŁŁŁŁ")},
        {"a three-byte letter that would pass the width is refused", QString::fromUtf8("ABCDEFGH€Z"),
         QString::fromUtf8("ABCDEFGHZ")},
    };
    for (const Typed &c : typed) {
        QLineEdit edit;
        limitUtf8Bytes(&edit, 10);
        // One character at a time, as typing enters them (QTest's key clicks know only ASCII).
        for (const QChar ch : c.typed) edit.insert(QString(ch));
        EXPECT_EQ(edit.text(), c.kept) << c.what;
        EXPECT_LE(edit.text().toUtf8().size(), 10) << c.what;
    }
    QLineEdit edit;
    limitUtf8Bytes(&edit, 10);
    edit.insert(QStringLiteral("5C"));
    edit.insert(QString::fromUtf8("ŁŁŁŁŁ"));
    EXPECT_EQ(edit.text(), QStringLiteral("5C")) << "a paste past the width is refused whole";
    edit.setText(QStringLiteral("LONGER THAN TEN"));
    EXPECT_EQ(edit.text(), QStringLiteral("LONGER THAN TEN")) << "a stored value is shown whole, never cut";
}

TEST(Utf8LimitPlainText, AWrappingBoxKeepsWhatFits) {
    const Typed cases[] = {
        {"ASCII", "ABCDEFGHIJKL", "ABCDEFGHIJ"},
        {"two-byte letters", QString::fromUtf8("ŁŁŁŁŁŁ"), QString::fromUtf8("ŁŁŁŁŁ")},
        {"a letter that would straddle the width goes whole", QString::fromUtf8("ABCDEFGHI€"), "ABCDEFGHI"},
    };
    for (const Typed &c : cases) {
        QPlainTextEdit edit;
        limitUtf8Bytes(&edit, 10);
        edit.insertPlainText(c.typed);
        EXPECT_EQ(edit.toPlainText(), c.kept) << c.what;
    }
}

}  // namespace
}  // namespace tarlo::qt
