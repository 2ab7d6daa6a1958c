// The results files over a started school demo tree, read back by Qt's XML reader: the AM7 file against
// the year tables, its dates and encoding; the End of Key Stage AM7 file and CTF against the derived
// results, the counter, the gate and the confirmation; the failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <set>

#include "core/conversions/LevelTable.h"
#include "core/modules/CounterValue.h"
#include "export/formats/EndOfKeyStageGate.h"
#include "export/formats/FormatsContext.h"
#include "export/formats/XmlResultsExport.h"
#include "export/formats/XmlResultsWriter.h"
#include "tests/export/XmlExportFixture.h"
#include "tests/settings/SettingsFixture.h"
#include "TarloTestPaths.h"

namespace tarlo::exports::test {
namespace {

// One Result element as read back.
struct Result {
    // Maps the name of a child element of the Result to its text.
    std::map<std::string, std::string> v;
    // Const lookup that gives an empty string for an element the Result lacks. A missing element
    // therefore shows as an empty part in a comparison instead of throwing, and the lookup adds no
    // key, as the map's own operator[] would.
    std::string operator[](const std::string &k) const {
        const auto it = v.find(k);
        return it == v.end() ? std::string() : it->second;
    }
};

// What one pass over a results file yields. An empty error means the file opened and parsed to its
// end; otherwise the other fields hold just what was read before the failure, so tests check error
// first where they rely on the rest.
struct ResultsFile {
    std::string root;
    std::string header;
    int aspects = 0;
    std::vector<Result> results;
    std::string error;
};

// Walks the file as a stream of tokens and reacts to start tags alone. An empty path, which is
// what a failed export returns, ends in "cannot open" with no results.
ResultsFile readResults(const std::string &path) {
    ResultsFile out;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = "cannot open";
        return out;
    }
    QXmlStreamReader r(&f);
    // Points at the Result being filled and stays null until the first one, so fields of the
    // definitions ahead of the results are ignored. It points into a vector that may move its
    // elements as it grows, so it has to be set again after each emplace_back.
    Result *current = nullptr;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        const std::string name = r.name().toString().toStdString();
        if (out.root.empty()) out.root = name;
        // readElementText moves the reader past the end tag and by default raises an error on a
        // child element, so a Header with nested elements would surface as a parse error here.
        if (name == "Header") out.header = r.readElementText().toStdString();
        else if (name == "Aspect") ++out.aspects;
        else if (name == "Result") {
            // A new Result starts empty, so no value carries over from the one before it.
            out.results.emplace_back();
            current = &out.results.back();
        } else if (current && name != "ResultNode") {
            // ResultNode is kept out of this branch because reading its text would consume the
            // elements inside it; the loop steps into it instead. Other elements are taken as
            // leaves, and the text of any children they have is skipped.
            const QString value = r.readElementText(QXmlStreamReader::SkipChildElements);
            current->v[name] = value.toStdString();
        }
    }
    // Malformed XML also makes atEnd() true, so the loop ends normally and a broken file is
    // noticed only through this check.
    if (r.hasError()) out.error = r.errorString().toStdString();
    return out;
}

// Builds the same "UPN|aspect id|level|date" lines as Am7Tree::expectedResults, so the two lists
// can be compared directly.
std::vector<std::string> actualResults(const ResultsFile &f) {
    std::vector<std::string> out;
    for (const Result &r : f.results)
        out.push_back(r["Student"] + "|" + r["AspectExternalId"] + "|" + r["ResultValue"] + "|" + r["Date"]);
    // Both sides are sorted, so the order of results in the file does not matter, while a missing
    // or doubled result still shows.
    std::sort(out.begin(), out.end());
    return out;
}

// The id is "^Tarlo" followed by the field name with its first letter kept as a capital and the
// rest in lower case, even for run-together names: SCIENQRY gives ^TarloScienqry.
TEST(Am7Results, AspectIdsFromFieldNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"READING", "^TarloReading"}, {"ICT", "^TarloIct"}, {"PE", "^TarloPe"}, {"SCIENQRY", "^TarloScienqry"}};
    for (const auto &[field, id] : cases) EXPECT_EQ(am7AspectId(field), id);
}

TEST(XmlCharacterData, EscapesEncodesAndDropsControls) {
    // The input is UTF-8. A character outside Latin-1 becomes a decimal reference to its code
    // point: the bytes C5 81 are U+0141, hence &#321;. The apostrophe stays as it is, since
    // character data needs no escape for it. The control-character literals are split because a
    // hex escape takes in every hex digit after it, so "\x01b" would be one character.
    struct Case {
        const char *in;
        const char *latin1;
        const char *utf8;
    } cases[] = {
        {"O'Brien & <Smith>", "O'Brien &amp; &lt;Smith&gt;", "O'Brien &amp; &lt;Smith&gt;"},
        {"Jos\xC3\xA9", "Jos\xE9", "Jos\xC3\xA9"},                              // in Latin-1: one byte
        {"\xC5\x81ucja", "&#321;ucja", "\xC5\x81ucja"},                          // outside: a reference
        {"Nguy\xE1\xBB\x85n", "Nguy&#7877;n", "Nguy\xE1\xBB\x85n"},
        {"\xF0\x9F\x98\x80", "&#128512;", "\xF0\x9F\x98\x80"},               // beyond the BMP
        {"a\x01" "b\x1F" "c\td\re\nf", "abc\td\re\nf", "abc\td\re\nf"},  // controls but tab, CR, LF
        {"\x0B\x0C", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(xmlCharacterData(c.in, XmlFileEncoding::Latin1), c.latin1);
        EXPECT_EQ(xmlCharacterData(c.in, XmlFileEncoding::Utf8), c.utf8);
    }
}

TEST(Am7Results, CurrentYearFileReadsBackToTheTablesLevels) {
    Am7Tree t;
    ASSERT_TRUE(t.started);
    // With no history years the file covers the current year alone, which fixes the header wording
    // checked below and lets expectedResults run with 0.
    t.ctx.years.HistoryYearCount = 0;
    // A name that needs escaping and lies outside Latin-1.
    const std::string surname = "O'Brien & <\xC5\x81ucja>";
    // The test surname has to go to a pupil who is selected and on roll, because expectedResults
    // counts on just those pupils being exported. The first such row will do.
    std::string pupilId;
    for (const Row &r : readTable(t.year(2011), kPassword))
        if (r.at("SELECTED") == "T" && r.at("ON_ROLL") == "T") {
            pupilId = r.at("PUPIL_ID");
            break;
        }
    // The update below passes the id to std::stod, which throws on an empty string.
    ASSERT_FALSE(pupilId.empty());
    // The surname goes into both the year table and the pupils table, so the check holds whichever
    // of them the export reads it from.
    for (const std::string &table : {t.year(2011), t.pupils()})
        settings::test::updateRows(
            table, [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(pupilId); },
            {{"SURNAME", text(surname)}});

    // The clock is fixed, so the date and time in the file name, 15-06-2011 and 14-30-00, can be
    // compared exactly.
    const std::string file = t.runXml(kExportAM7, inWindow());
    ASSERT_EQ(file, t.ctx.folders.SavedReportsFolder + "/RES_Tarlo_Data_2011_15-06-2011_14-30-00.XML")
        << ::testing::PrintToString(t.messages());
    EXPECT_EQ(t.validated, std::vector<std::string>{"ExportAM7"});
    // The menus are set up again once after a successful export; the failing and cancelled runs in
    // the later tests expect 0.
    EXPECT_EQ(t.menusConfigured, 1);

    // The encoding has to be checked on the raw bytes, because the XML reader turns references and
    // encoded bytes into the same text.
    const std::string bytes = fileBytes(file);
    // rfind with start position 0 can match at the front alone, so a result of 0 means "begins
    // with". The same idiom is used for messages and paths below.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><ResultFileV7><Header>", 0), 0u);
    EXPECT_EQ(bytes.find('\n'), std::string::npos) << "one line";
    EXPECT_NE(bytes.find("O'Brien &amp; &lt;&#321;ucja&gt;"), std::string::npos);
    EXPECT_EQ(bytes.find("\xC5\x81"), std::string::npos) << "no UTF-8 in a Latin-1 file";

    const ResultsFile f = readResults(file);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.root, "ResultFileV7");
    EXPECT_EQ(f.header, "TARLO 2011 current assessment results");
    EXPECT_EQ(f.aspects, 26);
    // Guards the comparison that follows, as two empty lists would count as equal.
    ASSERT_FALSE(f.results.empty());
    EXPECT_EQ(actualResults(f), t.expectedResults(0, [](int) { return std::string("15/06/2011"); }));

    std::set<std::string> refIds, aspectIds;
    bool surnameBack = false;
    for (const Result &r : f.results) {
        const std::string id = r["RefId"];
        // A GUID in text form is 32 hex digits and 4 hyphens, 36 characters; the next check
        // requires capitals.
        EXPECT_EQ(id.size(), 36u);
        EXPECT_EQ(id, QString::fromStdString(id).toUpper().toStdString());
        refIds.insert(id);
        aspectIds.insert(r["AspectExternalId"]);
        EXPECT_EQ(r["ExporterRefId"], "5d0c2a7e-9b41-4c3f-8e6a-1f2b7c9d3e48");
        EXPECT_EQ(r["AspectSupplier"], "Mervane Systems Limited");
        EXPECT_EQ(r["SchoolNumber"], "1234");
        // The name must come back in its original UTF-8 form, which shows that the escapes and the
        // reference are undone by an ordinary XML reader.
        if (r["Surname"] == surname) surnameBack = true;
    }
    // The set drops duplicates, so equal sizes mean that no two results share a RefId.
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
    // Taken from the demo tree rather than written in, so the test follows the number of years the
    // tree has.
    const int history = t.ctx.years.HistoryYearCount;
    ASSERT_GT(history, 0) << "the demo tree keeps history years";
    const std::string file = t.runXml(kExportAM7, inWindow());
    ASSERT_FALSE(file.empty()) << ::testing::PrintToString(t.messages());
    const ResultsFile f = readResults(file);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.header, "TARLO 2011 current assessment results and end of Summer term results for the years 2010 to " +
                            t.ctx.settings.LowHistoryYear);
    // The current year carries the export day because the export runs during the summer term. Year
    // n back carries 31 July of 2011 - n, so n = 1 gives 31/07/2010.
    EXPECT_EQ(actualResults(f), t.expectedResults(history, [](int n) {
        return n == 0 ? std::string("15/06/2011") : "31/07/" + std::to_string(2011 - n);
    }));

    // After the summer term, and when running as an earlier year, the current year is dated
    // 31 July as well.
    const double august = core::dayNumber(2011, 8, 2, 9, 0);
    // A fresh tree for each case, so files, messages and date stamps of one export cannot affect
    // the next.
    Am7Tree late;
    ASSERT_TRUE(late.started);
    const ResultsFile after = readResults(late.runXml(kExportAM7, august));
    EXPECT_EQ(actualResults(after), late.expectedResults(late.ctx.years.HistoryYearCount, [](int n) {
        return "31/07/" + std::to_string(2011 - n);
    }));
    Am7Tree earlier;
    ASSERT_TRUE(earlier.started);
    // The clock is still 15 June 2011, which gave 15/06/2011 in the first case, so the change to
    // 31 July here comes from these two settings and not from the date.
    earlier.ctx.years.SystemYear = 2012;
    earlier.ctx.years.RunningAsEarlierYear = true;
    const ResultsFile asEarlier = readResults(earlier.runXml(kExportAM7, inWindow()));
    EXPECT_EQ(actualResults(asEarlier), earlier.expectedResults(earlier.ctx.years.HistoryYearCount, [](int n) {
        return "31/07/" + std::to_string(2011 - n);
    }));
}

// The cases share one tree, so each puts right what it broke before the next begins; otherwise a
// later case could fail for an earlier reason. The stamp is read once at the start and must still
// be the same after each failure.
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
    // A folder of that name cannot be copied in.
    fs::create_directories(t.tree.app() + "/" + kTarloAspectsFile);
    // The name now exists, so the "cannot be found" check passes and the failure comes later,
    // while the file is being built. That is a different path with its own message.
    EXPECT_EQ(t.runXml(kExportAM7, inWindow()), "");
    EXPECT_EQ(t.lastMessage().rfind("Unable to create XMLFileStream as '", 0), 0u);
    EXPECT_TRUE(t.resultsFiles(folder).empty());
    EXPECT_EQ(t.siteSetting("XML_EXPORT"), stamp);
    // The empty folder has to go first, since a file cannot be copied to a name that a folder
    // holds.
    fs::remove(t.tree.app() + "/" + kTarloAspectsFile);
    fs::copy_file(std::string(TARLO_SOURCE_DIR) + "/data/am7/" + kTarloAspectsFile,
                  t.tree.app() + "/" + kTarloAspectsFile);

    // The disk fills half-way through the file.
    int blocks = 0;
    // The hook lets blocks through until the count handed to it reaches 65,536 bytes, then
    // refuses. Stopping part-way matters, because a failure on the first block would not show that
    // a partly written file is removed.
    t.beforeWrite = [&blocks](std::uint64_t written) {
        ++blocks;
        return written < 64 * 1024;
    };
    EXPECT_EQ(t.runXml(kExportAM7, inWindow()), "");
    EXPECT_GT(blocks, 1) << "the failure came after a part of the file was written";
    EXPECT_EQ(t.lastMessage().rfind("Unable to create XMLFileStream as '", 0), 0u);
    EXPECT_TRUE(t.resultsFiles(folder).empty()) << ::testing::PrintToString(filesIn(folder));
    EXPECT_EQ(t.siteSetting("XML_EXPORT"), stamp);
    // Without this reset the GUID case would stop at the same write failure.
    t.beforeWrite = {};

    // The system cannot make the fifth GUID.
    int guids = 0;
    // Four results get an id and the fifth does not, and that one failure must abandon the whole
    // export instead of dropping a single result. The remainder by 10 keeps the last part to one
    // digit, so the ids stay 36 characters long.
    t.newGuid = [&guids]() -> std::optional<std::string> {
        if (++guids == 5) return std::nullopt;
        return "00000000-0000-0000-0000-00000000000" + std::to_string(guids % 10);
    };
    EXPECT_EQ(t.runXml(kExportAM7, inWindow()), "");
    EXPECT_EQ(t.lastMessage().rfind("Unable to create <RefId> GUID for export of result to AM7.", 0), 0u);
    EXPECT_TRUE(t.resultsFiles(folder).empty());
    EXPECT_EQ(t.siteSetting("XML_EXPORT"), stamp);
    EXPECT_EQ(t.menusConfigured, 0);
    // Work files named "export-..." must be gone from the temporary folder as well; this looks
    // once, after all four failed runs.
    for (const std::string &n : filesIn(t.ctx.folders.TempFolder)) EXPECT_NE(n.rfind("export-", 0), 0u) << n;
}


// ---- End of Key Stage exports

int nextCtf(Am7Tree &t) {
    // Reads the table from its file at each call, so it sees what the export stored. A table with
    // no row, or a row with an empty number, counts as 0; the emptiness test must come before
    // std::stoi, which throws on an empty string.
    const std::vector<Row> rows = readTable(t.ctx.dmSettings.taCounter.filePath(), kPassword);
    return rows.empty() || rows[0].at("NEXT_CTF").empty() ? 0 : std::stoi(rows[0].at("NEXT_CTF"));
}

// Every StageAssessment of a CTF as "UPN|Stage|Subject|Component|Qualifier|Result", and the
// header's fields.
struct CtfFile {
    // The fields of the header and its nested blocks, flattened into one map by element name.
    std::map<std::string, std::string> header;
    std::vector<std::string> assessments;
    std::vector<std::string> pupils;  // UPN, Surname
    std::string error;
};

// Reads a CTF in one forward pass. The current UPN and stage are remembered and joined to each
// assessment at its end tag, so the result depends on UPN standing before Surname, and on both UPN
// and Stage standing before the assessments they apply to.
CtfFile readCtf(const std::string &path) {
    CtfFile out;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = "cannot open";
        return out;
    }
    QXmlStreamReader r(&f);
    bool inHeader = false;
    std::string upn, stage;
    std::map<std::string, std::string> a;
    while (!r.atEnd()) {
        r.readNext();
        const std::string name = r.name().toString().toStdString();
        // End tags of leaf elements are already consumed by readElementText, so those seen here
        // belong to elements the loop has stepped into. By the end of a StageAssessment its four
        // parts have been read.
        if (r.isEndElement()) {
            if (name == "Header") inHeader = false;
            if (name == "StageAssessment")
                out.assessments.push_back(upn + "|" + stage + "|" + a["Subject"] + "|" + a["Component"] + "|" +
                                          a["ResultQualifier"] + "|" + a["Result"]);
            continue;
        }
        if (!r.isStartElement()) continue;
        if (name == "Header") {
            inHeader = true;
        } else if (name == "StageAssessment") {
            // Cleared so that a part missing from this assessment shows as empty and not as the
            // previous one's value.
            a.clear();
        } else if (name == "UPN") {
            upn = r.readElementText().toStdString();
        } else if (name == "Surname") {
            out.pupils.push_back(upn + "|" + r.readElementText().toStdString());
        } else if (name == "Stage") {
            stage = r.readElementText().toStdString();
        } else if (name == "Subject" || name == "Component" || name == "ResultQualifier" || name == "Result") {
            a[name] = r.readElementText().toStdString();
        } else if (inHeader && name != "SourceSchool" && name != "DestSchool" && name != "SuppInfo") {
            // A name met a second time in the header is stored with "2" added: a second Estab
            // would become Estab2 and leave the first untouched.
            const std::string key = out.header.count(name) ? name + "2" : name;
            out.header[key] = r.readElementText().toStdString();
        }
    }
    if (r.hasError()) out.error = r.errorString().toStdString();
    // Only the assessments are sorted; pupils keep the order of the file, which the test below
    // relies on.
    std::sort(out.assessments.begin(), out.assessments.end());
    return out;
}

TEST(EndOfKeyStageExports, CtfHoldsTheDerivedResultsOfPupilsWithResults) {
    Am7Tree t;
    ASSERT_TRUE(t.started);
    // The ids follow the order of threeKeyStages(): 0 is the year 2 pupil, 1 the year 6 pupil
    // without levels, 2 the year 9 pupil.
    const std::vector<std::string> ids = makeKeyStagePupils(t, threeKeyStages());
    settings::test::updateRows(t.ctx.dmSettings.taCounter.filePath(), [](const dbf::Cursor &) { return true; },
                               {{"NEXT_CTF", shell::test::number(0)}});
    std::map<std::string, std::string> upn;
    for (const Row &r : readTable(t.pupils(), kPassword)) upn[r.at("PUPIL_ID")] = r.at("UPN");
    std::vector<int> previewOrder;
    // The answer is lined up beforehand, as the question is asked inside ExportXmlResults.
    t.ui.answer(ui::Button::Yes);  // the report showed what is wanted
    XmlResultsServices s = t.xmlServices(inWindow());
    // Replaces the fixture's counting hook, so t.previews does not move in this test. It walks the
    // table at the moment of the preview, which records the order a report would see.
    s.previewReport = [&] {
        core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
        for (bool on = m.first(); on && !m.eof(); on = m.next()) previewOrder.push_back(core::integerField(m, "YEAR_GRP"));
    };
    XmlResultsExport e(xmlResultsParts(t.ctx), t.ui, s);
    e.ExportXmlResults(kExportEoksCtf);
    const std::string file = e.writtenFile();
    ASSERT_EQ(file, t.ctx.folders.SavedReportsFolder + "/9991234_OTH_9991234_001.XML")
        << ::testing::PrintToString(t.messages());
    // The year 6 pupil is still in the preview although the file leaves that pupil out.
    EXPECT_EQ(previewOrder, (std::vector<int>{2, 6, 9})) << "the preview reads the pupils by year group";
    // The counter began at 0, the file is numbered 001 and the stored value is now 1, so after an
    // export NEXT_CTF holds the number just used.
    EXPECT_EQ(nextCtf(t), 1);

    const std::string bytes = fileBytes(file);
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTfile><Header>", 0), 0u);
    EXPECT_NE(bytes.find("Nowak-\xC5\x81ucja"), std::string::npos) << "UTF-8 as it stands";
    const CtfFile f = readCtf(file);
    ASSERT_EQ(f.error, "");
    // The school year 2010/11 is 2011 in the tree's tables, but the header names it by the year it
    // starts in.
    EXPECT_EQ(f.header.at("AcademicYear"), "2010");
    EXPECT_EQ(f.header.at("DataQualifier"), "OTH");
    EXPECT_EQ(f.header.at("Estab"), "1234");
    EXPECT_EQ(f.header.at("Version").rfind("2011v", 0), 0u);
    const std::string a = upn[ids[0]], c = upn[ids[2]];
    // KS1: components 0, 1 and 25 qualified NF, the others NL; MFL never; the KS2 pupil
    // without results is left out.
    ASSERT_EQ(f.pupils.size(), 2u);
    EXPECT_EQ(f.pupils[0], a + "|Nowak-\xC5\x81ucja");
    EXPECT_EQ(f.pupils[1].rfind(c + "|", 0), 0u);
    // READING 2a keeps its letter as 2A, while WRITING 3c and the year 9 READING 5c lose theirs
    // and become 3 and 5. SPEAKING 2b and LISTENING 2c give a single AT1 of 2, and the four
    // mathematics levels give one MAT of 2B. ART at P5 yields two records: the P level itself
    // under NP, and W under NL.
    std::vector<std::string> expected = {
        a + "|KS1|ENG|REA|NF|2A", a + "|KS1|ENG|WRI|NF|3",  a + "|KS1|SCI|ENQ|NL|3", a + "|KS1|ENG|AT1|NL|2",
        a + "|KS1|MAT|MAT|NF|2B", c + "|KS3|ART|SUB|NP|P5", c + "|KS3|ENG|REA|NL|5", c + "|KS3|ART|SUB|NL|W",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(f.assessments, expected);
    for (const std::string &x : f.assessments) EXPECT_EQ(x.find("|MFL|"), std::string::npos) << x;
    // The three kinds of export tested here stamp separate fields: CTF_EXPORT, AM7_EXPORT and
    // XML_EXPORT.
    EXPECT_EQ(t.siteSetting("CTF_EXPORT"), "15/06/2011");
    EXPECT_EQ(t.lastMessage().rfind("End of Key Stage data export to Common Transfer File successfully created as:", 0),
              0u);
}

TEST(EndOfKeyStageExports, EoksAm7WritesPScalesAndTeacherAssessments) {
    Am7Tree t;
    ASSERT_TRUE(t.started);
    const std::vector<std::string> ids = makeKeyStagePupils(t, threeKeyStages());
    t.ui.answer(ui::Button::Yes);
    const std::string file = t.runXml(kExportEoksAM7, inWindow());
    ASSERT_EQ(file.rfind(t.ctx.folders.SavedReportsFolder + "/RES_EndOfKeyStageResults2011_15-06-2011_14-30-00.XML", 0), 0u)
        << ::testing::PrintToString(t.messages());
    EXPECT_EQ(t.previews, 1);
    const ResultsFile f = readResults(file);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.header, "TARLO End of Key Stage results for Summer 2011");
    std::vector<std::string> got;
    for (const Result &r : f.results) got.push_back(r["AspectExternalId"] + "|" + r["ResultsetExternalId"] + "|" + r["ResultValue"]);
    std::sort(got.begin(), got.end());
    // The same derived results as in the CTF, under AM7 ids. The middle part is 1 for the year 2
    // pupil and 3 for the year 9 pupil. ART at P5 again gives two results: P5 under the PS aspect
    // and W under the K3 aspect.
    std::vector<std::string> expected = {"^TarloK1_REA|1|2A", "^TarloK1_WRI|1|3",  "^TarloK1_ENQ|1|3",
                                         "^TarloK1_ESL|1|2",  "^TarloK1_MAT|1|2B", "^TarloPS_ART|3|P5",
                                         "^TarloK3_REA|3|5",  "^TarloK3_ART|3|W"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // Every id the results use is declared by the shipped aspect definitions.
    const std::string inc = fileBytes(std::string(TARLO_SOURCE_DIR) + "/data/am7/" + kKsAspectsFile);
    for (const Result &r : f.results)
        EXPECT_NE(inc.find("<ExternalId>" + r["AspectExternalId"] + "</ExternalId>"), std::string::npos);
    EXPECT_EQ(t.siteSetting("AM7_EXPORT"), "15/06/2011");
}

TEST(EndOfKeyStageExports, NoToTheQuestionWritesNothingAndTakesNoNumber) {
    Am7Tree t;
    ASSERT_TRUE(t.started);
    makeKeyStagePupils(t, threeKeyStages());
    // Read after the pupils are set up and just before the export, so the later comparison shows
    // the effect of the cancelled run alone.
    const int counter = nextCtf(t);
    t.ui.answer(ui::Button::No);
    EXPECT_EQ(t.runXml(kExportEoksCtf, inWindow()), "");
    EXPECT_EQ(t.previews, 1);
    EXPECT_EQ(nextCtf(t), counter);
    EXPECT_TRUE(t.resultsFiles(t.ctx.folders.SavedReportsFolder).empty());
    // The question itself is the last box, so answering No brings up no further message.
    EXPECT_EQ(t.lastMessage(), "Did the report show the End of Key Stage data you wish to export to Common Transfer "
                               "File for import into your school MIS?");
    EXPECT_EQ(t.menusConfigured, 0);
    // A preview that cannot read its tables stops the export before the question.
    Am7Tree u;
    ASSERT_TRUE(u.started);
    makeKeyStagePupils(u, threeKeyStages());
    XmlResultsServices s = u.xmlServices(inWindow());
    // The error thrown by the preview has to be caught inside the export and turned into a message
    // box. No answer is lined up for this tree, since the question must not be reached.
    s.previewReport = [] { throw dbf::DbfError(dbf::ErrorCode::Locked, "taken"); };
    XmlResultsExport e(xmlResultsParts(u.ctx), u.ui, s);
    e.ExportXmlResults(kExportEoksAM7);
    EXPECT_EQ(e.writtenFile(), "");
    EXPECT_EQ(u.lastMessage().rfind("Cannot open required tables in exclusive mode - import of data aborted.", 0), 0u);
}

TEST(EndOfKeyStageExports, CounterLockedByAnotherProcessStopsTheCtf) {
    Am7Tree t;
    ASSERT_TRUE(t.started);
    makeKeyStagePupils(t, threeKeyStages());
    const std::string counterPath = t.ctx.dmSettings.taCounter.filePath();
    const int counter = nextCtf(t);
    // Two pipes keep the processes in step: the child reports on ready that it holds the lock, and
    // the parent tells it on release to let go. Without the first, the export could run before the
    // record is locked.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: returning would carry on with the rest of the test in a
    // second process, and a normal exit would run the clean-up inherited from the parent.
    if (child == 0) {
        // Another computer taking a number: it holds the counter's record.
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = kPassword;
        c.open(counterPath, o);
        c.first();
        // The outcome is sent to the parent, whose check for 'y' fails the test if the lock was
        // not obtained.
        const char ok = c.lockRecord(0, 1000) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        // Blocks while the parent exports, so the lock is held throughout; it ends with this
        // process.
        char x;
        (void)!::read(release[0], &x, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    t.ui.answer(ui::Button::Yes);
    XmlResultsServices s = t.xmlServices(inWindow());
    // The lock is not released during the export, so a short wait keeps the test quick without
    // changing the outcome.
    s.counterLockWaitMs = 200;
    XmlResultsExport e(xmlResultsParts(t.ctx), t.ui, s);
    e.ExportXmlResults(kExportEoksCtf);
    (void)!::write(release[1], "x", 1);
    // The child is released and waited for before the counter is read again, so its lock can no
    // longer be in the way, and no finished process is left behind.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(e.writtenFile(), "");
    EXPECT_EQ(t.lastMessage(), kCtfCounterLocked);
    EXPECT_TRUE(t.resultsFiles(t.ctx.folders.SavedReportsFolder).empty());
    EXPECT_EQ(nextCtf(t), counter);
}

TEST(EndOfKeyStageExports, BeforeTheExportDateEachActionShowsItsBoxOnly) {
    Am7Tree t;
    ASSERT_TRUE(t.started);
    // The gate date the cases are built around: 31 May is closed, 1 June itself is already open,
    // and running as an earlier year opens the export even on 31 May.
    t.ctx.settings.KsExportDate = dbf::Date::fromYmd(2011, 6, 1);
    t.ctx.years.RunningAsEarlierYear = false;
    struct Case {
        std::string_view kind;
        int year, month, day;
        bool earlier;
        bool open;
        // Just the beginning of the expected box, so the rest of a long text can change without
        // breaking the case.
        const char *start;
    } cases[] = {
        {kExportEoksCtf, 2011, 5, 31, false, false,
         "The ability to export End of Key Stage assessment results for Summer 2011 is disabled prior to 01 Jun "
         "2011.\r\rAfter this date, you will be able to export data from Tarlo to Common Transfer File"},
        {kExportEoksAM7, 2011, 5, 31, false, false,
         "The ability to export End of Key Stage assessment results for Summer 2011 from Tarlo for import into SIMS "
         "Assessment Manager 7 is disabled prior to 01 Jun 2011."},
        {kExportEoksCtf, 2011, 6, 1, false, true, "Export of End of Key Stage Teacher Assessments for Summer 2011.\r\r"},
        {kExportEoksAM7, 2011, 5, 31, true, true,
         "Export of End of Key Stage Teacher Assessments for Summer 2011.\r\rThe purpose of this export"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.day) + (c.earlier ? " earlier" : ""));
        t.ctx.years.RunningAsEarlierYear = c.earlier;
        // Empties the list of boxes, so the count below covers this case alone.
        t.messages();
        EXPECT_EQ(EndOfKeyStageExportOpen(t.ctx.years, t.ctx.settings, t.ui, c.kind,
                                          dbf::Date::fromYmd(c.year, c.month, c.day)),
                  c.open);
        const std::vector<std::string> shown = t.messages();
        // Open or closed, the gate shows exactly one box. This has to stop the test on failure,
        // because the next line reads the first entry.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(c.start, 0), 0u) << shown[0];
    }
}

}  // namespace
}  // namespace tarlo::exports::test
