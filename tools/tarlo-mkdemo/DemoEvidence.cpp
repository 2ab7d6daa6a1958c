/*
 * Makes source files in a temporary folder, then stores them in the tree's evidence folders and
 * adds rows for them to the evidence table. The year table supplies up to four pupil identifiers,
 * which the items refer to by position. Each item takes one identifier from the counter table, has
 * its files stored once and gets a row for each of its pupils that exists. The year, counter and
 * evidence tables must therefore be in the tree beforehand. Fixed dates and a fixed folder name
 * are recorded instead of those of the temporary files.
 */
#include "tools/tarlo-mkdemo/DemoEvidence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CursorRecord.h"
#include "core/lookups/LookupListBuilder.h"
#include "pupils/evidence/EvidenceMedia.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace tarlo::mkdemo {

namespace {

namespace fs = std::filesystem;
namespace ev = pupils::evidence;

// The 26 aspect flags in aspect order.
const char *const kAspects[] = {"READING", "WRITING",   "SPEAKING", "LISTENING", "NUMBER",   "USING", "SHAPE",
                                "DATA",    "SCIENQRY",  "LIFEPROC", "MATERIALS", "PHYSPROC", "ART",   "CITIZEN",
                                "DESIGN",  "GEOGRAPHY", "HISTORY",  "ICT",       "MFL",      "MUSIC", "PE",
                                "PSHE",    "RE",        "INTERACT", "INDEPEND",  "ATTENTION"};

// A private folder for the source files, removed on every path out.
struct SourceFolder {
    SourceFolder() {
        // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so it needs a
        // writable string, and it gives access to the folder to this user alone.
        const char *tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarlo-mkdemo-XXXXXX";
        if (!::mkdtemp(tmpl.data())) throw DemoError("Cannot make a folder for the demo evidence files");
        path = tmpl;
    }
    ~SourceFolder() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

struct Item {
    std::string file;         // the source file's name
    std::vector<int> pupils;  // indexes into the pupils on roll
    std::vector<const char *> aspects;
    std::string details;
    bool fileGone = false;  // the stored file and thumbnail are deleted afterwards
};

// A scene of shapes: sky, ground, a sun and a few blocks, in colours from the seed.
QImage scene(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Seeds 1 to 4 give the sky a red of 140 to 200 and the ground a green of 140 to 110. A seed
    // above 6 would take the red past 255, the top of QColor's range.
    p.fillRect(0, 0, w, h * 3 / 5, QColor(120 + seed * 20, 180, 235));
    // The ground gets what the sky leaves, so rounding cannot open a gap: with h = 7 the sky has 4
    // rows and the ground 3, where h * 2 / 5 would give 2.
    p.fillRect(0, h * 3 / 5, w, h - h * 3 / 5, QColor(80, 150 - seed * 10, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(w * 0.8, h * 0.2), w * 0.08, w * 0.08);
    for (int i = 0; i < 4; ++i) {
        // The remainder keeps the hue within 0 to 359: seed 4 and block 3 give 280 + 180 = 460,
        // hence 100.
        p.setBrush(QColor::fromHsv((seed * 70 + i * 60) % 360, 180, 220));
        p.drawRoundedRect(QRectF(w * (0.1 + 0.18 * i), h * (0.45 + 0.05 * (i % 2)), w * 0.12, h * 0.25), 8, 8);
    }
    return image;
}

// One second of a 440 Hz tone, 8 kHz mono 16 bit.
std::string toneWav() {
    const int rate = 8000, samples = rate;
    std::string data;
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
        // WAV samples are stored low byte first, whatever the byte order of the machine.
        data.push_back(static_cast<char>(v & 0xff));
        data.push_back(static_cast<char>((v >> 8) & 0xff));
    }
    // Writes the low bytes of v, least significant first: le(16, 4) gives the bytes 16, 0, 0, 0.
    auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return s;
    };
    // The RIFF size leaves out its own first 8 bytes of the 44-byte header, hence 36 plus the
    // data. Here 8000 samples of 2 bytes make 16000 bytes of data, a RIFF size of 16036 and a byte
    // rate of 16000.
    return "RIFF" + le(36 + static_cast<std::uint32_t>(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" +
           le(static_cast<std::uint32_t>(data.size()), 4) + data;
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Finds a table by its file name without regard to ASCII case. With a year, fileName plays no part
// in the search: 2011 looks for "2011.dbf" among the tables of that year. Throws when the tree
// lists no such table.
std::string tablePath(const DemoOptions &o, std::string_view fileName, int year = 0) {
    for (const TreeTable &t : treeTables(o))
        if (t.year == year && core::equalsAsciiNoCase(fs::path(t.relativePath).filename().string(),
                                                      year ? std::to_string(year) + ".dbf" : std::string(fileName)))
            return (fs::path(o.outDir) / t.relativePath).string();
    throw DemoError("The demo tree has no table " + std::string(fileName));
}

}  // namespace

void writeDemoEvidence(const DemoOptions &o) {
    if (o.type != InstallType::School) return;
    // The picture plug-ins are found through the application's library paths.
    static int argc = 1;
    // QCoreApplication goes on using argc and argv after its constructor returns, so they are
    // static, and the name is a writable array.
    static char name[] = "tarlo-mkdemo";
    static char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // Qt allows one application object at a time, so an existing one is used as it is. One made
    // here lasts until this function returns, past the last use of the pictures.
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

    dbf::CursorOptions options;
    options.password = o.password;
    std::vector<double> onRoll;
    {
        dbf::Cursor year;
        year.open(tablePath(o, {}, o.year), options);
        year.setOrder("");
        // Stops at the fourth pupil on roll; a smaller register gives a shorter list, which the
        // loop over the rows allows for.
        for (bool on = year.first(); on && onRoll.size() < 4; on = year.next())
            if (year.field("ON_ROLL").asLogical()) onRoll.push_back(year.field("PUPIL_ID").asNumber());
    }
    if (onRoll.empty()) return;

    SourceFolder sources;
    // The .jpg and .png entries take the scenes below in turn, so a fifth picture needs a fifth
    // scene. The aspects are names of logical fields in the evidence table.
    const std::vector<Item> items = {
        {"Farm visit.jpg", {0, 1, 2}, {"SCIENQRY", "LIFEPROC", "SPEAKING"}, "Feeding the lambs on the class trip"},
        {"Painting.png", {0}, {"ART"}, "Self-portrait in poster paint"},
        {"Counting beads.jpg", {1}, {"NUMBER", "DATA"}, "Sorted beads by colour and counted each group"},
        {"Class song.wav", {0}, {"MUSIC", "INTERACT"}, "Joined in with the chorus"},
        {"Reading record.rtf", {0}, {"READING"}, "Reading record for the spring term"},
        {"Sports day.jpg", {0}, {"PE"}, "The file of this item has gone", true}};
    const QImage pictures[] = {scene(1600, 1200, 1), scene(600, 800, 2), scene(1200, 900, 3), scene(800, 600, 4)};
    int picture = 0;
    for (const Item &item : items) {
        const std::string path = sources.path + "/" + item.file;
        const std::string ext = core::lowerAscii(ev::fileExtension(item.file));
        if (ext == ".wav")
            writeFile(path, toneWav());
        else if (ext == ".rtf")
            writeFile(path, "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Arial;}}\\f0\\fs24 Reading record\\par "
                            "Read a short book with support and retold the story in order.\\par}");
        else
            pictures[picture++].save(QString::fromStdString(path));
        // Equal options give equal tables: the source files carry fixed dates.
        std::tm tm{};
        tm.tm_year = o.year - 1900;
        tm.tm_mon = 0;
        // The day follows the number of pictures saved so far: the first picture is dated 11
        // January, the sound and the document share 13 January with the third picture, and the
        // last picture has 14 January.
        tm.tm_mday = 10 + picture;
        tm.tm_hour = 10;
        tm.tm_isdst = -1;
        // UTIME_OMIT leaves the access time alone; only the modification time is set.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&tm), 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    core::LookupLists lookups;
    core::FillEvidenceExtensions(lookups);
    core::DataFolders folders;
    folders.EvidenceFolder = (fs::path(o.outDir) / "Evidence").string();
    folders.ThumbnailsFolder = (fs::path(o.outDir) / "Thumbnails").string();
    ev::QtEvidenceMedia media;

    dbf::Cursor counter, evidence;
    counter.open(tablePath(o, "Counter.dbf"), options);
    evidence.open(tablePath(o, "EVIDENCE.DBF"), options);
    std::vector<std::string> aspectFields(std::begin(kAspects), std::end(kAspects));
    for (const Item &item : items) {
        const std::string path = sources.path + "/" + item.file;
        // Taken once per item, outside the loop over its pupils, so the rows of a shared item name
        // the same stored file.
        const std::optional<int> id = ev::takeNextEvidenceId(counter, 2000);
        if (!id) throw DemoError("Counter.dbf of the demo tree is locked");
        const ev::StoredEvidence stored =
            ev::storeEvidenceFiles(folders, o.school, *id, path, media.prepare(lookups, path));
        ev::SourceFileFacts facts = ev::sourceFileFacts(path);
        // The real folder has a random name, which would make the rows differ from run to run.
        facts.folder = "/home/teacher/Documents/Class evidence";
        for (int pupil : item.pupils) {
            // With two pupils on roll, the farm visit gets rows for positions 0 and 1 and skips 2.
            if (pupil >= static_cast<int>(onRoll.size())) continue;
            evidence.append();
            ev::fillNewEvidenceRow(evidence, aspectFields, std::to_string(o.year),
                                   onRoll[static_cast<std::size_t>(pupil)], facts, dbf::Date::fromYmd(o.year, 2, 1));
            core::CursorRecord row(evidence, fields::Evidence::Table{});
            row.set(fields::Evidence::FILENAME, stored.fileName);
            row.set(fields::Evidence::THUMBNAIL, stored.thumbnail);
            row.set(fields::Evidence::DETAILS, item.details);
            for (const char *aspect : item.aspects) evidence.setField(aspect, dbf::Value::logical(true));
            evidence.post();
        }
        // Done after the rows are posted, so they go on naming a file that is no longer there.
        if (item.fileGone) ev::removeStoredEvidence(folders, stored);
    }
    evidence.close();
    counter.close();
}

}  // namespace tarlo::mkdemo
