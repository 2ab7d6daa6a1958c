// The AM7 results file over a started school demo tree: read back by Qt's XML reader against the
// year tables, its dates, its encoding, and the failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <set>

#include "core/conversions/LevelTable.h"
#include "core/modules/CounterValue.h"
#include "export/formats/XmlResultsExport.h"
#include "tests/export/ExportFixture.h"
#include "tests/settings/SettingsFixture.h"
#include "TarloTestPaths.h"

namespace tarlo::exports::test {
namespace {

using shell::test::text;

// One Result element as read back.
struct Result {
    std::map<std::string, std::string> v;
    std::string operator[](const std::string &k) const {
        const auto it = v.find(k);
        return it == v.end() ? std::string() : it->second;
    }
};

struct ResultsFile {
    std::string root;
    std::string header;
    int aspects = 0;
    std::vector<Result> results;
    std::string error;
};

ResultsFile readResults(const std::string &path) {
    ResultsFile out;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = "cannot open";
        return out;
    }
    QXmlStreamReader r(&f);
    Result *current = nullptr;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        const std::string name = r.name().toString().toStdString();
        if (out.root.empty()) out.root = name;
        if (name == "Header") out.header = r.readElementText().toStdString();
        else if (name == "Aspect") ++out.aspects;
        else if (name == "Result") {
            out.results.emplace_back();
            current = &out.results.back();
        } else if (current && name != "ResultNode") {
            const QString value = r.readElementText(QXmlStreamReader::SkipChildElements);
            current->v[name] = value.toStdString();
        }
    }
    if (r.hasError()) out.error = r.errorString().toStdString();
    return out;
}

std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Am7Tree : ExportTree {
    Am7Tree() : ExportTree(8) {
        // The program folder with the shipped aspect definitions.
        ctx.folders.AppDirectory = tree.app();
        for (const char *inc : {kTarloAspectsFile, kKsAspectsFile})
            fs::copy_file(std::string(TARLO_SOURCE_DIR) + "/data/am7/" + inc, tree.app() + "/" + inc,
                          fs::copy_options::overwrite_existing);
        ctx.folders.ExportFolder.clear();
        fs::create_directories(ctx.folders.SavedReportsFolder);
    }
    XmlResultsServices xmlServices(double now) {
        XmlResultsServices s;
        static_cast<ExporterServices &>(s) = services(now);
        s.configureMainMenus = [this] { ++menusConfigured; };
        s.beforeWrite = beforeWrite;
        s.newGuid = newGuid;
        s.previewReport = [this] { ++previews; };
        return s;
    }
    std::string runXml(std::string_view kind, double now) {
        XmlResultsExport e(ctx, ui, xmlServices(now));
        e.ExportXmlResults(kind);
        return e.writtenFile();
    }
    std::string siteSetting(const std::string &field) {
        return readTable(ctx.dmSettings.taSiteSettings.filePath(), kPassword).at(0).at(field);
    }
    // The files of the folder that an export could have left (its own or a temporary one).
    std::vector<std::string> resultsFiles(const std::string &folder) {
        std::vector<std::string> out;
        for (const std::string &n : filesIn(folder))
            if (n.find(".XML") != std::string::npos || n.find(".xml") != std::string::npos) out.push_back(n);
        return out;
    }
    // (UPN, aspect id, level, date) of every level of the selected pupils on roll, as the year
    // tables hold them, for years 0..history back.
    std::vector<std::string> expectedResults(int history, const std::function<std::string(int n)> &date) {
        std::map<std::string, std::string> upn;
        for (const Row &r : readTable(pupils(), kPassword)) upn[r.at("PUPIL_ID")] = r.at("UPN");
        std::set<std::string> chosen;
        for (const Row &r : readTable(year(2011), kPassword))
            if (r.at("SELECTED") == "T" && r.at("ON_ROLL") == "T") chosen.insert(r.at("PUPIL_ID"));
        std::vector<std::string> out;
        for (int n = 0; n <= history; ++n) {
            if (!fs::exists(year(2011 - n))) continue;
            for (const Row &r : readTable(year(2011 - n), kPassword)) {
                if (!chosen.count(r.at("PUPIL_ID"))) continue;
                for (const std::string &field : ctx.aspects.AspectResultFields) {
                    const std::string &code = r.at(field);
                    const std::string name =
                        core::LevelNameOfCode(ctx.lookups.Levels, code.empty() ? 0 : std::stoi(code));
                    if (!name.empty())
                        out.push_back(upn[r.at("PUPIL_ID")] + "|" + am7AspectId(field) + "|" + name + "|" + date(n));
                }
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The last message box since the last look; empty when none was shown.
    std::string lastMessage() {
        const std::vector<std::string> all = messages();
        return all.empty() ? std::string() : all.back();
    }

    std::function<bool(std::uint64_t)> beforeWrite;
    std::function<std::optional<std::string>()> newGuid;
    int previews = 0;
};

std::vector<std::string> actualResults(const ResultsFile &f) {
    std::vector<std::string> out;
    for (const Result &r : f.results)
        out.push_back(r["Student"] + "|" + r["AspectExternalId"] + "|" + r["ResultValue"] + "|" + r["Date"]);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Am7Results, AspectIdsFromFieldNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"READING", "^TarloReading"}, {"ICT", "^TarloIct"}, {"PE", "^TarloPe"}, {"SCIENQRY", "^TarloScienqry"}};
    for (const auto &[field, id] : cases) EXPECT_EQ(am7AspectId(field), id);
}

TEST(Am7Results, CurrentYearFileReadsBackToTheTablesLevels) {
    Am7Tree t;
    ASSERT_TRUE(t.started);
    t.ctx.years.HistoryYearCount = 0;
    // A name that needs escaping and lies outside Latin-1.
    const std::string surname = "O'Brien & <\xC5\x81ucja>";
    std::string pupilId;
    for (const Row &r : readTable(t.year(2011), kPassword))
        if (r.at("SELECTED") == "T" && r.at("ON_ROLL") == "T") {
            pupilId = r.at("PUPIL_ID");
            break;
        }
    ASSERT_FALSE(pupilId.empty());
    for (const std::string &table : {t.year(2011), t.pupils()})
        settings::test::updateRows(
            table, [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(pupilId); },
            {{"SURNAME", text(surname)}});

    const std::string file = t.runXml(kExportAM7, inWindow());
    ASSERT_EQ(file, t.ctx.folders.SavedReportsFolder + "/RES_Tarlo_Data_2011_15-06-2011_14-30-00.XML")
        << ::testing::PrintToString(t.messages());
    EXPECT_EQ(t.validated, std::vector<std::string>{"ExportAM7"});
    EXPECT_EQ(t.menusConfigured, 1);

    const std::string bytes = fileBytes(file);
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><ResultFileV7><Header>", 0), 0u);
    EXPECT_EQ(bytes.find('\n'), std::string::npos) << "one line";
    EXPECT_NE(bytes.find("O'Brien &amp; &lt;&#321;ucja&gt;"), std::string::npos);
    EXPECT_EQ(bytes.find("\xC5\x81"), std::string::npos) << "no UTF-8 in a Latin-1 file";

    const ResultsFile f = readResults(file);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.root, "ResultFileV7");
    EXPECT_EQ(f.header, "TARLO 2011 current assessment results");
    EXPECT_EQ(f.aspects, 26);
    ASSERT_FALSE(f.results.empty());
    EXPECT_EQ(actualResults(f), t.expectedResults(0, [](int) { return std::string("15/06/2011"); }));

    std::set<std::string> refIds, aspectIds;
    bool surnameBack = false;
    for (const Result &r : f.results) {
        const std::string id = r["RefId"];
        EXPECT_EQ(id.size(), 36u);
        EXPECT_EQ(id, QString::fromStdString(id).toUpper().toStdString());
        refIds.insert(id);
        aspectIds.insert(r["AspectExternalId"]);
        EXPECT_EQ(r["ExporterRefId"], "5d0c2a7e-9b41-4c3f-8e6a-1f2b7c9d3e48");
        EXPECT_EQ(r["AspectSupplier"], "Mervane Systems Limited");
        EXPECT_EQ(r["SchoolNumber"], "1234");
        if (r["Surname"] == surname) surnameBack = true;
    }
    EXPECT_EQ(refIds.size(), f.results.size()) << "every RefId is new";
    EXPECT_TRUE(surnameBack);
    for (const char *id : {"^TarloReading", "^TarloIct", "^TarloPe"}) EXPECT_TRUE(aspectIds.count(id)) << id;
    EXPECT_EQ(t.siteSetting("XML_EXPORT"), "15/06/2011");
    // The last box is the success box; no second box follows it.
    EXPECT_EQ(t.lastMessage().rfind("SIMS Assessment Manager 7 XML results file successfully created as:", 0), 0u);
}

TEST(Am7Results, HistoryIsDatedAtTheEndOfEachSummerTerm) {
    Am7Tree t;
    ASSERT_TRUE(t.started);
    const int history = t.ctx.years.HistoryYearCount;
    ASSERT_GT(history, 0) << "the demo tree keeps history years";
    const std::string file = t.runXml(kExportAM7, inWindow());
    ASSERT_FALSE(file.empty()) << ::testing::PrintToString(t.messages());
    const ResultsFile f = readResults(file);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.header, "TARLO 2011 current assessment results and end of Summer term results for the years 2010 to " +
                            t.ctx.settings.LowHistoryYear);
    EXPECT_EQ(actualResults(f), t.expectedResults(history, [](int n) {
        return n == 0 ? std::string("15/06/2011") : "31/07/" + std::to_string(2011 - n);
    }));

    // After the summer term, and when running as an earlier year, the current year is dated
    // 31 July as well.
    const double august = core::dayNumber(2011, 8, 2, 9, 0);
    Am7Tree late;
    ASSERT_TRUE(late.started);
    const ResultsFile after = readResults(late.runXml(kExportAM7, august));
    EXPECT_EQ(actualResults(after), late.expectedResults(late.ctx.years.HistoryYearCount, [](int n) {
        return "31/07/" + std::to_string(2011 - n);
    }));
    Am7Tree earlier;
    ASSERT_TRUE(earlier.started);
    earlier.ctx.years.SystemYear = "2012";
    earlier.ctx.years.RunningAsEarlierYear = true;
    const ResultsFile asEarlier = readResults(earlier.runXml(kExportAM7, inWindow()));
    EXPECT_EQ(actualResults(asEarlier), earlier.expectedResults(earlier.ctx.years.HistoryYearCount, [](int n) {
        return "31/07/" + std::to_string(2011 - n);
    }));
}

TEST(Am7Results, FailuresLeaveNoFileAndNoStamp) {
    Am7Tree t;
    ASSERT_TRUE(t.started);
    const std::string folder = t.ctx.folders.SavedReportsFolder;
    const std::string stamp = t.siteSetting("XML_EXPORT");

    // No aspect definitions in the program folder.
    fs::remove(t.tree.app() + "/" + kTarloAspectsFile);
    EXPECT_EQ(t.runXml(kExportAM7, inWindow()), "");
    EXPECT_EQ(t.lastMessage(), "The required file 'TarloAspects.inc' cannot be found in the directory '" +
                                       t.tree.app() + "' - export aborted");
    EXPECT_TRUE(t.resultsFiles(folder).empty());
    EXPECT_EQ(t.siteSetting("XML_EXPORT"), stamp);
    fs::copy_file(std::string(TARLO_SOURCE_DIR) + "/data/am7/" + kTarloAspectsFile,
                  t.tree.app() + "/" + kTarloAspectsFile);

    // The disk fills half-way through the file.
    int blocks = 0;
    t.beforeWrite = [&blocks](std::uint64_t written) {
        ++blocks;
        return written < 64 * 1024;
    };
    EXPECT_EQ(t.runXml(kExportAM7, inWindow()), "");
    EXPECT_GT(blocks, 1) << "the failure came after a part of the file was written";
    EXPECT_EQ(t.lastMessage().rfind("Unable to create XMLFileStream as '", 0), 0u);
    EXPECT_TRUE(t.resultsFiles(folder).empty()) << ::testing::PrintToString(filesIn(folder));
    EXPECT_EQ(t.siteSetting("XML_EXPORT"), stamp);
    t.beforeWrite = {};

    // The system cannot make the fifth GUID.
    int guids = 0;
    t.newGuid = [&guids]() -> std::optional<std::string> {
        if (++guids == 5) return std::nullopt;
        return "00000000-0000-0000-0000-00000000000" + std::to_string(guids % 10);
    };
    EXPECT_EQ(t.runXml(kExportAM7, inWindow()), "");
    EXPECT_EQ(t.lastMessage().rfind("Unable to create <RefId> GUID for export of result to AM7.", 0), 0u);
    EXPECT_TRUE(t.resultsFiles(folder).empty());
    EXPECT_EQ(t.siteSetting("XML_EXPORT"), stamp);
    EXPECT_EQ(t.menusConfigured, 0);
    for (const std::string &n : filesIn(t.ctx.folders.TempFolder)) EXPECT_NE(n.rfind("export-", 0), 0u) << n;
}

}  // namespace
}  // namespace tarlo::exports::test
