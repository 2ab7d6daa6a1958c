// Launching evidence over real files and the desktop's type database, the item painter, the
// browser, the viewer, the details and the player offscreen, with pictures under the build
// folder (test-output/pupils/evidence).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

#include "core/AppContext.h"
#include "core/desktop/DesktopOpener.h"
#include "pupils/evidence/EvidenceItemPainter.h"
#include "pupils/evidence/EvidenceLaunch.h"
#include "pupils/evidence/EvidencePanelGrid.h"
#include "pupils/evidence/QtEvidenceFileTypes.h"
#include "pupils/evidence/TfmEvidenceBrowser1.h"
#include "pupils/evidence/TfmImageViewer.h"
#include "pupils/evidence/TfmMoviePlayer.h"
#include "pupils/evidence/TfmSourceFileDetails.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/ScriptedUserInterface.h"
#include "TarloTestPaths.h"

namespace tarlo::pupils::evidence {
namespace {

namespace fs = std::filesystem;

void saveShot(QWidget &window, const std::string &name) { tarlo::test::saveShot(window, "pupils/evidence", name); }

// Plays the desktop's part without starting a program. Setting accepts to false makes it act like
// a desktop that has no program for the file.
class RecordingOpener : public core::DesktopOpener {
public:
    bool openFile(const std::string &path) override {
        // Recorded before the answer is given, so opened counts attempts, including those that
        // accepts then turns down.
        opened.push_back(path);
        return accepts;
    }
    bool openUrl(const std::string &) override { return false; }
    std::vector<std::string> opened;
    bool accepts = true;
};

// Takes the place of the viewer and player windows. Both methods report success and join path and
// caption with a bar, so one string comparison checks the two together.
class RecordingViewers : public EvidenceViewers {
public:
    bool showPicture(const std::string &path, const std::string &caption) override {
        pictures.push_back(path + "|" + caption);
        return true;
    }
    bool playMedia(const std::string &path, const std::string &caption) override {
        played.push_back(path + "|" + caption);
        return true;
    }
    std::vector<std::string> pictures, played;
};

// Binary mode keeps the bytes exactly as given, which the WAV header's lengths depend on. The
// temporary stream closes at the end of the statement, so the file is complete when the function
// returns.
void writeText(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// A short PCM WAV file.
void writeWav(const std::string &path) {
    // The 800 here must match both lengths in the header below, 36 + 800 and 800. At 8000 bytes a
    // second it gives a tenth of a second of sound.
    std::string data(800, '\0');
    // Puts the low byte first, as RIFF requires: 836 is 0x344 and becomes the bytes 44 03 00 00.
    auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // The 36 counts what follows the first length besides the samples: 4 for WAVE, 24 for the fmt
    // chunk and 8 for the data chunk's header. The literals with zero bytes are given a length of
    // 4, because a string built from the pointer alone would stop at the first zero.
    std::string wav = "RIFF" + le32(36 + 800) + "WAVEfmt " + le32(16) + std::string("\1\0\1\0", 4) + le32(8000) +
                      le32(8000) + std::string("\1\0\x08\0", 4) + "data" + le32(800) + data;
    writeText(path, wav);
}

// A temporary evidence tree with the lookups and recording doubles that a launch needs. Each test
// makes its own, so files and recorded calls do not carry over from one test to another.
struct World {
    World() {
        ctx.folders.EvidenceFolder = dir.file("Evidence");
        ctx.folders.ThumbnailsFolder = dir.file("Thumbnails");
        // Both folders must exist before a test writes into them, since opening an output stream
        // does not create directories.
        fs::create_directories(ctx.folders.EvidenceFolder);
        fs::create_directories(ctx.folders.ThumbnailsFolder);
        // Each entry is an extension, an equals sign and the type text shown to the user:
        // ".jpg=JPEG Image" makes the painter answer "JPEG Image".
        ctx.lookups.ImageExtensions = {".jpg=JPEG Image", ".png=PNG Image", ".bmp=BMP Image"};
        ctx.lookups.AudioExtensions = {".wav=WAV Audio", ".mp3=MP3 Audio"};
        ctx.lookups.VideoExtensions = {".avi=AVI Video", ".mpg=MPEG Video"};
    }
    std::string evidence(const std::string &name) const { return ctx.folders.EvidenceFolder + "/" + name; }
    // Describes an item without creating its file, so a test gets a missing file simply by not
    // writing one. The two dates differ by a day so that a check can tell which was used: captions
    // show the 14th, the source file details the 15th.
    EvidenceItem item(std::string fileName, std::string thumbnail = {}, std::string summary = "Trip photo") {
        EvidenceItem i;
        i.fileName = std::move(fileName);
        i.thumbnail = std::move(thumbnail);
        i.summary = std::move(summary);
        i.evidenceDate = dbf::Date::fromYmd(2011, 3, 14);
        i.imported = dbf::Date::fromYmd(2011, 3, 15);
        i.year = "2011";
        return i;
    }
    // The result works on this World's own doubles, so a change made to them afterwards still
    // takes effect, and the World must outlive it.
    LaunchServices services() { return {ctx.folders, ctx.lookups, ui, opener, types, viewers}; }

    // Declared first and therefore destroyed last, after the members that work with files inside
    // it.
    dbf::test::TempDir dir;
    core::AppContext ctx;
    ::tarlo::test::ScriptedUserInterface ui;
    RecordingOpener opener;
    QtEvidenceFileTypes types;
    RecordingViewers viewers;
};

TEST(LaunchEvidence, MissingFilesAndPicturesAndTheDesktop) {
    World w;
    // The one file that exists. "../Evidence/1234_7.jpg" would lead to it, so that case can come
    // out as missing only because the name is not a bare file name.
    QImage(40, 30, QImage::Format_RGB888).save(QString::fromStdString(w.evidence("1234_7.jpg")));
    LaunchServices s = w.services();

    // Missing, and names that are not bare file names, count as missing; nothing opens.
    for (const std::string name : {"1234_1.txt", "../Evidence/1234_7.jpg", "..", ""}) {
        EXPECT_EQ(LaunchEvidence(s, w.item(name)), LaunchOutcome::Missing) << name;
        // The message carries the name just as the item holds it; for the empty name the quoted
        // path ends with the slash.
        EXPECT_EQ(w.ui.messages().back().text,
                  "The file '" + w.ctx.folders.EvidenceFolder + "/" + name +
                      "' associated with this item of evidence cannot be found - please contact your HelpDesk for "
                      "advice.");
    }
    // A picture opens in the viewer, named in any case, captioned with its summary and date.
    EXPECT_EQ(LaunchEvidence(s, w.item("1234_7.JPG")), LaunchOutcome::Viewer);
    // Fatal on purpose, because the next line reads element 0.
    ASSERT_EQ(w.viewers.pictures.size(), 1u);
    // The item says .JPG but the path handed over ends in .jpg, the spelling on disk.
    EXPECT_EQ(w.viewers.pictures[0], w.evidence("1234_7.jpg") + "|Trip photo, 14/03/2011");
    EXPECT_TRUE(w.opener.opened.empty());
}

// Checks the gate in front of the desktop with real files, where both the content and the name of
// a file have to be acceptable.
TEST(LaunchEvidence, OnlyDocumentPictureSoundAndVideoTypesReachTheDesktop) {
    World w;
    writeText(w.evidence("a.txt"), "Notes from the trip\n");
    writeText(w.evidence("b.pdf"), "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n");
    QImage(20, 20, QImage::Format_RGB888).save(QString::fromStdString(w.evidence("c.jpg")));
    writeWav(w.evidence("d.wav"));
    writeText(w.evidence("e.sh"), "#!/bin/sh\necho run\n");
    fs::permissions(w.evidence("e.sh"), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    writeText(w.evidence("f.desktop"), "[Desktop Entry]\nType=Application\nName=x\nExec=/bin/true\n");
    // A real executable under a document's extension: judged by its name alone it would pass, so
    // the refusal has to come from its content.
    fs::copy_file("/bin/true", w.evidence("g.doc"));
    writeText(w.evidence("h.rtf"), "{\\rtf1\\ansi Trip}\n");
    LaunchServices s = w.services();

    for (const char *name : {"a.txt", "b.pdf", "c.jpg", "d.wav", "h.rtf"}) {
        const std::string path = w.evidence(name);
        // Called directly, without the choice of viewer that LaunchEvidence makes first; that is
        // why c.jpg reaches the desktop here. Only d.wav is passed as Sound.
        const LaunchOutcome o = openWithDesktop(s, path, name[0] == 'd' ? EvidenceKind::Sound : EvidenceKind::Other);
        EXPECT_EQ(o, LaunchOutcome::Desktop) << name;
        ASSERT_FALSE(w.opener.opened.empty());
        EXPECT_EQ(w.opener.opened.back(), path);
    }
    // Taken after the accepted files, so the comparison below the loop proves that no refused file
    // was even offered to the desktop.
    const std::size_t opened = w.opener.opened.size();
    for (const char *name : {"e.sh", "f.desktop", "g.doc"}) {
        EXPECT_EQ(openWithDesktop(s, w.evidence(name), EvidenceKind::Other), LaunchOutcome::Refused) << name;
        // Unlike the message for a missing file, this one names the file without its folder.
        EXPECT_EQ(w.ui.messages().back().text, std::string("TARLO does not open files of this type: '") + name + "'");
        EXPECT_EQ(LaunchEvidence(s, w.item(name)), LaunchOutcome::Refused) << name;
    }
    EXPECT_EQ(w.opener.opened.size(), opened);

    // Sound that no desktop program takes plays in the program's own player.
    w.opener.accepts = false;
    // The desktop is asked first and declines, and only then does the kind of the item decide:
    // sound falls back to the player, while the text file below ends as Failed.
    EXPECT_EQ(LaunchEvidence(s, w.item("d.wav", {}, "Song")), LaunchOutcome::Player);
    ASSERT_EQ(w.viewers.played.size(), 1u);
    EXPECT_EQ(w.viewers.played[0], w.evidence("d.wav") + "|Song, 14/03/2011");
    // A document no desktop program takes is reported, not played.
    EXPECT_EQ(LaunchEvidence(s, w.item("a.txt")), LaunchOutcome::Failed);
    EXPECT_EQ(w.viewers.played.size(), 1u);
}

// Each pair holds the type found from the content, then the type found from the name.
TEST(LaunchEvidence, TypePairs) {
    struct Case {
        const char *content, *name;
        bool open;
    };
    // The two need not be equal: PNG content named as JPEG opens, and a zip container fits a word
    // processing document. Unrecognised content passes for audio/mpeg but not for application/pdf.
    // Agreement is not enough either, as text/html on both sides is refused.
    const Case cases[] = {
        {"image/jpeg", "image/jpeg", true},
        {"image/png", "image/jpeg", true},
        {"text/plain", "text/plain", true},
        {"application/zip", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", true},
        {"application/x-ole-storage", "application/msword", true},
        {"application/vnd.oasis.opendocument.text", "application/vnd.oasis.opendocument.text", true},
        {"application/octet-stream", "audio/mpeg", true},
        {"application/x-executable", "application/msword", false},
        {"application/x-shellscript", "text/plain", false},
        {"text/plain", "application/x-shellscript", false},
        {"application/x-desktop", "application/x-desktop", false},
        {"application/octet-stream", "application/octet-stream", false},
        {"application/octet-stream", "application/pdf", false},
        {"text/html", "text/html", false},
        {"application/x-ms-dos-executable", "image/jpeg", false},
    };
    for (const Case &c : cases) EXPECT_EQ(openableTypes(c.content, c.name), c.open) << c.content << " / " << c.name;
}

// Adds one item for each outcome of the painter: a picture with a thumbnail, a sound, a document,
// and a picture whose file and thumbnail were never written.
struct PainterWorld : World {
    PainterWorld() {
        QImage photo(400, 300, QImage::Format_RGB888);
        photo.fill(QColor(0x40, 0x90, 0x40));
        photo.save(QString::fromStdString(evidence("1234_1.jpg")));
        // Same colour as the photo but 60 x 45 instead of 400 x 300, so the size tells which of
        // the two files was loaded.
        QImage thumb(60, 45, QImage::Format_RGB888);
        thumb.fill(QColor(0x40, 0x90, 0x40));
        thumb.save(QString::fromStdString(ctx.folders.ThumbnailsFolder + "/1234_1.bmp"), "BMP");
        writeWav(evidence("1234_2.wav"));
        writeText(evidence("1234_3.txt"), "Reading log\n");
    }
    // The tests rely on this order, picking items by index: 0 picture, 1 sound, 2 document, 3
    // missing. Every call builds a new list.
    std::vector<EvidenceItem> items() {
        return {item("1234_1.jpg", "1234_1.bmp", "Trip photo"), item("1234_2.wav", {}, "Class song"),
                item("1234_3.txt", {}, "Reading log"), item("1234_9.jpg", "1234_9.bmp", "Lost picture")};
    }
};

TEST(EvidenceItemPainter, PicturesAndTypeTextsOfEachKindOfItem) {
    PainterWorld w;
    EvidenceItemPainter painter(w.ctx.folders, w.ctx.lookups);
    const std::vector<EvidenceItem> items = w.items();
    EXPECT_EQ(painter.pictureSource(items[0]), PictureSource::Thumbnail);
    EXPECT_EQ(painter.picture(items[0]).size(), QSize(60, 45));
    EXPECT_EQ(painter.typeText(items[0]), "JPEG Image");
    EXPECT_EQ(painter.pictureSource(items[1]), PictureSource::Audio);
    EXPECT_EQ(painter.typeText(items[1]), "WAV Audio");
    EXPECT_EQ(painter.pictureSource(items[2]), PictureSource::Icon);
    EXPECT_FALSE(painter.picture(items[2]).isNull());
    // Only checked for not being empty, since .txt is in none of the extension lists that World
    // fills.
    EXPECT_FALSE(painter.typeText(items[2]).isEmpty());
    EXPECT_EQ(painter.pictureSource(items[3]), PictureSource::Error);
    EXPECT_EQ(painter.typeText(items[3]), "Evidence file missing");
    // A thumbnail whose name is not a bare file name is not used.
    EXPECT_EQ(painter.pictureSource(w.item("1234_1.jpg", "../Thumbnails/1234_1.bmp")), PictureSource::Icon);

    // Kept until the next refresh.
    fs::remove(w.evidence("1234_1.jpg"));
    // The photo is gone, yet the answer stays the same: results are held until clearCache is
    // called.
    EXPECT_EQ(painter.pictureSource(items[0]), PictureSource::Thumbnail);
    painter.clearCache();
    // The thumbnail is still on disk at this point, so a missing evidence file outweighs an
    // existing thumbnail.
    EXPECT_EQ(painter.pictureSource(items[0]), PictureSource::Error);

    // A page panel: the white, black-framed picture box and the thumbnail centred in it.
    painter.clearCache();
    // A second tree is needed because the photo of the first has just been removed.
    PainterWorld w2;
    EvidenceItemPainter p2(w2.ctx.folders, w2.ctx.lookups);
    // A new QImage has undefined pixels, so the colours checked below have to come from the
    // painting.
    QImage panel(kPagePanelWidth, kPagePanelHeight, QImage::Format_RGB888);
    QPainter qp(&panel);
    p2.paintPagePanel(qp, panel.rect(), w2.items()[0], false, QApplication::palette());
    // Painting must be finished before the pixels are read.
    qp.end();
    const QRect box = EvidenceItemPainter::pagePictureBox(kPagePanelWidth, kPagePanelHeight);
    EXPECT_EQ(box, QRect(40, 10, 61, 66));
    EXPECT_EQ(panel.pixelColor(box.topLeft()), QColor(Qt::black));
    // The thumbnail is 45 high in a box of 66, which leaves about 10 rows above it; two pixels in
    // from the corner is therefore past the frame but still clear of the picture.
    EXPECT_EQ(panel.pixelColor(box.left() + 2, box.top() + 2), QColor(Qt::white));
    EXPECT_EQ(panel.pixelColor(box.center()), QColor(0x40, 0x90, 0x40));
}

// The two callbacks only note file names, so the test sees which action the browser chose and for
// which panel.
TEST(TfmEvidenceBrowser1, PanelsDoubleClickAndPicture) {
    PainterWorld w;
    EvidenceItemPainter painter(w.ctx.folders, w.ctx.lookups);
    std::vector<std::string> launched, details;
    TfmEvidenceBrowser1 browser(painter, {[&](const EvidenceItem &i) { launched.push_back(i.fileName); },
                                          [&](const EvidenceItem &i) { details.push_back(i.fileName); }});
    browser.prepare("2011", w.items(), "Evidence for 2010/2011 supporting 'Reading'",
                    "Amy Adams\nNC Year 4 (Summer 2011)\nClass 4B (Summer 2011)");
    browser.show();
    EXPECT_EQ(browser.windowTitle(), "Evidence for 2010/2011 supporting 'Reading'");
    EXPECT_EQ(browser.grid()->panelSize(), QSize(278, 68));
    EXPECT_EQ(browser.grid()->current(), 0);

    // A double click beyond 73 pixels opens the details, nearer the edge the file.
    browser.DBCtrlGrid1DblClick(74);
    // 73 is the last position that still launches the file and 74 the first that opens the
    // details. Both clicks act on the current panel, 0.
    browser.DBCtrlGrid1DblClick(73);
    browser.grid()->setCurrent(2);
    browser.launchAction()->trigger();
    EXPECT_EQ(details, std::vector<std::string>{"1234_1.jpg"});
    EXPECT_EQ(launched, (std::vector<std::string>{"1234_1.jpg", "1234_3.txt"}));
    browser.grid()->setCurrent(0);
    saveShot(browser, "TfmEvidenceBrowser1");

    // With no items there is no panel to act on, so both actions must be switched off.
    browser.prepare("2011", {}, "Evidence", "");
    EXPECT_FALSE(browser.launchAction()->isEnabled());
    EXPECT_FALSE(browser.detailsAction()->isEnabled());
}

TEST(TfmImageViewer, OpensAtItsSizeCentredAndFitsTheDesktop) {
    QImage picture(400, 300, QImage::Format_RGB888);
    picture.fill(QColor(0x30, 0x60, 0xA0));
    // The temporary painter ends with the statement, which leaves the picture free to be handed to
    // the viewer.
    QPainter(&picture).drawEllipse(50, 50, 300, 200);
    // The screen is passed in with a frame of 0 x 0, so the expected places do not depend on the
    // real desktop or its window borders.
    TfmImageViewer viewer(picture, "Trip photo, 14/03/2011", ViewerScreen{{0, 0, 1024, 768}, Size{0, 0}});
    viewer.show();
    QApplication::processEvents();
    EXPECT_TRUE(viewer.windowTitle().endsWith(" (400x300)"));
    EXPECT_TRUE(viewer.originalSizeAction()->isChecked());
    const Rect original = viewer.placed();
    EXPECT_EQ(original.width, 400);
    EXPECT_EQ(original.left, (1024 - 400) / 2);
    // The height is taken from the window itself, because the tool bar adds a height that the test
    // does not fix in advance.
    EXPECT_EQ(original.top, (768 - original.height) / 2);
    EXPECT_EQ(viewer.image()->size(), QSize(400, 300));
    saveShot(viewer, "TfmImageViewer");

    viewer.fitToDesktopAction()->trigger();
    // What the window has beyond the picture's 300 rows is the tool bar, so the expected layout is
    // built with that measured height.
    const ImageViewerLayout l({0, 0, 1024, 768}, {0, 0}, original.height - 300);
    EXPECT_EQ(viewer.placed(), l.fitToDesktop({400, 300}));
    EXPECT_EQ(viewer.placed().height, 768);
    // Height is the limit here: 768 less the tool bar, divided by 300, is below 1024 / 400. With a
    // tool bar of 18, for example, 750 / 300 * 400 gives a width of 1000.
    EXPECT_EQ(viewer.image()->width(), static_cast<int>(static_cast<double>(l.maxClientHeight()) / 300 * 400));
}

TEST(TfmSourceFileDetails, ReadOnlyBlueFields) {
    World w;
    EvidenceItem item = w.item("1234_1.jpg");
    item.sourceName = "Trip photo.JPG";
    item.sourceFolder = "/home/teacher/Pictures";
    item.sourceStamp = "2011-03-14T10:22:05";
    TfmSourceFileDetails details("Source file details for 'Trip photo'", sourceFileDetailsOf(item, "JPEG Image"));
    details.show();
    // In the order of the field indexes. The type is the text passed in, the stamp is shown as
    // stored, and the last is the import date, not the evidence date.
    const char *expected[] = {"Trip photo.JPG", "/home/teacher/Pictures", "JPEG Image", "2011-03-14T10:22:05",
                              "15/03/2011"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(details.field(i)->text().toStdString(), expected[i]);
        EXPECT_TRUE(details.field(i)->isReadOnly());
        EXPECT_EQ(details.field(i)->palette().color(QPalette::Text), QColor(Qt::blue));
    }
    saveShot(details, "TfmSourceFileDetails");
}

TEST(TfmMoviePlayer, SpeedResetAndErrors) {
    World w;
    writeWav(w.evidence("song.wav"));
    TfmMoviePlayer player(QString::fromStdString(w.evidence("song.wav")), "Class song, 14/03/2011");
    std::vector<std::string> errors;
    // Collects the text in place of a message, so the error can be compared below.
    player.showError = [&](const std::string &text) { errors.push_back(text); };
    player.show();
    QApplication::processEvents();
    EXPECT_TRUE(player.sizeAction(0)->isChecked());
    // 500 is the slider's normal position; the reset button is enabled only away from it, as the
    // steps to 1000 and back show.
    EXPECT_EQ(player.speed()->value(), 500);
    EXPECT_FALSE(player.resetButton()->isEnabled());
    player.speed()->setValue(1000);
    EXPECT_TRUE(player.resetButton()->isEnabled());
    saveShot(player, "TfmMoviePlayer");
    player.resetButton()->click();
    EXPECT_EQ(player.speed()->value(), 500);
    EXPECT_FALSE(player.resetButton()->isEnabled());

    // Called directly, so the error path is tested without a broken file. It sets the flag,
    // reports the text once and hides the window.
    player.mediaError(1, "Could not open file");
    EXPECT_TRUE(player.errorFlag());
    EXPECT_EQ(errors, std::vector<std::string>{" Error 00000001: Could not open file"});
    EXPECT_FALSE(player.isVisible());
}

}  // namespace
}  // namespace tarlo::pupils::evidence
