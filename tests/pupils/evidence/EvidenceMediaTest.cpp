// Pictures, thumbnails, video frames, type texts and icons of evidence files, stored in a started
// demo tree and read back with ImageMagick's identify and ffmpeg.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "core/tables/TableUtilities.h"
#include "pupils/evidence/EvidenceMedia.h"
#include "tests/shell/StartupTestSupport.h"
#include "TarloTestPaths.h"
#include "tests/support/Command.h"

namespace tarlo::pupils::evidence {
namespace {

namespace fs = std::filesystem;
using shell::test::StartupTree;

// What a command prints, without the line end.
std::string run(const std::string &command) {
    // Commands differ in whether they end their output with a line end, so trailing line ends and
    // spaces are cut and the expected texts can be written plainly.
    std::string out = tarlo::test::runCommand(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// "width height quality interlace type" of a picture file, as ImageMagick reads it.
std::string identify(const std::string &path) {
    // Error output is joined in, so a file that cannot be read shows its reason in the failed
    // comparison instead of an empty text.
    return run("identify -format '%w %h %Q %[interlace] %[type]' '" + path + "' 2>&1");
}

// A started School tree with helpers that make source files and store them. A constructor cannot
// use ASSERT, so the outcome of the startup is kept in started, and each test has to check it
// before using the folders or lookups.
struct MediaTree {
    MediaTree() : ctx(tree.app()) {
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        started = startup.FormCreate();
        // The tests go on to use just the folders and lookup lists of the context, so the tables
        // need not stay open.
        core::CloseAllDataModules(core::dataModuleSet(ctx));
    }

    // A picture with something on it, saved in the format its extension names.
    std::string picture(const std::string &name, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        QPainter p(&image);
        p.setBrush(QColor(240, 200, 40));
        p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
        // Painting ends here, so the image is finished and no longer held by the painter when it
        // is saved.
        p.end();
        const std::string path = tree.box.at("sources/" + name);
        // QImage::save makes no folders and would merely return false, a result that is not looked
        // at here.
        fs::create_directories(fs::path(path).parent_path());
        image.save(QString::fromStdString(path));
        return path;
    }
    // An uncompressed 24-bit TrueVision 2.0 file, which Qt reads but does not write.
    std::string tga(const std::string &name, int w, int h) {
        // The 18-byte header starts as zeros, meaning no id text, no colour map and an origin of
        // 0; the lines below fill in the type, size and depth.
        std::string bytes(18, '\0');
        bytes[2] = 2;  // true colour, uncompressed
        // Width and height are 16-bit values with the low byte first. A width of 120 gives the
        // bytes 0x78 and 0, while 300 would give 0x2c and 1.
        bytes[12] = static_cast<char>(w & 0xff);
        bytes[13] = static_cast<char>(w >> 8);
        bytes[14] = static_cast<char>(h & 0xff);
        bytes[15] = static_cast<char>(h >> 8);
        bytes[16] = 24;
        // A pixel is stored as blue, green, red. As they are all alike, it does not matter whether
        // rows run from the top or the bottom. A picture of 120 x 90 takes 32400 bytes here.
        for (int i = 0; i < w * h; ++i) bytes += std::string{'\x30', '\x90', '\x20'};
        // The version 2.0 footer has 26 bytes: two empty 4-byte offsets, the 17-character
        // signature with its full stop, and a closing zero.
        bytes += std::string(8, '\0') + "TRUEVISION-XFILE." + std::string(1, '\0');
        return file(name, bytes);
    }
    // Writes the bytes under any name, so a test can pair an extension with contents that do not
    // fit it.
    std::string file(const std::string &name, const std::string &bytes) {
        const std::string path = tree.box.at("sources/" + name);
        shell::test::writeBytes(path, bytes);
        return path;
    }
    // Takes the two steps in their order: prepare works on the source with the lookup lists, then
    // storeEvidenceFiles puts the result into the tree's folders. The stored name is built from
    // the pupil number and the id, so id 42 gives 9991234_42.jpg, and a test must use a new id for
    // each file it wants to keep.
    StoredEvidence store(const std::string &source, int id) {
        QtEvidenceMedia media(15000);
        return storeEvidenceFiles(ctx.folders, "9991234", id, source, media.prepare(ctx.lookups, source));
    }
    std::string evidence(const std::string &name) const { return ctx.folders.EvidenceFolder + "/" + name; }
    std::string thumbnail(const std::string &name) const { return ctx.folders.ThumbnailsFolder + "/" + name; }

    // Members are built in the order they are declared, and ctx is made from tree.app(), so tree
    // has to stay above ctx.
    StartupTree tree;
    core::AppContext ctx;
    tarlo::test::ScriptedUserInterface startupUi;
    bool started = false;
};

// The stored picture's longer side is at most 800 and smaller pictures stay as they are, while a
// thumbnail's longer side becomes 60 even if that enlarges it: 20 x 10 gives 60 x 30. Fractions
// are dropped, so 1000 x 3000 gives 1000 * 800 / 3000 = 266. No side falls below 1: for 801 x 7
// the thumbnail height would be 0.52 and becomes 1. Thumbnails are worked out from the original
// size; from the already cut 266 x 800 the width would be 19, not 20.
TEST(EvidenceMediaTest, SizesAreCutDownInProportion) {
    const struct {
        QSize picture, stored, thumbnail;
    } cases[] = {{{1600, 1200}, {800, 600}, {60, 45}}, {{400, 300}, {400, 300}, {60, 45}},
                 {{300, 600}, {300, 600}, {30, 60}},   {{500, 500}, {500, 500}, {60, 60}},
                 {{1000, 3000}, {266, 800}, {20, 60}}, {{801, 7}, {800, 6}, {60, 1}},
                 {{3000, 1}, {800, 1}, {60, 1}},       {{20, 10}, {20, 10}, {60, 30}}};
    for (const auto &c : cases) {
        EXPECT_EQ(storedPictureSize(c.picture), c.stored) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(thumbnailSize(c.picture), c.thumbnail) << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(EvidenceMediaTest, PicturesAreStoredAsJpegWithABitmapThumbnail) {
    MediaTree t;
    ASSERT_TRUE(t.started);
    StoredEvidence s = t.store(t.picture("big.jpg", 1600, 1200), 42);
    EXPECT_EQ(s.fileName, "9991234_42.jpg");
    EXPECT_EQ(s.thumbnail, "9991234_42.bmp");
    // ImageMagick reports the interlace type JPEG for a progressive file and None for a baseline
    // one, so this checks quality 75 and progressive storage together.
    EXPECT_EQ(identify(t.evidence(s.fileName)), "800 600 75 JPEG TrueColor");
    // The file command prints width, height and bits per pixel of a bitmap, which pins the depth
    // to 24; identify's size alone would not show it.
    EXPECT_NE(run("file -b '" + t.thumbnail(s.thumbnail) + "'").find("60 x 45 x 24,"), std::string::npos)
        << run("file -b '" + t.thumbnail(s.thumbnail) + "'");
    EXPECT_EQ(identify(t.thumbnail(s.thumbnail)).substr(0, 5), "60 45");

    const struct {
        const char *name;
        int w, h;
        const char *stored, *thumbnail;
    } cases[] = {{"small.jpg", 400, 300, "400 300", "60 45"},
                 {"portrait.jpeg", 300, 600, "300 600", "30 60"},
                 {"square.bmp", 500, 500, "500 500", "60 60"},
                 {"Shot.PNG", 640, 480, "640 480", "60 45"},
                 {"scan.tif", 1200, 1600, "600 800", "45 60"},
                 {"scan.tga", 120, 90, "120 90", "60 45"}};  // Qt reads TGA but does not write it
    int id = 50;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The extension picks the maker of the source, since picture() relies on Qt being able to
        // write the format.
        const std::string source =
            std::string(c.name).ends_with(".tga") ? t.tga(c.name, c.w, c.h) : t.picture(c.name, c.w, c.h);
        // The id goes up before each use, so the cases get 51 to 56 and do not overwrite each
        // other or the file with id 42.
        s = t.store(source, ++id);
        // Whatever the source format was, the stored name ends in .jpg, because the picture is
        // encoded anew.
        EXPECT_EQ(s.fileName, "9991234_" + std::to_string(id) + ".jpg");
        // Only the start of identify's line, the size, is compared; quality, interlace and type
        // vary with the case and are left out.
        EXPECT_EQ(identify(t.evidence(s.fileName)).substr(0, std::string(c.stored).size()), c.stored);
        EXPECT_EQ(identify(t.thumbnail(s.thumbnail)).substr(0, std::string(c.thumbnail).size()), c.thumbnail);
    }
}

TEST(EvidenceMediaTest, OtherFilesAreCopiedAsTheyAreWithoutThumbnail) {
    MediaTree t;
    ASSERT_TRUE(t.started);
    const struct {
        const char *name;
        const char *stored;
    } cases[] = {{"letter.doc", "9991234_1.doc"},
                 {"song.wav", "9991234_2.wav"},
                 {"layers.psd", "9991234_3.psd"},  // a listed picture type Qt cannot read
                 {"broken.jpg", "9991234_4.jpg"},  // not a picture at all
                 {"clip.avi", "9991234_5.avi"}};   // a video no back end decodes
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The contents are a short text whatever the extension says, so none of these files can be
        // decoded as a picture or video. Storing must then fall back to a plain copy, which keeps
        // the source's own extension.
        const std::string bytes = std::string("bytes of ") + c.name;
        const StoredEvidence s = t.store(t.file(c.name, bytes), ++id);
        EXPECT_EQ(s.fileName, c.stored);
        EXPECT_EQ(s.thumbnail, "");
        EXPECT_EQ(shell::test::readBytes(t.evidence(s.fileName)), bytes);
    }
    // Checked once after all five cases, so that a thumbnail written to disk but not named in the
    // result would show up too.
    EXPECT_TRUE(fs::is_empty(t.ctx.folders.ThumbnailsFolder));
}

TEST(EvidenceMediaTest, AVideoGetsItsFirstFrameAsThumbnailOrNone) {
    MediaTree t;
    ASSERT_TRUE(t.started);
    const std::string video = t.tree.box.at("sources/clip.avi");
    fs::create_directories(fs::path(video).parent_path());
    // Makes one second of a moving test pattern at 320 x 240. What ffmpeg prints is dropped, so
    // the check for the file on the next line is what catches a failed or absent ffmpeg.
    run("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=10 -t 1 -c:v mpeg4 '" + video + "' 2>&1");
    ASSERT_TRUE(fs::exists(video)) << "ffmpeg made no video";
    const StoredEvidence s = t.store(video, 9);
    EXPECT_EQ(s.fileName, "9991234_9.avi");
    // The video itself is never encoded anew; at most a thumbnail is added beside the unchanged
    // copy.
    EXPECT_EQ(shell::test::readBytes(t.evidence(s.fileName)), shell::test::readBytes(video));
    // Puts the thumbnail name into the test report, which shows later which of the two branches
    // below was taken on a machine.
    RecordProperty("thumbnail", s.thumbnail);
    // Whether a frame can be read depends on the video back end at hand, so the same function is
    // asked directly and its answer selects the expected result. A 320 x 240 frame scales to 60 x
    // 45.
    if (firstVideoFrame(QString::fromStdString(video), 15000)) {
        EXPECT_EQ(s.thumbnail, "9991234_9.bmp");
        EXPECT_EQ(identify(t.thumbnail(s.thumbnail)).substr(0, 5), "60 45");
    } else {
        // No back end decodes it here: the icon is shown instead, and no thumbnail is kept.
        EXPECT_EQ(s.thumbnail, "");
        EXPECT_FALSE(evidenceFileIcon(QString::fromStdString(video)).isNull());
    }
}

TEST(EvidenceMediaTest, TypeTextsIconsAndOwnPictures) {
    MediaTree t;
    ASSERT_TRUE(t.started);
    const core::LookupLists &l = t.ctx.lookups;
    // The file holds a mere "x", so the text must come from the extension, and the capital letters
    // in .JPG must not matter.
    EXPECT_EQ(evidenceTypeText(l, QString::fromStdString(t.file("a.JPG", "x"))), "JPEG Image");
    EXPECT_EQ(evidenceTypeText(l, QString::fromStdString(t.file("a.mid", "x"))), "MIDI Audio");
    EXPECT_EQ(evidenceTypeText(l, QString::fromStdString(t.file("a.pdf", "%PDF-1.4\n"))), "PDF document");
    EXPECT_EQ(evidenceTypeText(l, QString::fromStdString(t.file("a.txt", "hello\n"))), "plain text document");
    // A path with no file behind it and an empty path give the same text, even where the extension
    // is a known one.
    EXPECT_EQ(evidenceTypeText(l, QString::fromStdString(t.tree.box.at("gone.jpg"))), "Evidence file missing");
    EXPECT_EQ(evidenceTypeText(l, {}), "Evidence file missing");
    // The first two files were written by the checks above; gone.xyz never was, and still has to
    // get an icon of the full width.
    for (const char *name : {"a.pdf", "a.txt", "gone.xyz"}) {
        const QPixmap icon = evidenceFileIcon(QString::fromStdString(t.tree.box.at(std::string("sources/") + name)));
        EXPECT_FALSE(icon.isNull()) << name;
        EXPECT_EQ(icon.width(), 48) << name;
    }
    for (const QImage &own : {errorPicture(), audioPicture()}) {
        EXPECT_EQ(own.size(), QSize(60, 60));
        // Adds one for each pixel that is not pure white. Of the 3600 pixels more than a sixth
        // must be drawn on, which a blank or nearly blank picture fails without fixing the exact
        // drawing.
        int drawn = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) drawn += own.pixelColor(x, y) != QColor(Qt::white);
        EXPECT_GT(drawn, 600);  // something is drawn
    }
    // Keeps both pictures in the build folder to be looked at by eye; nothing is compared with
    // them.
    const std::string out = TARLO_BINARY_DIR "/test-output/pupils";
    fs::create_directories(out);
    errorPicture().save(QString::fromStdString(out + "/Error.png"));
    audioPicture().save(QString::fromStdString(out + "/Audio.png"));
}

}  // namespace
}  // namespace tarlo::pupils::evidence
