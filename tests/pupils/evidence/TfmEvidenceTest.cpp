// The evidence dialog offscreen over a started demo tree: adding a picture through it, showing a
// stored item, a missing file; pictures of the dialog in test-output/pupils.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QTest>

#include "core/tables/TableUtilities.h"
#include "pupils/evidence/EvidenceMedia.h"
#include "pupils/evidence/EvidenceTypes.h"
#include "pupils/evidence/TfmEvidence.h"
#include "tests/shell/StartupTestSupport.h"
#include "TarloTestPaths.h"
#include "tests/support/Command.h"
#include "pupils/evidence/EvidenceContext.h"

namespace tarlo::pupils::evidence {
namespace {

namespace fs = std::filesystem;

// Measures the file with ImageMagick's identify, independently of the Qt code that the forms use.
// Error output is merged in, so a failed comparison shows why the command failed.
std::string identifySize(const std::string &path) {
    return tarlo::test::runCommand("identify -format '%w %h' " + tarlo::test::shellQuoted(path) + " 2>&1");
}

void savePicture(QWidget &w, const char *name) {
    const std::string out = TARLO_BINARY_DIR "/test-output/pupils";
    fs::create_directories(out);
    // The form may not have been shown yet, so it is given its proper size before it is drawn into
    // the picture.
    w.adjustSize();
    w.grab().save(QString::fromStdString(out + "/" + name));
}

// A started demo installation with the pupil and evidence tables open, the first pupil current and
// a photo ready to be added.
struct FormTree {
    FormTree() : ctx(tree.app()) {
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        // Kept in a member because a fatal gtest assertion cannot be used in a constructor; each
        // test asserts it before going on.
        started = startup.FormCreate();
        // Startup may leave tables open, so all are closed and only the two needed here are opened
        // again.
        core::CloseAllDataModules(core::dataModuleSet(ctx));
        ui.setAutoOk(true);
        ctx.dmPupilData.taMinus0.open();
        // pupilId reads the current row, so this position decides whose evidence the tests add.
        ctx.dmPupilData.taMinus0.first();
        ctx.dmPupilData.taEvidence.open();
        // Twice the stored size in each direction and in the same 4:3 shape as the 60 x 45
        // thumbnail, so both expected sizes come out whole.
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(QColor(90, 160, 90));
        QPainter p(&image);
        p.setBrush(QColor(250, 220, 60));
        p.drawEllipse(QRect(500, 300, 600, 600));
        // The painter must let go of the image before it is saved.
        p.end();
        // The space and the capital extension are deliberate test data: the name supplies the
        // proposed summary "Trip photo", while the stored file ends in .jpg.
        photo = tree.box.at("sources/Trip photo.JPG");
        fs::create_directories(fs::path(photo).parent_path());
        image.save(QString::fromStdString(photo), "JPG");
    }
    // Runs before the members are destroyed, so the tables are closed while the context and the
    // tree's files still exist.
    ~FormTree() { core::CloseAllDataModules(core::dataModuleSet(ctx)); }
    double pupilId() const { return ctx.dmPupilData.taMinus0.field("PUPIL_ID").asNumber(); }

    // Must stay ahead of ctx, which is constructed from it.
    shell::test::StartupTree tree;
    core::AppContext ctx;
    // Separate from ui, so that messages from startup do not mix with those a test counts.
    tarlo::test::ScriptedUserInterface startupUi;
    tarlo::test::ScriptedUserInterface ui;
    bool started = false;
    std::string photo;
};

TEST(TfmEvidenceTest, AddingAPictureStoresItAndItsThumbnail) {
    FormTree t;
    ASSERT_TRUE(t.started);
    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    // The new row has to be there before Evidence is built, since Evidence and the form work on
    // the table's current row.
    ASSERT_TRUE(appendNewEvidenceRow(evidenceParts(t.ctx), t.ui, ev, "2011", t.pupilId(), t.photo));
    Evidence logic(evidenceParts(t.ctx), t.ui, EvidenceMode::Add, "2011", ev, t.photo);
    std::string details;
    TfmEvidence form(logic, {.launch = {}, .showDetails = [&](const std::string &caption, const std::string &type) {
                                 details = caption + " / " + type;
                             }});
    form.showFile();
    EXPECT_EQ(form.typeText(), "JPEG Image");
    // While adding, the preview shows the source at full size; the reduction happens on saving.
    EXPECT_EQ(form.preview().size(), QSize(1600, 1200));
    EXPECT_EQ(form.findChild<QLineEdit *>("edSummary")->text(), "Trip photo");
    EXPECT_EQ(form.findChild<QLineEdit *>("edSourceFileType")->text(), "JPEG Image");
    EXPECT_TRUE(form.findChild<QAction *>("acSaveAndClose")->isVisible());
    EXPECT_FALSE(form.findChild<QAction *>("acClose")->isVisible());
    form.findChild<QPushButton *>("Button1")->click();
    EXPECT_EQ(details, "Source file details for 'Trip photo' / JPEG Image");

    // Ticks the whole group at once. With everything in it ticked, its set button has nothing left
    // to do and goes off, while its clear button comes on; the LL group is untouched.
    form.setButton(EvidenceGroup::MA)->click();
    EXPECT_TRUE(form.findChild<QCheckBox *>("cbDATA")->isChecked());
    EXPECT_FALSE(form.setButton(EvidenceGroup::MA)->isEnabled());
    EXPECT_TRUE(form.clearButton(EvidenceGroup::MA)->isEnabled());
    EXPECT_FALSE(form.clearButton(EvidenceGroup::LL)->isEnabled());
    // click acts as a user would and also emits clicked, which setChecked does not.
    form.findChild<QCheckBox *>("cbREADING")->click();
    EXPECT_TRUE(form.clearButton(EvidenceGroup::LL)->isEnabled());
    savePicture(form, "TfmEvidence-Add.png");

    form.saveAndClose();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const std::string stored = t.ctx.folders.EvidenceFolder + "/9991234_1.jpg";
    // 1600 x 1200 has been halved to 800 x 600.
    EXPECT_EQ(identifySize(stored), "800 600");
    EXPECT_EQ(identifySize(t.ctx.folders.ThumbnailsFolder + "/9991234_1.bmp"), "60 45");
    // Character fields in a DBF table are padded with blanks, so the text is trimmed before it is
    // compared.
    EXPECT_EQ(core::trimmedRight(ev.field("FILENAME").asText()), "9991234_1.jpg");
    // READING was ticked on its own and DATA through its group button; both ways must reach the
    // row.
    EXPECT_TRUE(ev.field("READING").asLogical());
    EXPECT_TRUE(ev.field("DATA").asLogical());

    // Displayed: read only, the stored picture, only Close.
    ev.first();
    Evidence shown(evidenceParts(t.ctx), t.ui, EvidenceMode::Display, "2011", ev);
    TfmEvidence display(shown);
    display.showFile();
    // Now 800 x 600: the preview comes from the stored copy, not from the source photo.
    EXPECT_EQ(display.preview().size(), QSize(800, 600));
    EXPECT_FALSE(display.findChild<QAction *>("acSaveAndClose")->isVisible());
    EXPECT_TRUE(display.findChild<QAction *>("acClose")->isVisible());
    EXPECT_FALSE(display.setButton(EvidenceGroup::All)->isEnabled());
    EXPECT_FALSE(display.findChild<QCheckBox *>("cbDATA")->isEnabled());
    EXPECT_TRUE(display.findChild<QCheckBox *>("cbDATA")->isChecked());
    // The source file details stay available even though the rest is read only.
    EXPECT_TRUE(display.findChild<QPushButton *>("Button1")->isEnabled());
    savePicture(display, "TfmEvidence-Display.png");
}

// Escape in a filled "Add an item of supporting evidence" dialog asks before the item is thrown
// away: Cancel stays in the dialog with what was entered, No discards it, Yes saves it; a dialog
// nobody typed into closes without a question.
TEST(TfmEvidenceTest, EscapeAsksBeforeAFilledItemIsThrownAway) {
    struct Case {
        const char *what;
        bool fill;
        ui::Button answer;  // None: no question expected
        // With open and saved both false, the dialog has closed without keeping the item.
        bool open, saved;
    };
    const Case cases[] = {
        {"nothing entered", false, ui::Button::None, false, false},
        {"Cancel: back to the dialog", true, ui::Button::Cancel, true, false},
        {"No: thrown away", true, ui::Button::No, false, false},
        {"Yes: saved", true, ui::Button::Yes, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case, so neither a saved row nor a scripted answer reaches the
        // next one.
        FormTree t;
        ASSERT_TRUE(t.started);
        core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
        ASSERT_TRUE(appendNewEvidenceRow(evidenceParts(t.ctx), t.ui, ev, "2011", t.pupilId(), t.photo));
        Evidence logic(evidenceParts(t.ctx), t.ui, EvidenceMode::Add, "2011", ev, t.photo);
        TfmEvidence form(logic);
        form.showFile();
        form.show();
        // Focus and key events need an active window, which the test sets itself rather than wait
        // for a window manager.
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
        if (c.fill) {
            auto *summary = form.findChild<QLineEdit *>("edSummary");
            summary->setFocus();
            // Selecting first makes the typing replace the proposed summary instead of adding to
            // it. Real key clicks are used because setText would not emit textEdited.
            summary->selectAll();
            QTest::keyClicks(summary, "School trip");
            // On the box itself: a click beside its caption, in the row's empty width, ticks nothing.
            auto *reading = form.findChild<QCheckBox *>("cbREADING");
            QTest::mouseClick(reading, Qt::LeftButton, {}, QPoint(6, reading->height() / 2));
            ASSERT_TRUE(reading->isChecked());
        }
        const std::size_t asked = t.ui.messages().size();
        // Has to be in place before Escape is sent, because the question is asked while the key is
        // being handled.
        if (c.answer != ui::Button::None) t.ui.answer(c.answer);
        // Sent to the widget with the focus, as from a keyboard; the form itself is the fallback
        // when nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
        QApplication::processEvents();
        if (c.answer == ui::Button::None) {
            EXPECT_EQ(t.ui.messages().size(), asked) << "no question";
        } else {
            ASSERT_EQ(t.ui.messages().size(), asked + 1) << t.ui.lastMessage().text;
            EXPECT_EQ(t.ui.lastMessage().text, "Save changes before closing?");
        }
        EXPECT_EQ(form.isVisible(), c.open);
        if (c.open) {
            EXPECT_EQ(form.findChild<QLineEdit *>("edSummary")->text(), "School trip") << "what was typed stays";
            // Any state other than Browse means that the appended row is neither posted nor
            // cancelled.
            EXPECT_NE(ev.state(), dbf::CursorState::Browse) << "the item is still being added";
            savePicture(form, "TfmEvidence-Escape-Cancel.png");
        }
        EXPECT_EQ(form.result() == QDialog::Accepted, c.saved);
        if (c.saved) EXPECT_EQ(core::trimmedRight(ev.field("SUMMARY").asText()), "School trip");
    }
}

// A picture in another format is stored as a JPEG copy: the form says so while adding it, and the
// stored item then shows the JPEG type it was told of.
TEST(TfmEvidenceTest, APngPictureSaysItIsStoredAsAJpegCopy) {
    FormTree t;
    ASSERT_TRUE(t.started);
    // The sources folder already exists, because FormTree created it for its own photo.
    const std::string png = t.tree.box.at("sources/Drawing.png");
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 60));
    ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    ASSERT_TRUE(appendNewEvidenceRow(evidenceParts(t.ctx), t.ui, ev, "2011", t.pupilId(), png));
    Evidence logic(evidenceParts(t.ctx), t.ui, EvidenceMode::Add, "2011", ev, png);
    TfmEvidence form(logic);
    form.showFile();
    EXPECT_EQ(form.findChild<QLineEdit *>("edSourceFileType")->text(), "PNG Image (stored as a JPEG copy)");
    form.setButton(EvidenceGroup::MA)->click();
    form.saveAndClose();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(core::trimmedRight(ev.field("FILENAME").asText()), "9991234_1.jpg");
    Evidence shown(evidenceParts(t.ctx), t.ui, EvidenceMode::Display, "2011", ev);
    TfmEvidence display(shown);
    display.showFile();
    EXPECT_EQ(display.findChild<QLineEdit *>("edSourceFileType")->text(), "JPEG Image");

    // The extension decides, in any case of letters: .JPEG and .jpe already count as JPEG and get
    // no addition. Sound and documents keep their text, and so does the missing file notice, even
    // for a .bmp picture.
    const struct {
        const char *file;
        EvidenceKind kind;
        const char *type, *expected;
    } cases[] = {
        {"a.PNG", EvidenceKind::Picture, "PNG Image", "PNG Image (stored as a JPEG copy)"},
        {"a.JPEG", EvidenceKind::Picture, "JPEG Image", "JPEG Image"},
        {"a.jpe", EvidenceKind::Picture, "JPEG Image", "JPEG Image"},
        {"a.wav", EvidenceKind::Sound, "Wave Sound", "Wave Sound"},
        {"a.doc", EvidenceKind::Other, "Word document", "Word document"},
        {"a.bmp", EvidenceKind::Picture, kEvidenceFileMissing, kEvidenceFileMissing},
    };
    for (const auto &c : cases) EXPECT_EQ(typeTextBeforeStoring(c.type, c.kind, c.file), c.expected) << c.file;
}

TEST(TfmEvidenceTest, AMissingFileShowsTheErrorPicture) {
    FormTree t;
    ASSERT_TRUE(t.started);
    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    // Written straight to the table, without the form, so the row names a file that was never
    // stored.
    ev.append();
    ev.setField("YEAR", dbf::Value::text("2011"));
    ev.setField("PUPIL_ID", dbf::Value::number(t.pupilId()));
    ev.setField("FILENAME", dbf::Value::text("9991234_99.jpg"));
    ev.setField("SUMMARY", dbf::Value::text("Lost"));
    ev.setField("READING", dbf::Value::logical(true));
    ev.post();
    Evidence shown(evidenceParts(t.ctx), t.ui, EvidenceMode::Edit, "2011", ev);
    ev.edit();
    TfmEvidence form(shown);
    form.showFile();
    EXPECT_EQ(form.typeText(), "Evidence file missing");
    // The preview falls back to the shared error picture instead of staying empty.
    EXPECT_EQ(form.preview(), errorPicture());
    form.findChild<QLineEdit *>("edSummary")->setText("Found again");
    // setText does not emit textEdited, so the signal is sent by hand to make the form treat the
    // change as typed by the user.
    emit form.findChild<QLineEdit *>("edSummary")->textEdited("Found again");
    form.cancelAndClose();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // The row still holds the old summary, so cancelling has dropped the edit.
    EXPECT_EQ(core::trimmedRight(ev.field("SUMMARY").asText()), "Lost");
}

}  // namespace
}  // namespace tarlo::pupils::evidence
