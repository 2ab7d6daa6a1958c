/*
 * Makes a folder of sample import files for a demo installation: pupil and result exports as XML,
 * CSV and spreadsheets, and malformed or oversized ones. writeImportFiles builds the population,
 * picks pupils whose newest record is of the effective year and hands them as FilePupil pairs to a
 * builder per format. Text builders return the whole file as a string, which the put lambda writes
 * and lists; spreadsheet writers write to their own path and are listed by hand. An LA gets a
 * single CSV file. When a school's tree stands in outDir, mapping sets matching the marks workbook
 * and the AM7 file are added to its tables.
 */
#include "tools/tarlo-mkdemo/ImportFiles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <xlsxwriter.h>
#include <zip.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CursorRecord.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "tools/tarlo-mkdemo/Population.h"
#include "tools/tarlo-mkdemo/ReferenceData.h"

namespace tarlo::mkdemo {

namespace fs = std::filesystem;

namespace {

// Caps the files made from pupils on roll at a size that is quick to import. The refresh files and
// the LA file are not capped, because they stand for a whole year table.
constexpr int kMaxPupils = 40;

// A pupil together with the one year record that the files take class, year group, SEN and meal
// data from. Both pointers are borrowed from the Population in writeImportFiles, so that object
// must outlive the list and its vectors must not grow while the list is in use.
struct FilePupil {
    const Pupil *pupil;
    const YearRecord *year;  // the effective year's record
};

// Escapes text for element content and for attribute values in double quotes. The apostrophe is
// left as it is, so an attribute built with this function must not be put in single quotes.
std::string xml(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Pads a day, a month or a two-digit year to two digits: 3 gives "03", 11 stays "11".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Gives yyyy-mm-dd, or an empty string for a blank date. Since element() drops empty values, a
// pupil without a leaving date simply has no such tag in the XML files, and the CSV files get an
// empty cell.
std::string iso(dbf::Date d) {
    if (d.isBlank()) return {};
    int y, m, day;
    d.toYmd(y, m, day);
    return std::to_string(y) + "-" + two(m) + "-" + two(day);
}

// There is no test for a blank date here as there is in iso(), so callers pass real dates: a date
// of birth or a date built with fromYmd.
std::string dashed(dbf::Date d) {  // dd-mm-yyyy, as B Squared writes dates
    int y, m, day;
    d.toYmd(y, m, day);
    return two(day) + "-" + two(m) + "-" + std::to_string(y);
}

// An empty value gives no tag at all rather than an empty one, which is how optional details such
// as a former UPN or a leaving date disappear from the exports. The value is escaped here, so
// callers must pass it raw; the name is written as it is and has to be a valid tag name.
std::string element(const char *name, std::string_view value) {
    return value.empty() ? "" : "<" + std::string(name) + ">" + xml(value) + "</" + name + ">";
}

// Replaces the file at this path. Binary mode matters because the callers' bytes are already
// final: CR LF line ends, byte order marks, UTF-16 text and deliberate binary rubbish must reach
// the disk unaltered. A folder that does not exist makes the open fail, which ends in the same
// DemoError as a failed write.
void write(const std::string &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw DemoError("cannot write " + path);
}

// Year groups 1 to 14 are written as numbers; everything else, so 0 and negative groups as well as
// 15 and above, becomes "R".
std::string ncYearText(int yearGroup) { return yearGroup >= 1 && yearGroup <= 14 ? std::to_string(yearGroup) : "R"; }

// CTF pupils: version 19 with <Gender> in a namespace, 12.1 with <Sex>, or one with only tests.
std::string ctfFile(const DemoOptions &o, const std::vector<FilePupil> &pupils, const std::string &version,
                    bool testsOnly, std::size_t changedSurnames = 0) {
    // The version decides two things that an import has to cope with: whether the elements lie in
    // a default namespace, and whether the pupil's sex is called Gender or Sex. Any version text
    // other than "12.1" counts as modern.
    const bool modern = version != "12.1";
    // A school number is the LA number in its first three characters and the establishment number
    // in the rest: "9991234" gives "999" and "1234". A number shorter than three characters makes
    // substr throw.
    const std::string la = o.school.substr(0, 3), estab = o.school.substr(3);
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s << (modern ? "<CTfile xmlns=\"urn:tarlo-demo:ctf\">" : "<CTfile>") << "\n<Header>"
      << element("DocumentName", "Common Transfer File") << element("CTFversion", version)
      << element("DateTime", std::to_string(o.year) + "-03-01T10:00:00") << element("DocumentQualifier", "full")
      << element("DataQualifier", "Partial") << element("SupplierID", "Tarlo demo MIS")
      << "<SourceSchool>" << element("LEA", la) << element("Estab", estab)
      << element("SchoolName", "Brookfield Special School")
      << element("AcademicYear", std::to_string(o.year - 1) + "/" + std::to_string(o.year % 100))
      << "</SourceSchool><DestSchool>" << element("LEA", la) << element("Estab", estab) << "</DestSchool></Header>\n";
    s << "<CTFpupilData>\n";
    for (const auto &fp : pupils) {
        const Pupil &p = *fp.pupil;
        const YearRecord &y = *fp.year;
        std::string surname = p.surname;
        // The count is a by-value parameter that runs down to 0, so exactly the first pupils of
        // the list are renamed and the caller's number stays as it was. With 2, the first two
        // surnames get the suffix and the third is written unchanged.
        if (changedSurnames > 0) {
            surname += "-Brown";
            --changedSurnames;
        }
        s << "<Pupil>" << element("UPN", p.upn) << element("Surname", surname) << element("Forename", p.forename)
          << element("DOB", iso(p.dob)) << element(modern ? "Gender" : "Sex", p.sex) << "\n<BasicDetails>"
          << element("FormerUPN", p.formerUpn) << element("NCyearActual", ncYearText(y.yearGroup))
          << element("Ethnicity", p.ethnicity) << "<Languages><Type>" << element("LanguageType", "F")
          << element("Language", p.firstLang) << "</Type></Languages>"
          << element("InCare", y.inCare ? "true" : "false") << "</BasicDetails>\n";
        // Pupils with no status or with "N" get no SEN history at all. The others get a current
        // period without an end date and an older closed one, which an import must not take for
        // the present status. For 2011 the current one starts on 2009-09-01 and the closed one
        // runs from 2007-09-01 to 2009-08-31.
        if (!y.senStatus.empty() && y.senStatus != "N") {
            s << "<SENhistory><SEN>" << element("StartDate", std::to_string(o.year - 2) + "-09-01")
              << element("SENprovision", y.senStatus) << "<SENneeds>";
            // The rank is the position of the need in the record, not a running count, so gaps
            // survive: needs in the first and third places are written with ranks 1 and 3.
            for (std::size_t i = 0; i < y.censusNeeds.size(); ++i)
                if (!y.censusNeeds[i].empty())
                    s << "<SENneed>" << element("SENtypeRank", std::to_string(i + 1))
                      << element("SENtype", y.censusNeeds[i]) << "</SENneed>";
            s << "</SENneeds></SEN><SEN>" << element("StartDate", std::to_string(o.year - 4) + "-09-01")
              << element("EndDate", std::to_string(o.year - 2) + "-08-31") << element("SENprovision", "A")
              << "</SEN></SENhistory>\n";
        }
        // Two schools are given so that an import has to choose. The first is the installation's
        // own, marked by LastSchool, with a leaving date only when the pupil has one; the second
        // is a primary school that ends on the day the pupil was admitted here.
        s << "<SchoolHistory><School>" << element("LEA", la) << element("Estab", estab)
          << element("SchoolName", "Brookfield Special School") << element("EntryDate", iso(p.doa))
          << element("LeavingDate", iso(p.dol)) << element("LastSchool", "true") << "</School>"
          << "<School>" << element("LEA", la) << element("Estab", "2001")
          << element("SchoolName", "Elm Road Primary School") << element("EntryDate", iso(p.dob).substr(0, 4) + "-09-01")
          << element("LeavingDate", iso(p.doa)) << "</School></SchoolHistory>\n";
        // As with the SEN history, one open period and one closed period are written. For 2011 the
        // open one starts on 2010-09-01 and the closed one runs from 2008-09-01 to 2009-07-20.
        // Pupils without free meals get no history element.
        if (y.fsm)
            s << "<FSMhistory><FSMinstance>" << element("FSMstartDate", std::to_string(o.year - 1) + "-09-01")
              << "</FSMinstance><FSMinstance>" << element("FSMstartDate", std::to_string(o.year - 3) + "-09-01")
              << element("FSMendDate", std::to_string(o.year - 2) + "-07-20") << "</FSMinstance></FSMhistory>\n";
        s << "<StageAssessments><KeyStage>" << element("Stage", "KS2");
        // Subject and component of the four results each pupil gets, all dated 1 July of the year
        // before the effective one and all with the result 3. With testsOnly their method changes
        // from "TA" to "TT", which leaves the file without a single teacher assessment.
        const char *subjects[][2] = {{"ENG", "RE"}, {"ENG", "WR"}, {"MAT", "MA"}, {"SCI", "SC"}};
        for (const auto &subject : subjects) {
            s << "<StageAssessment>" << element("Locale", "ENG") << element("Year", std::to_string(o.year - 1))
              << element("Subject", subject[0]) << element("Method", testsOnly ? "TT" : "TA")
              << element("Component", subject[1]) << element("ResultStatus", "F")
              << element("ResultQualifier", "NC") << element("Result", "3") << element("ResultDate", std::to_string(o.year - 1) + "-07-01")
              << "</StageAssessment>";
        }
        // A test result for the same subject and component as the maths teacher assessment above,
        // but with 4 instead of 3. If the two methods were mixed up on import, the differing value
        // would show it. It also lacks a status and a date.
        if (!testsOnly)
            s << "<StageAssessment>" << element("Locale", "ENG") << element("Year", std::to_string(o.year - 1))
              << element("Subject", "MAT") << element("Method", "TT") << element("Component", "MA")
              << element("ResultQualifier", "NC") << element("Result", "4") << "</StageAssessment>";
        s << "</KeyStage></StageAssessments></Pupil>\n";
    }
    s << "</CTFpupilData>\n</CTfile>\n";
    return s.str();
}

// A CTF of teacher assessments, as a school's MIS exports its pupils' key stage results: each
// pupil's key stage (KS1, KS2 or KS3 by turns) with teacher assessments ("TA") of the effective
// year and the two before, using the DfE's subject, component and result codes: levels with fine
// grades under "NF", whole levels under "NL", P scales under "NP" (every third pupil); test results
// ("TT") and a qualifier the import does not take ("NV") beside them. Pupil details are kept as
// the pupil CTF has them.
std::string ctfResultsFile(const DemoOptions &o, const std::vector<FilePupil> &pupils) {
    const std::string la = o.school.substr(0, 3), estab = o.school.substr(3);
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CTfile>\n<Header>"
      << element("DocumentName", "Common Transfer File") << element("CTFversion", "12.1")
      << element("DateTime", std::to_string(o.year) + "-07-15T10:00:00") << element("DocumentQualifier", "full")
      << element("DataQualifier", "Partial") << element("SupplierID", "Tarlo demo MIS") << "<SourceSchool>"
      << element("LEA", la) << element("Estab", estab) << element("SchoolName", "Brookfield Special School")
      << element("AcademicYear", std::to_string(o.year - 1) + "/" + std::to_string(o.year % 100))
      << "</SourceSchool><DestSchool>" << element("LEA", la) << element("Estab", estab)
      << "</DestSchool></Header>\n<CTFpupilData>\n";
    // The three lists have 11, 5 and 5 entries, and the index below is always taken modulo the
    // length of its own list, so entries can be added without touching the loops.
    static const char *fine[] = {"1C", "1B", "1A", "2C", "2B", "2A", "3C", "3B", "3A", "4C", "4B"};
    static const char *whole[] = {"1", "2", "3", "4", "5"};
    static const char *pScales[] = {"P4", "P5", "P6", "P7", "P8"};
    // Builds one result element. Everything that does not vary between the rows is fixed here: the
    // locale, the status "F" and a date of 30 June in the year of the result.
    const auto result = [](const std::string &year, const char *subject, const char *component, const char *method,
                           const char *qualifier, const std::string &value) {
        return "<StageAssessment>" + element("Locale", "ENG") + element("Year", year) + element("Subject", subject) +
               element("Method", method) + element("Component", component) + element("ResultStatus", "F") +
               element("ResultQualifier", qualifier) + element("Result", value) +
               element("ResultDate", year + "-06-30") + "</StageAssessment>";
    };
    int n = 0;
    for (const auto &fp : pupils) {
        const Pupil &p = *fp.pupil;
        s << "<Pupil>" << element("UPN", p.upn) << element("Surname", p.surname) << element("Forename", p.forename)
          << element("DOB", iso(p.dob)) << element("Sex", p.sex) << "\n<StageAssessments><KeyStage>"
          << element("Stage", n % 3 == 0 ? "KS1" : n % 3 == 1 ? "KS2" : "KS3");
        // Runs from the oldest year to the effective one. Because 2 - back grows by one each time,
        // every value that depends on it moves one place along its list per year.
        for (int back = 2; back >= 0; --back) {
            const std::string year = std::to_string(o.year - back);
            // Picks a fine grade from the pupil's number, the subject's offset k and the year.
            // Pupil 0 with offset 0 gets 1C, 1B and 1A over the three years. The list wraps round,
            // so pupil 10 goes from 4B in the first year to 1C in the second.
            const auto f = [&](int k) { return std::string(fine[static_cast<std::size_t>(n + k + 2 - back) % std::size(fine)]); };
            // The same rule over the whole levels: pupil 0 with offset 0 gets 1, 2 and 3, and
            // pupil 4 starts at 5 and wraps to 1.
            const auto w = [&](int k) { return std::string(whole[static_cast<std::size_t>(n + k + 2 - back) % std::size(whole)]); };
            // The offsets differ between most subjects so that the values of one pupil are not all
            // alike and a swapped column can be noticed. The last two rows, the test result and
            // the "NV" one, carry fixed values instead of running ones.
            s << result(year, "ENG", "AT1", "TA", "NF", f(0)) << result(year, "ENG", "AT2", "TA", "NF", f(1))
              << result(year, "ENG", "AT3", "TA", "NL", w(0)) << result(year, "MAT", "AT2", "TA", "NF", f(2))
              << result(year, "MAT", "AT3", "TA", "NL", w(1)) << result(year, "MAT", "AT4", "TA", "NF", f(3))
              << result(year, "SCI", "SUB", "TA", "NL", w(2)) << result(year, "FRE", "LIS", "TA", "NF", f(4))
              << result(year, "GER", "SPE", "TA", "NF", f(6)) << result(year, "ART", "SUB", "TA", "NL", w(1))
              << result(year, "ENG", "SUB", "TT", "NL", "5") << result(year, "MAT", "SUB", "TA", "NV", "4");
            // The same third of the pupils that has KS1 above gets a P scale as well. Pupil 0 goes
            // P4, P5, P6; pupil 3 starts at P7, goes to P8 and wraps to P4.
            if (n % 3 == 0) s << result(year, "SCI", "AT2", "TA", "NP", pScales[static_cast<std::size_t>(n + 2 - back) % std::size(pScales)]);
            s << "\n";
        }
        s << "</KeyStage></StageAssessments></Pupil>\n";
        ++n;
    }
    s << "</CTFpupilData>\n</CTfile>\n";
    return s.str();
}

// A B Squared export: the school with its completion percentage ("75%"), each student with
// assessments in March of the year before, October of that year and March of the effective year
// (the last two in the same academic year), the first student with a date that has no results.
// Each date gives strand values in the book "P Levels and NC"; a "Primary" book's reading and a
// "CORE NATIONAL CURRICULUM" number follow, which the import must ignore.
std::string bSquaredFile(const DemoOptions &o, const std::vector<FilePupil> &pupils,
                         const std::string &completion = "75%") {
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BSquaredExport>\n<School Name=\"Brookfield Special School\" "
      << "LeaNumber=\"" << o.school.substr(0, 3) << "\" DfesNumber=\"" << o.school.substr(3)
      << "\" CompletionPercentage=\"" << completion << "\">\n";
    // Each row is the full result name and the subject it belongs to. The names are matched as
    // text further down, where Data Handling is singled out, so a changed spelling here must be
    // changed there too.
    const char *strands[][2] = {{"English, Reading", "English"},
                                {"English, Writing", "English"},
                                {"English, Speaking and Listening", "English"},
                                {"Mathematics, Number", "Mathematics"},
                                {"Mathematics, Using and Applying", "Mathematics"},
                                {"Mathematics, Data Handling", "Mathematics"},
                                {"Science, Science", "Science"},
                                {"Science, Physical Processes", "Science"},
                                {"Religious Education, Learning about religions", "Religious Education"},
                                {"Religious Education, Learning from religion", "Religious Education"}};
    int n = 0;
    for (const auto &fp : pupils) {
        const Pupil &p = *fp.pupil;
        s << "<Student>" << element("LastName", p.surname) << element("FirstName", p.forename)
          << element("Gender", p.sex) << element("DOB", dashed(p.dob)) << element("UPN", p.upn) << "\n";
        // The day runs from 5 to 24 by pupil number, which is valid in every month, and repeats
        // after 20 pupils. For 2011 the first pupil is assessed on 5 March 2010, 5 October 2010
        // and 5 March 2011.
        const dbf::Date dates[] = {dbf::Date::fromYmd(o.year - 1, 3, 5 + (n % 20)),
                                   dbf::Date::fromYmd(o.year - 1, 10, 5 + (n % 20)),
                                   dbf::Date::fromYmd(o.year, 3, 5 + (n % 20))};
        for (std::size_t d = 0; d < std::size(dates); ++d) {
            s << "<Status Date=\"" << dashed(dates[d]) << "\">";
            for (std::size_t k = 0; k < std::size(strands); ++k) {
                // Values 2.0 to 16.9; Data Handling on B Squared's finer scale (14.x and 17.x).
                const int whole = std::string_view(strands[k][0]) == "Mathematics, Data Handling"
                                      ? (n % 2 ? 17 : 14)
                                      : 2 + (n + static_cast<int>(k) + static_cast<int>(d)) % 15;
                // The step of 7 per strand shares no factor with 10, so the ten strands of one
                // date all get different tenths. For pupil 1, strand 2 and the first date, the
                // whole part is 2 + 3 % 15 = 5 and the tenth is (3 + 14 + 0) % 10 = 7, written as
                // "5.7".
                const int tenth = (n * 3 + static_cast<int>(k) * 7 + static_cast<int>(d)) % 10;
                s << "<Result Name=\"" << xml(strands[k][0]) << "\" Subject=\"" << strands[k][1] << "\" Value=\""
                  << whole << "." << tenth << "\" Book=\"P Levels and NC\"/>";
            }
            // Both rows reuse strand names from the table but carry 1.0, which is lower than any
            // value the loop can give. A row taken over by mistake therefore stands out in the
            // imported data.
            s << "<Result Name=\"English, Reading\" Subject=\"English\" Value=\"1.0\" Book=\"Primary Steps\"/>"
              << "<Result Name=\"Mathematics, Number\" Subject=\"Mathematics\" Value=\"1.0\" "
              << "Book=\"Core National Curriculum\"/>";
            s << "</Status>\n";
        }
        // 1 June comes after the pupil's three assessment dates, so the date without results is
        // also the latest one in the file.
        if (n == 0) s << "<Status Date=\"" << dashed(dbf::Date::fromYmd(o.year, 6, 1)) << "\"></Status>\n";
        s << "</Student>\n";
        ++n;
    }
    s << "</School>\n</BSquaredExport>\n";
    return s.str();
}

// Declared ahead because pivats4File needs it before its definition, which stands with the CSV
// writers below.
std::string csvField(const std::string &s);

// A date as PIVATS 4 exports write it: 05-Mar-11.
std::string pivatsDate(dbf::Date d) {
    // The month names are fixed here so that the text does not depend on the locale of the
    // machine. The month serves as an index after subtracting 1, so the date must be a real one.
    // Only two digits of the year are kept: 2005 gives "05".
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int y = 0, m = 0, day = 0;
    d.toYmd(y, m, day);
    return two(day) + "-" + months[m - 1] + "-" + two(y % 100);
}

// A PIVATS 4 export of 49 columns (the layout of InterimPivatsNew.dbf): a header line, then for
// each pupil an assessment in March of the effective year and one a year before. Scores are PIVATS
// points ("1.50" ... "21.00"); the personal-development columns hold P-scale points; ICT is given
// by its three strands (the import averages them).
std::string pivats4File(const DemoOptions &o, const std::vector<FilePupil> &pupils, int columns = 49) {
    // These 28 columns follow the 12 pupil columns and come before the 9 extra ones, which makes
    // the 49 of a full file. The order is used for both the header and the cells, and three groups
    // of names are picked out by their text in the loop below.
    static const char *subjects[] = {"READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE",
                                     "DATA", "SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN",
                                     "DESIGN", "GEOGRAPHY", "HISTORY", "ICT1", "ICT2", "ICT3", "MFL", "MUSIC", "PE",
                                     "PSHE", "RE", "INTERACT", "INDEPEND", "ATTENTION"};
    // Personal-development columns use only the first seven of these, up to 8.00; the other scored
    // columns use all ten.
    static const char *points[] = {"1.50", "2.50", "3.00", "4.00", "5.00", "6.00", "8.00", "10.00", "11.00", "12.00"};
    std::ostringstream s;
    std::vector<std::string> header = {"UPN", "Surname", "Forename", "Gender", "Date of birth", "Admission number",
                                       "Class", "NC year", "Ethnicity", "SEN status", "First language",
                                       "Date assessed"};
    for (const char *subject : subjects) header.push_back(subject);
    for (int i = 1; i <= 9; ++i) header.push_back("Extra " + std::to_string(i));
    // Cuts the header to the width asked for. With 31 columns it keeps the 12 pupil columns and 19
    // subjects, ending at ICT2. A width above 49 would add empty headings.
    header.resize(static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < header.size(); ++i) s << (i ? "," : "") << header[i];
    s << "\r\n";
    int n = 0;
    for (const auto &fp : pupils) {
        const Pupil &p = *fp.pupil;
        // The older assessment is written first, so each pupil takes two neighbouring lines that
        // differ in the date and the scores.
        for (int back = 1; back >= 0; --back) {
            std::vector<std::string> cells = {p.upn, p.surname, p.forename, p.sex, pivatsDate(p.dob), p.adno,
                                              fp.year->cls, ncYearText(fp.year->yearGroup), p.ethnicity,
                                              fp.year->senStatus, p.firstLang,
                                              pivatsDate(dbf::Date::fromYmd(o.year - back, 3, 5 + (n % 20)))};
            for (std::size_t k = 0; k < std::size(subjects); ++k) {
                const std::string subject = subjects[k];
                const bool personal = subject == "INTERACT" || subject == "INDEPEND" || subject == "ATTENTION";
                const std::size_t span = personal ? 7 : std::size(points);
                // The index is pupil number plus column plus years back, modulo the span. READING
                // for the first pupil is 2.50 in the older line and 1.50 in the newer one;
                // INTERACT, column 25, is at 25 % 7 = 4 in the newer line, which is 5.00.
                std::string value = points[(static_cast<std::size_t>(n) + k + static_cast<std::size_t>(back)) % span];
                // These two lines replace the computed score, so that the file holds a column with
                // a zero score and two columns with no score. An import has to tell the two apart.
                if (subject == "ICT2") value = "0";
                if (subject == "ART" || subject == "MFL") value = "";
                cells.push_back(value);
            }
            for (int i = 0; i < 9; ++i) cells.push_back("");
            // Each line is cut to the same width as the header, so a narrow file is narrow
            // throughout and not only in its first line.
            cells.resize(static_cast<std::size_t>(columns));
            for (std::size_t i = 0; i < cells.size(); ++i) s << (i ? "," : "") << csvField(cells[i]);
            s << "\r\n";
        }
        ++n;
    }
    return s.str();
}

// A BAREonline export: each pupil with annual summaries of the effective year and the two before
// (latest first, as BAREonline writes them), achievements on the score scale; English, Maths and
// Science strands, MFL writing, PSE, and a lower-case "writing" the import must ignore. The
// first pupil also has a summary without results and one whose year is bare ("2011").
std::string bareOnlineFile(const DemoOptions &o, const std::vector<FilePupil> &pupils) {
    const std::string la = o.school.substr(0, 3), estab = o.school.substr(3);
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BAREonline><Header><SourceSchool>" << element("LEA", la)
      << element("Estab", estab) << "</SourceSchool><DestSchool>" << element("LEA", la) << element("Estab", estab)
      << "</DestSchool></Header>\n<Pupils>\n";
    // Subject root, subject and curriculum of each result. The last row differs from the second
    // only in the small first letter of its subject, so names have to be compared with their case.
    const char *subjects[][3] = {{"English", "Reading", "NC"},   {"English", "Writing", "NC"},
                                 {"English", "Speaking and Listening", "NC"},
                                 {"Maths", "Numbers", "NC"},     {"Maths", "Handling Data", "NC"},
                                 {"Science", "Science", "NC"},   {"Science", "Enquiry", "NC"},
                                 {"MFL", "Writing", "NC"},       {"PSHE", "PSE", "NC"},
                                 {"English", "writing", "NC"}};
    int n = 0;
    for (const auto &fp : pupils) {
        const Pupil &p = *fp.pupil;
        s << "<Pupil>" << element("UPN", p.upn) << element("Surname", p.surname) << element("Forename", p.forename)
          << element("Gender", p.sex) << element("DOB", iso(p.dob)) << "\n";
        // Counts upwards from the effective year, the reverse of the other builders. For 2011 the
        // attributes are "2010-2011", "2009-2010" and "2008-2009".
        for (int back = 0; back <= 2; ++back) {
            s << "<AnnualSummary year=\"" << (o.year - back - 1) << "-" << (o.year - back) << "\">";
            // The whole part runs from 3 to 18 and the decimal is 0 or 5. The first pupil's second
            // subject two years back gets 3 + (0 + 1 + 2) % 16 = 6 and 1 % 2 * 5 = 5, so "6.5".
            // The decimal does not depend on the year, only on the pupil and subject.
            for (std::size_t k = 0; k < std::size(subjects); ++k)
                s << "<Result>" << element("subjectRoot", subjects[k][0]) << element("subject", subjects[k][1])
                  << element("curriculum", subjects[k][2])
                  << element("Achievement", std::to_string(3 + (n + static_cast<int>(k) + back) % 16) + "." +
                                                std::to_string((n + static_cast<int>(k)) % 2 * 5))
                  << "</Result>";
            s << "</AnnualSummary>\n";
        }
        // The bare-year summary repeats the subject of the effective year's first result with 20,
        // which lies above the 18.5 that the loop can reach, so it can be recognised after an
        // import. It has no curriculum element.
        if (n == 0)
            s << "<AnnualSummary year=\"" << (o.year - 4) << "-" << (o.year - 3) << "\"></AnnualSummary>\n"
              << "<AnnualSummary year=\"" << o.year << "\"><Result>" << element("subjectRoot", "English")
              << element("subject", "Reading") << element("Achievement", "20") << "</Result></AnnualSummary>\n";
        s << "</Pupil>\n";
        ++n;
    }
    s << "</Pupils>\n</BAREonline>\n";
    return s.str();
}

// The SIMS .net pupil export as its TARLO report writes it: one <Record> per pupil and need; the
// first `changedSurnames` pupils get "-Green" added to their surnames.
std::string simsExport(const std::vector<FilePupil> &pupils, std::size_t changedSurnames) {
    // A blank date stays empty instead of becoming a lone time, so that element() leaves the tag
    // out.
    const auto stamp = [](dbf::Date d) { return d.isBlank() ? std::string() : iso(d) + "T00:00:00"; };
    // The report gives the status in words. Every code not listed, including an empty one and "N",
    // comes out as no special need.
    const auto senText = [](const std::string &code) -> std::string {
        if (code == "S") return "Statement";
        if (code == "P") return "School Action Plus";
        if (code == "A") return "School Action";
        if (code == "K") return "SEN Support";
        if (code == "E") return "Education, Health and Care Plan";
        return "No Special Educational Need";
    };
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SuperStarReport>\n";
    for (const auto &fp : pupils) {
        const Pupil &p = *fp.pupil;
        const YearRecord &y = *fp.year;
        std::string surname = p.surname;
        if (changedSurnames > 0) {
            surname += "-Green";
            --changedSurnames;
        }
        // Collects the needs that are filled in, each with its position as the rank, because each
        // of them becomes a record of its own.
        std::vector<std::pair<std::string, std::string>> needs;
        for (std::size_t i = 0; i < y.censusNeeds.size(); ++i)
            if (!y.censusNeeds[i].empty()) needs.push_back({std::to_string(i + 1), y.censusNeeds[i]});
        // A pupil without needs gets one empty pair, since the loop below would otherwise write no
        // record and the pupil would be missing from the file. The empty rank and need then give
        // no tags.
        if (needs.empty()) needs.push_back({"", ""});
        // Every record repeats all the pupil's details and only the last two elements differ. A
        // pupil with two needs therefore appears twice under the same UPN, and a reader has to
        // join the records.
        for (const auto &[rank, need] : needs)
            s << "<Record>" << element("Surname", surname) << element("ChosenName", p.forename)
              << element("DateOfBirth", stamp(p.dob)) << element("Gender", p.sex)
              << element("AdmissionNumber", p.adno) << element("AdmissionDate", stamp(p.doa))
              << element("LeavingDate", stamp(p.dol)) << element("UPN", p.upn) << element("formerUPN", p.formerUpn)
              << element("RegGroup", y.cls) << element("NcYearActual", ncYearText(y.yearGroup))
              << element("free_meal", y.fsm ? "T" : "F") << element("LEA_Care", y.inCare ? "T" : "F")
              << element("EthnicityCode", p.ethnicity) << element("TongueCode", p.firstLang)
              << element("SENStatus", senText(y.senStatus)) << element("ranking", rank)
              << element("need_type_code", need) << "</Record>\n";
    }
    s << "</SuperStarReport>\n";
    return s.str();
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside it: a"b becomes "a""b". Other text, including leading spaces or an equals sign, passes
// through unquoted and unchanged.
std::string csvField(const std::string &s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The school CSV pupil file: the staging table's columns as its header. `changedSurnames` pupils
// from the first get "-Smith" added to their surnames (a refresh that changes them).
std::string pupilCsv(const std::vector<FilePupil> &pupils, const std::string &surnameOverride = {},
                     std::size_t changedSurnames = 0) {
    // The column names and the cells built in the loop are two separate lists of 19 entries that
    // must keep the same order; nothing checks one against the other.
    std::string out =
        "UPN,FORMERUPN,SURNAME,FORENAME,ADNO,GENDER,DOB,DOA,DOL,NCYEAR,FSM,INCARE,ETHNICITY,FIRSTLANG,SENSTATUS,"
        "CLASS,PLASCNEED1,PLASCNEED2,PLASCNEED3\r\n";
    bool first = true;
    for (const auto &fp : pupils) {
        const Pupil &p = *fp.pupil;
        const YearRecord &y = *fp.year;
        // The override replaces the surname of the first pupil only, and an empty one means no
        // override. It is applied before the suffix, so both together would give the override with
        // "-Smith" at its end.
        std::string surname = first && !surnameOverride.empty() ? surnameOverride : p.surname;
        if (changedSurnames > 0) {
            surname += "-Smith";
            --changedSurnames;
        }
        first = false;
        // The first three census needs are read by index, so a year record must hold at least
        // three entries, with empty strings for needs the pupil does not have.
        const std::vector<std::string> cells = {p.upn, p.formerUpn, surname, p.forename, p.adno, p.sex, iso(p.dob),
                                                iso(p.doa), iso(p.dol), ncYearText(y.yearGroup), y.fsm ? "1" : "0",
                                                y.inCare ? "1" : "0", p.ethnicity, p.firstLang, y.senStatus, y.cls,
                                                y.censusNeeds[0], y.censusNeeds[1], y.censusNeeds[2]};
        for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + csvField(cells[i]);
        out += "\r\n";
    }
    return out;
}

// The LA's CSV pupil file: the school number first, then a virtual school's columns. Every pupil
// of the LA's year table, leavers too; the first `changedSurnames` get "-Jones" added to their
// surnames, and `newPupils` pupils the tree does not hold are added at the first school.
std::string laPupilCsv(const std::vector<FilePupil> &pupils, std::size_t changedSurnames, int newPupils, int year) {
    // The provisions that go into the file by name. A pupil with a different one keeps an empty
    // cell in the last column instead of an unknown text.
    static const std::array<std::string_view, 5> kProvisions = {"Special school", "Pupil referral unit",
                                                                 "Mainstream school", "Resourced provision",
                                                                 "Special unit"};
    // There are 24 columns: the school number, the 19 of the school file, then learning
    // difficulty, two other needs and the provision. The cells of existing pupils and those of the
    // new pupils below must both follow this order.
    std::string out =
        "SCHOOL_NUM,UPN,FORMERUPN,SURNAME,FORENAME,ADNO,GENDER,DOB,DOA,DOL,NCYEAR,FSM,INCARE,ETHNICITY,FIRSTLANG,"
        "SENSTATUS,CLASS,PLASCNEED1,PLASCNEED2,PLASCNEED3,LEARNDIFF,OTHERNEED1,OTHERNEED2,PROVISION\r\n";
    const auto line = [&out](const std::vector<std::string> &cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + csvField(cells[i]);
        out += "\r\n";
    };
    for (const auto &fp : pupils) {
        const Pupil &p = *fp.pupil;
        const YearRecord &y = *fp.year;
        std::string surname = p.surname;
        if (changedSurnames > 0) {
            surname += "-Jones";
            --changedSurnames;
        }
        const bool knownProvision =
            std::find(kProvisions.begin(), kProvisions.end(), y.provision) != kProvisions.end();
        line({p.school, p.upn, p.formerUpn, surname, p.forename, p.adno, p.sex, iso(p.dob), iso(p.doa), iso(p.dol),
              ncYearText(y.yearGroup), y.fsm ? "1" : "0", y.inCare ? "1" : "0", p.ethnicity, p.firstLang,
              y.senStatus, y.cls, y.censusNeeds[0], y.censusNeeds[1], y.censusNeeds[2], y.learnDiff,
              y.otherNeeds[0], y.otherNeeds[1], knownProvision ? y.provision : ""});
    }
    // New pupils join the school of the first pupil in the list; the fixed number serves only when
    // the list is empty.
    const std::string school = pupils.empty() ? std::string("9991234") : pupils.front().pupil->school;
    const char *names[][2] = {{"Newcombe", "Ada"}, {"Newland", "Ben"}, {"Newman", "Cleo"}};
    // At most three pupils are added, whatever the caller asks for, because there are three names.
    // The UPN is made from 12 characters, for school 9991234 and the first of them "999123400981".
    // For 2011 that pupil is born on 2002-03-01 and admitted on 2010-09-01; the sexes run F, M, F.
    for (int n = 0; n < newPupils && n < 3; ++n)
        line({school, upnWithCheckLetter(school.substr(0, 7) + "00" + "98" + std::to_string(n + 1)), "", names[n][0],
              names[n][1], "", n % 2 ? "M" : "F", std::to_string(year - 9) + "-03-0" + std::to_string(n + 1),
              std::to_string(year - 1) + "-09-01", "", "4", "0", "0", "WBRI", "ENG", "K", "4N", "MLD", "", "", "",
              "None", "None", ""});
    return out;
}

// Converts UTF-8 to UTF-16 with the low byte first and a byte order mark in front. The input must
// be well-formed UTF-8: the length of a character is taken from its first byte alone and the
// following bytes are read without a check.
std::string utf16le(const std::string &utf8) {
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        int n;
        if (c < 0x80) cp = c, n = 1;
        else if (c < 0xE0) cp = c & 0x1F, n = 2;
        else if (c < 0xF0) cp = c & 0x0F, n = 3;
        else cp = c & 0x07, n = 4;
        // Each following byte adds six bits. The bytes C3 A9 give 3 from the first, then 3 * 64 +
        // 41 = 233, which is written as E9 00.
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(n);
        const auto unit = [&out](char16_t u) {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        };
        // Characters above U+FFFF do not fit one unit and are split into a surrogate pair of ten
        // bits each. U+1F600 leaves F600 after the subtraction, which gives D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(static_cast<char16_t>(0xD800 + (cp >> 10)));
            unit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            unit(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Writes a workbook with the data on the first of three sheets, an empty second sheet and a third
// with stray cells, so that an import has to pick a sheet. Cells come as text, dates, numbers,
// truth values and a formula. The library puts the file together in workbook_close, so most write
// errors appear only there.
void writeXlsx(const std::string &path, const std::vector<FilePupil> &pupils) {
    lxw_workbook *book = workbook_new(path.c_str());
    if (!book) throw DemoError("cannot write " + path);
    lxw_worksheet *results = workbook_add_worksheet(book, "Results");
    workbook_add_worksheet(book, "Empty");
    lxw_worksheet *notes = workbook_add_worksheet(book, "Notes");
    // A date cell in a workbook is a plain number; this format is what marks it as a date for a
    // reader.
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    const char *titles[] = {"UPN", "Surname", "Forename", "DOB", "Reading", "Writing", "Verified"};
    for (lxw_col_t c = 0; c < 7; ++c) worksheet_write_string(results, 0, c, titles[c], nullptr);
    lxw_row_t r = 1;
    for (const auto &fp : pupils) {
        const Pupil &p = *fp.pupil;
        int y, m, d;
        p.dob.toYmd(y, m, d);
        lxw_datetime dt = {y, static_cast<uint8_t>(m), static_cast<uint8_t>(d), 0, 0, 0};
        worksheet_write_string(results, r, 0, p.upn.c_str(), nullptr);
        worksheet_write_string(results, r, 1, p.surname.c_str(), nullptr);
        worksheet_write_string(results, r, 2, p.forename.c_str(), nullptr);
        worksheet_write_datetime(results, r, 3, &dt, date);
        // With r starting at 1 the values go 5.5, 6.5, 4.5 and repeat; the next column holds whole
        // numbers from 3 to 7, and every odd row is verified. writeXls uses the same formulas, so
        // the two results files must be changed together.
        worksheet_write_number(results, r, 4, 4.5 + (r % 3), nullptr);
        worksheet_write_number(results, r, 5, static_cast<double>(3 + r % 5), nullptr);
        worksheet_write_boolean(results, r, 6, r % 2, nullptr);
        ++r;
    }
    worksheet_write_string(notes, 0, 0, "Exported from the demo school", nullptr);
    worksheet_write_string(notes, 1, 1, "  padded  ", nullptr);
    // The library does not calculate, so the result 3 is stored beside the formula for readers
    // that take the saved value.
    worksheet_write_formula_num(notes, 2, 0, "=1+2", nullptr, 3);
    if (workbook_close(book) != LXW_NO_ERROR) throw DemoError("cannot write " + path);
}

// Levels of the full scale that the marks workbook gives, one per pupil in turn.
constexpr std::array<const char *, 8> kMarkLevels = {"P8", "W", "1c", "1b", "2c", "2a", "3b", "3a"};

// A school's own spreadsheet of marks: a title line, the headings on row 2, then one row per
// pupil with an English and a Maths level (the matching field and value sets go into Data/IMP).
void writeMarksXlsx(const std::string &path, const std::vector<FilePupil> &pupils) {
    lxw_workbook *book = workbook_new(path.c_str());
    if (!book) throw DemoError("cannot write " + path);
    lxw_worksheet *marks = workbook_add_worksheet(book, "Marks");
    worksheet_write_string(marks, 0, 0, "Spring term teacher assessments", nullptr);
    const char *titles[] = {"UPN", "Surname", "Forename", "English", "Maths"};
    for (lxw_col_t c = 0; c < 5; ++c) worksheet_write_string(marks, 1, c, titles[c], nullptr);
    // Row indexes count from 0: the title is row 0, the headings row 1 and the pupils start at row
    // 2. An import that expects headings in the first row would find the title instead.
    lxw_row_t r = 2;
    for (std::size_t i = 0; i < pupils.size(); ++i) {
        const Pupil &p = *pupils[i].pupil;
        worksheet_write_string(marks, r, 0, p.upn.c_str(), nullptr);
        worksheet_write_string(marks, r, 1, p.surname.c_str(), nullptr);
        worksheet_write_string(marks, r, 2, p.forename.c_str(), nullptr);
        worksheet_write_string(marks, r, 3, kMarkLevels[i % kMarkLevels.size()], nullptr);
        // Maths runs three places ahead of English in the same list. The first pupil gets P8 and
        // 1b; the sixth gets 2a and wraps to P8.
        worksheet_write_string(marks, r, 4, kMarkLevels[(i + 3) % kMarkLevels.size()], nullptr);
        ++r;
    }
    workbook_add_worksheet(book, "Notes");
    if (workbook_close(book) != LXW_NO_ERROR) throw DemoError("cannot write " + path);
}

// Finds a table of the tree by file name without regard to case and returns the path in the tree's
// own spelling, which matters on a file system that tells case apart. Tables that exist once per
// year are passed over, as their names would not be unique.
std::string treeTablePath(const DemoOptions &o, std::string_view fileName) {
    for (const TreeTable &t : treeTables(o))
        if (t.year == 0 && core::equalsAsciiNoCase(fs::path(t.relativePath).filename().string(), fileName))
            return (fs::path(o.outDir) / t.relativePath).string();
    throw DemoError("The demo tree has no table " + std::string(fileName));
}

// The fields of a mapping set's header: the field sets' and the value sets' header tables are
// laid out alike.
template <class Table>
struct SetHeaderFields {
    core::Field<Table, dbf::FieldType::Float> id;
    core::Field<Table, dbf::FieldType::Character> name, description;
    core::Field<Table, dbf::FieldType::Date> created;
    core::Field<Table, dbf::FieldType::Character> type;
};

namespace FS = fields::FieldImportTransform;
namespace VS = fields::ValueImportTransform;
// These two constants bind the shared layout to the fields of each table, which lets one lambda in
// addMarksMappingSets fill both header tables.
constexpr SetHeaderFields<FS::Table> kFieldSetHeader{FS::TXFRMID, FS::NAME, FS::DESCRIPT, FS::CREATED, FS::TYPE};
constexpr SetHeaderFields<VS::Table> kValueSetHeader{VS::TXFRMID, VS::NAME, VS::DESCRIPT, VS::CREATED, VS::TYPE};

// The field set "Marks" and the value set "Marks levels" of the marks workbook, and the subject
// set "AM7 results" and value set "AM7 levels" of the AM7 results file, added to the tree's
// mapping-set tables as the wizards' Save would add them (ids 3 to 6 of NEXT_IMP).
void addMarksMappingSets(const DemoOptions &o) {
    dbf::CursorOptions options;
    options.password = o.password;
    const dbf::Date created = dbf::Date::fromYmd(o.year, 3, 1);
    // Appends one header row. The table to open follows from the field list passed in, so the same
    // code serves field sets and value sets. Both kinds draw their ids from one sequence, which is
    // why the calls below alternate between 3 and 6.
    auto header = [&]<class Table>(const SetHeaderFields<Table> &f, int id, const char *name, const char *description,
                                   const char *type) {
        dbf::Cursor t;
        t.open(treeTablePath(o, Table::fileName), options);
        t.append();
        core::CursorRecord row(t, Table{});
        row.set(f.id, id);
        row.set(f.name, name);
        row.set(f.description, description);
        row.set(f.created, created);
        row.set(f.type, type);
        t.post();
    };
    header(kFieldSetHeader, 3, "Marks", "The school's marks workbook", "XLS");
    header(kValueSetHeader, 4, "Marks levels", "Levels as the marks workbook writes them", "XLS");
    header(kFieldSetHeader, 5, "AM7 results", "The spring term's AM7 results file", "AM7");
    header(kValueSetHeader, 6, "AM7 levels", "TARLO levels in AM7", "AM7");
    {
        // The template's rows, the workbook's headings linked.
        const std::pair<const char *, const char *> linked[] = {
            {"UPN", "UPN"}, {"SURNAME", "Surname"}, {"FORENAME", "Forename"}, {"ENGLISH", "English"}, {"MATHS", "Maths"}};
        namespace TF = fields::ImportTransformFields;
        dbf::Cursor rows;
        rows.open(treeTablePath(o, "IMPORTTRANSFORMFIELDS.DBF"), options);
        rows.setOrder("");
        // The rows of set 1, the template, are copied into memory first, because the same cursor
        // appends the new rows afterwards and would otherwise be moved while it is still reading.
        // The names are trimmed, as a character field is padded with blanks and would not equal
        // "UPN".
        std::vector<std::pair<std::string, bool>> fields;
        for (bool on = rows.first(); on; on = rows.next())
            if (std::lround(rows.field("TXFRMID").asNumber()) == 1)
                fields.emplace_back(std::string(core::trimmedRight(rows.field("TARLO_VAL").asText())),
                                    rows.field("IS_SCORED").asLogical());
        for (const auto &[field, scored] : fields) {
            // Every field of the template gets a row in the new set; those without a heading in
            // the workbook are stored with an empty import value rather than left out.
            std::string heading;
            for (const auto &[f, h] : linked)
                if (field == f) heading = h;
            rows.append();
            core::CursorRecord row(rows, TF::Table{});
            row.set(TF::TXFRMID, 3);
            row.set(TF::TARLO_VAL, field);
            row.set(TF::IMPORT_VAL, heading);
            row.set(TF::IS_SCORED, scored);
            rows.post();
        }
        for (const auto &[field, scored] : fields) {
            rows.append();
            core::CursorRecord row(rows, TF::Table{});
            row.set(TF::TXFRMID, 5);
            row.set(TF::TARLO_VAL, field);
            // The AM7 file has a single aspect, so one field is linked. The text must stay the
            // same as the aspect's name in am7ResultsFile.
            row.set(TF::IMPORT_VAL, field == "READING" ? "TARLO Reading" : "");
            row.set(TF::IS_SCORED, scored);
            rows.post();
        }
    }
    {
        dbf::Cursor values;
        values.open(treeTablePath(o, "IMPORTTRANSFORMVALUES.DBF"), options);
        namespace TV = fields::ImportTransformValues;
        const auto add = [&values](int id, const std::string &imported, const char *level) {
            values.append();
            core::CursorRecord row(values, TV::Table{});
            row.set(TV::TXFRMID, id);
            row.set(TV::IMPORT_VAL, imported);
            row.set(TV::TARLO_VAL, level);
            values.post();
        };
        // Each level gets a row in both value sets. In the marks set the imported text is the
        // level itself; in the AM7 set it is prefixed with the grade set's id, name and period,
        // for example "^TarloFullLevels:TARLO levels:[01/09/2000] to []:P8". These parts repeat
        // what am7ResultsFile writes, with nothing in the last brackets for the empty end date.
        for (const char *level : kMarkLevels) {
            add(4, level, level);
            add(6, std::string("^TarloFullLevels:TARLO levels:[01/09/2000] to []:") + level, level);
        }
    }
    dbf::Cursor counter;
    counter.open(treeTablePath(o, "Counter.dbf"), options);
    // Sets the counter to 6, the highest id given out above, without looking at its old value. An
    // empty counter table is left alone.
    if (counter.first()) {
        counter.edit();
        core::CursorRecord(counter, fields::Counter::Table{}).set(fields::Counter::NEXT_IMP, 6);
        counter.post();
    }
}

// An Assessment Manager 7 results file in the layout of the AM7 results export: one Reading
// result of the spring term per pupil, one aspect and its grade set.
std::string am7ResultsFile(const DemoOptions &o, const std::vector<FilePupil> &pupils) {
    // The tags are written out here instead of through element(), which would drop a tag whose
    // value is empty. The level follows the pupil's position in the list in the same way as the
    // English column of the marks workbook.
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?><ResultFileV7><Header>Demo school spring term "
                    "results</Header><ResultNode>";
    for (std::size_t i = 0; i < pupils.size(); ++i)
        x += "<Result><AspectExternalId>^TarloReading</AspectExternalId><ResultsetExternalId/><Student>" +
             xml(pupils[i].pupil->upn) + "</Student><Surname>" + xml(pupils[i].pupil->surname) + "</Surname><Forename>" +
             xml(pupils[i].pupil->forename) + "</Forename><Date>01/03/" + std::to_string(o.year) + "</Date><ResultValue>" +
             kMarkLevels[i % kMarkLevels.size()] + "</ResultValue></Result>";
    x += "</ResultNode><AspectNode><Aspect><ExternalId>^TarloReading</ExternalId><Name>TARLO Reading</Name>"
         "<GradesetExternalId>^TarloFullLevels</GradesetExternalId></Aspect></AspectNode><GradesetNode><Gradeset>"
         "<ExternalId>^TarloFullLevels</ExternalId><Name>TARLO levels</Name><GradesetHistory><StartDate>01/09/2000"
         "</StartDate><EndDate/></GradesetHistory></Gradeset></GradesetNode></ResultFileV7>";
    return x;
}

// The .xls through python3-xlwt; false when Debian's interpreter or xlwt is missing.
bool writeXls(const std::string &path, const std::vector<FilePupil> &pupils, const std::string &scriptFolder) {
    // The pupils are passed to the script in a temporary file beside the target, one line per
    // pupil with nine tab-separated values; the date of birth goes as day, month and year.
    const std::string rows = path + ".rows";
    {
        // The inner block closes the stream before the script starts, so that all rows are on the
        // disk when it reads them.
        std::ofstream out(rows);
        lxw_row_t r = 1;
        for (const auto &fp : pupils) {
            int y, m, d;
            fp.pupil->dob.toYmd(y, m, d);
            out << fp.pupil->upn << '\t' << fp.pupil->surname << '\t' << fp.pupil->forename << '\t' << d << '\t' << m
                << '\t' << y << '\t' << 4.5 + (r % 3) << '\t' << (3 + r % 5) << '\t' << (r % 2) << '\n';
            ++r;
        }
    }
    // The script's messages are thrown away because a missing interpreter is an accepted case: the
    // caller then just leaves results.xls out. Success needs both a zero exit status and the file
    // itself, and the temporary file is removed either way.
    const std::string command = "/usr/bin/python3 '" + scriptFolder + "/make_xls.py' '" + path + "' '" + rows + "' 2>/dev/null";
    const int rc = std::system(command.c_str());
    fs::remove(rows);
    return rc == 0 && fs::exists(path);
}

// A package whose workbook relationship climbs out of it.
void writeParentPartXlsx(const std::string &path) {
    int error = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw DemoError("cannot write " + path);
    // The library reads the buffers only in zip_close and does not free them, since the last
    // argument is 0. The texts must therefore live until then, which string literals do.
    const auto add = [z](const char *name, const char *text) {
        zip_source_t *src = zip_source_buffer(z, text, std::strlen(text), 0);
        zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
    };
    add("[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    add("_rels/.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"../../x\"/></Relationships>");
    if (zip_close(z) != 0) throw DemoError("cannot write " + path);
}

}  // namespace

// Returns the names of the files written, relative to the folder and in the order of writing. The
// order matters in places: the undamaged exports are kept in variables because the truncated files
// further down are cut from them. Any failure throws DemoError part of the way through and leaves
// the files already written where they are.
std::vector<std::string> writeImportFiles(const DemoOptions &options, const std::string &folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw DemoError("cannot make the folder " + folder);
    const ReferenceData reference = ReferenceData::load(referenceFolder(options));
    // Has to stay alive to the end of the function, as every FilePupil below points into it.
    const Population population = buildPopulation(options, reference);
    std::vector<std::string> names;
    // Writes first and lists the name afterwards, so a file that could not be written never
    // appears in the result.
    const auto put = [&](const std::string &name, std::string_view bytes) {
        write(folder + "/" + name, bytes);
        names.push_back(name);
    };
    if (options.type == InstallType::La) {
        // An LA refreshes all its schools from one file: every pupil of its year table, leavers
        // too, three surnames changed and two new pupils.
        std::vector<FilePupil> wholeYear;
        // A pupil belongs to the year when the last of the year records is of the effective year.
        // The roll is not looked at, which is how leavers get in, and the pupils of all schools
        // are taken.
        for (const Pupil &p : population.pupils)
            if (!p.years.empty() && p.years.back().year == options.year) wholeYear.push_back({&p, &p.years.back()});
        put("pupils_la.csv", laPupilCsv(wholeYear, 3, 2, options.year));
        return names;
    }
    std::vector<FilePupil> pupils;
    for (const Pupil &p : population.pupils) {
        // Unlike the lists for the refresh files, this one leaves out leavers. The test for the
        // effective year comes first because the record it checks is the one the files are filled
        // from.
        if (!p.years.empty() && p.years.back().year == options.year && p.years.back().onRoll &&
            p.school == options.school)
            pupils.push_back({&p, &p.years.back()});
        if (static_cast<int>(pupils.size()) == kMaxPupils) break;
    }
    // Stops before any school file is written. A later step copies the first entry of this list,
    // so it must not be empty from here on.
    if (pupils.empty()) throw DemoError("the tree has no pupils on roll to write import files for");

    const std::string ctf19 = ctfFile(options, pupils, "19.0", false);
    put(options.school + "_CTF19_pupils.xml", ctf19);
    put(options.school + "_CTF12_pupils.xml", ctfFile(options, pupils, "12.1", false));
    put(options.school + "_CTF_tests_only.xml", ctfFile(options, pupils, "19.0", true));
    const std::string ctfResults = ctfResultsFile(options, pupils);
    put(options.school + "_CTF_results.xml", ctfResults);
    const std::string bSquared = bSquaredFile(options, pupils);
    put("bsquared_export.xml", bSquared);
    const std::string bareOnline = bareOnlineFile(options, pupils);
    put("bareonline_export.xml", bareOnline);
    put("pivats4_export.csv", pivats4File(options, pupils));
    const std::string csv = pupilCsv(pupils);
    put("pupils.csv", csv);
    // Every pupil of the year's table, leavers too, two with new surnames: a school's refresh.
    std::vector<FilePupil> wholeYear;
    // The same test as for the first list, but without the roll and without the cap of 40.
    for (const Pupil &p : population.pupils)
        if (!p.years.empty() && p.years.back().year == options.year && p.school == options.school)
            wholeYear.push_back({&p, &p.years.back()});
    put("pupils_refresh.csv", pupilCsv(wholeYear, {}, 2));
    put(options.school + "_CTF_refresh.xml", ctfFile(options, wholeYear, "19.0", false, 2));
    // The SIMS .net export lies in a folder of its own, as the import folder dialog expects.
    fs::create_directories(folder + "/sims", ec);
    put("sims/TARLO Pupil Data " + std::to_string(options.year) + ".xml", simsExport(wholeYear, 2));
    // This file and the next hold the same text as pupils.csv in other encodings, so all three
    // should import alike.
    put("pupils_bom.csv", "\xEF\xBB\xBF" + csv);
    put("pupils_utf16.csv", utf16le(csv));
    writeXlsx(folder + "/results.xlsx", pupils);
    names.push_back("results.xlsx");
    writeMarksXlsx(folder + "/marks.xlsx", pupils);
    names.push_back("marks.xlsx");
    put("am7_results.xml", am7ResultsFile(options, pupils));
    // The mapping sets go into an existing tree, not into the import folder; when only import
    // files are wanted and no tree is there, this step is left out.
    if (!options.outDir.empty() && fs::exists(fs::path(options.outDir) / "Data" / "IMP")) addMarksMappingSets(options);
    if (writeXls(folder + "/results.xls", pupils, TARLO_MKDEMO_SCRIPT_DIR)) names.push_back("results.xls");

    // Hostile files: each must be refused with a clear message, quickly and in little memory.
    put("hostile_formula.csv", pupilCsv(pupils, "=HYPERLINK(\"http://x\",\"a\")"));
    // The length is given explicitly because the text contains zero bytes, at the first of which a
    // plain string constructor would stop. The start is the signature of a ZIP file under a .csv
    // name.
    put("hostile_binary.csv", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + std::string(4096, '\x02'));
    // Dropping the first two bytes removes the byte order mark and leaves UTF-16 text with nothing
    // to announce it.
    put("hostile_utf16_no_bom.csv", utf16le(csv).substr(2));
    put("hostile_truncated.xml", ctf19.substr(0, ctf19.size() / 2));
    put("hostile_bsquared_truncated.xml", bSquared.substr(0, bSquared.size() / 2));
    put("hostile_bareonline_truncated.xml", bareOnline.substr(0, bareOnline.size() / 2));
    put("hostile_ctf_results_truncated.xml", ctfResults.substr(0, ctfResults.size() / 2));
    // Each entity from b to h repeats the one before it ten times, so the single reference in the
    // UPN would expand to ten million copies of a if a parser resolved it.
    put("hostile_entity_bomb.xml",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE CTfile [\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
        "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n]>\n"
        "<CTfile><CTFpupilData><Pupil><UPN>&h;</UPN></Pupil></CTFpupilData></CTfile>\n");
    // A PIVATS file whose first line has 31 columns, and one whose surname is a formula.
    put("hostile_pivats_31.csv", pivats4File(options, pupils, 31));
    {
        std::vector<FilePupil> one(pupils.begin(), pupils.begin() + 1);
        // pivats4File has no way to override a surname as pupilCsv has, so a copy of the pupil is
        // altered and the list entry is pointed at it. The population stays unchanged, and the
        // copy only has to live to the end of this block.
        Pupil formula = *one[0].pupil;
        formula.surname = "=HYPERLINK(\"http://x\",\"a\")";
        one[0].pupil = &formula;
        put("hostile_pivats_formula.csv", pivats4File(options, one));
    }
    writeParentPartXlsx(folder + "/hostile_parent_part.xlsx");
    names.push_back("hostile_parent_part.xlsx");
    put("hostile_corrupt.xlsx", std::string("PK\x03\x04", 4) + std::string(2000, '\x5A'));
    // The .xls exists only where the script could run. The text is cut to the number of bytes
    // really read, so a file shorter than 1500 bytes adds no zeros at the end.
    if (fs::exists(folder + "/results.xls")) {
        std::ifstream in(folder + "/results.xls", std::ios::binary);
        std::string head(1500, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        put("hostile_truncated.xls", head.substr(0, static_cast<std::size_t>(in.gcount())));
    }
    {
        // 100 MB that take no room on the disk: only the size check may look at it.
        const std::string sparse = folder + "/hostile_sparse.csv";
        // The file is created empty and then extended to 104857600 bytes, which read as zeros
        // without being stored. Going through put would need the whole content in memory, so the
        // name is added by hand.
        std::ofstream(sparse, std::ios::trunc).close();
        if (::truncate(sparse.c_str(), 100LL * 1024 * 1024) != 0) throw DemoError("cannot write " + sparse);
        names.push_back("hostile_sparse.csv");
    }
    return names;
}

}  // namespace tarlo::mkdemo
