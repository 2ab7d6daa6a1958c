/*
 * Turns a BAREonline XML export into staging rows and later replaces their achievements with NC
 * level codes. The read step fills an XmlAssessmentSource with texts and callbacks and hands it to
 * readXmlAssessmentRows; for an academic year of a pupil the detail callback works out the year's
 * end and the date, and the placing rules put achievements on columns and then spread the combined
 * subjects. The convert step works on the rows already staged, so it comes second. The free
 * functions hold the rules and keep no state.
 */
#include "import/assessment/BareOnlineImport.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"
#include "core/pupildata/YearTables.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::assessment {

namespace {

constexpr int kHelp = 4148;

// The value columns of InterimBareOnline.dbf in table order.
const std::vector<std::string> kColumns = {
    "READING", "WRITING",  "SPEAK_LSTN", "SPEAKING", "LISTENING", "NUMBER",    "USING",     "SHAPE",
    "DATA",    "SCIENCE",  "SCIENQRY",   "LIFEPROC", "MATERIALS", "PHYSPROC",  "ART",       "CITIZEN",
    "DESIGN",  "GEOGRAPHY", "HISTORY",   "ICT",      "MFL",       "MFL_READ",  "MFL_WRITE", "MFL_SPEAK",
    "MFL_LISTEN", "MUSIC", "PE",         "PSHE",     "RE",        "INTERACT",  "INDEPEND",  "ATTENTION"};

// One line of the subject table. Subject and root are compared exactly, so a difference in case or
// spacing is no match.
struct SubjectLine {
    const char *subject;
    const char *root;  // nullptr: any
    // More than one column where a single achievement feeds several aspects: PSE goes to both
    // CITIZEN and PSHE.
    std::vector<std::string> columns;
};
// In this order: the first line that matches decides.
const SubjectLine kSubjects[] = {
    {"Reading", "English", {"READING"}},
    {"Writing", "English", {"WRITING"}},
    {"Speaking and Listening", "English", {"SPEAK_LSTN"}},
    {"Speaking", "English", {"SPEAKING"}},
    {"Listening", "English", {"LISTENING"}},
    {"Numbers", "Maths", {"NUMBER"}},
    {"Using and Applying", "Maths", {"USING"}},
    {"Shape, Space and Measure", "Maths", {"SHAPE"}},
    {"Handling Data", "Maths", {"DATA"}},
    {"Enquiry", "Science", {"SCIENQRY"}},
    {"Life Processes", "Science", {"LIFEPROC"}},
    {"Materials", "Science", {"MATERIALS"}},
    {"Physical Processes", "Science", {"PHYSPROC"}},
    {"Science", nullptr, {"SCIENCE"}},
    {"Art", nullptr, {"ART"}},
    {"Design and Technology", nullptr, {"DESIGN"}},
    {"Geography", nullptr, {"GEOGRAPHY"}},
    {"History", nullptr, {"HISTORY"}},
    {"ICT", nullptr, {"ICT"}},
    {"MFL", nullptr, {"MFL"}},
    {"Reading and Responding", "MFL", {"MFL_READ"}},
    {"Writing", "MFL", {"MFL_WRITE"}},
    {"Speaking", "MFL", {"MFL_SPEAK"}},
    {"Listening and Responding", "MFL", {"MFL_LISTEN"}},
    {"Music", nullptr, {"MUSIC"}},
    {"PE", nullptr, {"PE"}},
    {"PSE", nullptr, {"CITIZEN", "PSHE"}},
    {"RE", nullptr, {"RE"}},
};

// An empty text, a sign or a space fails, so a text of four characters that passes can go to
// std::stoi without an exception.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Takes the first line whose subject is equal and whose root is equal or open. ("Writing", "MFL")
// passes over the English line because of its root and gives MFL_WRITE, while "Science" gives
// SCIENCE under whatever root.
std::vector<std::string> bareOnlineColumnsFor(std::string_view subject, std::string_view root) {
    for (const SubjectLine &l : kSubjects)
        if (subject == l.subject && (!l.root || root == l.root)) return l.columns;
    return {};
}

// The two rules differ: a combined speaking and listening value overwrites SPEAKING and LISTENING
// even when they have values of their own, while science only fills gaps.
void combineBareOnlineSubjects(StagedValues &v) {
    if (const auto it = v.find("SPEAK_LSTN"); it != v.end()) v["SPEAKING"] = v["LISTENING"] = it->second;
    // With SCIENCE 15 and SCIENQRY 18, SCIENQRY stays 18 and the other three strands become 15;
    // SCIENCE itself is kept.
    if (const auto it = v.find("SCIENCE"); it != v.end()) {
        const double science = it->second;
        for (const char *c : {"SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC"})
            if (!v.count(c)) v[c] = science;
    }
}

int bareOnlineYearEnd(std::string_view year) {
    const std::string y = core::trimmed(year);
    // Nine characters are needed after trimming, because substr(5, 4) must find four: "2009-2010"
    // gives "2010". The first year and the separator are not checked, and text after the ninth
    // character is ignored.
    if (y.size() < 9) return 0;
    const std::string end = y.substr(5, 4);
    return allDigits(end) ? std::stoi(end) : 0;
}

// With the effective year 2010, a row for 2009 gets 31 August 2009. A row for 2010 gets 15 March
// 2010 when that is today, but 31 August 2010 once today is 1 September 2010 or later.
dbf::Date bareOnlineAssessedDate(int yearEnd, int effectiveYear, dbf::Date today) {
    const dbf::Date endOfYear = dbf::Date::fromYmd(yearEnd, 8, 31);
    if (yearEnd != effectiveYear) return endOfYear;
    return today < dbf::Date::fromYmd(effectiveYear, 9, 1) ? today : endOfYear;
}

// The staging table, lookup lists, year settings and user interface are kept as references and
// must outlive the importer.
BareOnlineImporter::BareOnlineImporter(const XmlImportParts &parts, ui::UserInterface &ui, std::string mode,
                                       std::string mappingFolder, std::function<dbf::Date()> today)
    : staging_(parts.staging), lookups_(parts.lookups), years_(parts.years), ui_(ui), mode_(std::move(mode)),
      mappingFolder_(std::move(mappingFolder)), today_(std::move(today)) {
    format_.dialogTitle = "Select BAREonline data export file";
    format_.filter = "XML files|*.xml";
    format_.defaultExtension = "xml";
    format_.sourceWords = "BareOnline";
    format_.fileWords = "BareOnline CTF export file";
    format_.stagingComponent = "taInterimBareOnline";
    format_.validationMode = "ImportBareOnline";
    format_.reportName = "BareOnlineDataReport";
    format_.backupType = "BCK_BOL";
    format_.auditMethod = "AUD_ImportBAREonline";
    format_.helpContext = kHelp;
}

std::vector<std::string> BareOnlineImporter::linkedAspects() const { return lookups_.BareOnlineSourceFields; }

AssessmentTexts BareOnlineImporter::texts() const {
    AssessmentTexts t;
    // The progress form's own caption stands whatever the mode.
    t.progressCaption = "BareOnline data import";
    t.noResults = "The selected BAREonline data export file does not contain any results for the years selected for "
                  "import - import aborted";
    t.previewNotice = "A report will now be displayed showing the assessment results that are about to be imported "
                      "into TARLO from the BareOnline data export file.  Please check this report carefully to ensure "
                      "that the data to be imported is correct and complete.  For further information on the "
                      "correlation of BAREonline results to TARLO results, please refer to the TARLO Help system.";
    t.proceedQuestion = "Do you wish to proceed with importing data from the BAREonline data export file into TARLO?";
    t.overwriteWarning = "Import of data from BAREonline will update results for all fields linked to BAREonline.\r"
                         "Any manual changes you have made to such results in TARLO via the temporary enabling of "
                         "manual editing will be overwritten.\rAre you sure you wish to proceed?";
    t.backupText = "Backup prior to BAREonline data import - please wait";
    t.retryPrompt = "Cannot open required tables in exclusive mode - process aborted. Please ensure no other users are "
                    "running TARLO\r\rTry to resolve the problem, and click \"Retry\" to continue, or click \"Abort\" "
                    "to cancel this import.";
    t.importingText = "Importing assessment data from BAREonline data export file";
    t.successText = "BAREonline assessment data imported completed.";
    t.convertingText = "Converting BareOnline scores";
    return t;
}

void BareOnlineImporter::read(ImportRunState &run) {
    const auto parseFault = [](const std::string &path, const std::string &e) {
        return "Unable to parse file '" + path + "', process aborted.\r\r" + e +
               "\r\rPlease verify the integrity of this file before attempting to import data again";
    };
    XmlAssessmentSource source;
    source.caption = texts().progressCaption;
    source.readingText = "Reading data from BareOnline data export file";
    source.mappingPath = mappingFolder_ + "/BareOnline.xtr";
    source.schoolSet = "taBareOnlineSchool";
    source.pupilSet = "taBareOnlinePupils";
    source.detailSet = "taBareOnlineYears";
    source.resultSet = "taBareOnlineResults";
    source.parseFault = parseFault;
    source.lacksSet = [parseFault](const std::string &path) {
        return parseFault(path, "The mapping file 'BareOnline.xtr' lacks a record set of the BAREonline export.");
    };
    source.noPupils = [](const std::string &path) {
        return "No pupil data was found in the file '" + path + "' - process aborted";
    };
    source.zapFault = "Failed to zap InterimBareOnline.dbf - process aborted";
    DetailRowPlacing placing;
    placing.valueField = "Achievement";
    placing.columnsOf = [](const XmlAssessmentSets &s, const XmlRecord &result) {
        return bareOnlineColumnsFor(s.field(s.result, result, "subject"), s.field(s.result, result, "subjectRoot"));
    };
    placing.notANumber = [&run](const XmlAssessmentSets &s, const XmlRecord &result, const std::string &value,
                                const std::string &upn) {
        return "The achievement " + quotedValue(value) + " in " + shownValue(s.field(s.result, result, "subject")) +
               " for the pupil with UPN " + quotedValue(upn) + " in the file '" + run.path +
               "' is not a number - process aborted";
    };
    // Works on the whole row, because whether a science strand is blank is known only after the
    // year's last result.
    placing.combine = combineBareOnlineSubjects;
    // A row per academic year of a chosen year, dated by the year's end.
    const int effective = years_.EffectiveYear;
    // Read once, so that the rows of one run carry the same current date even when the run passes
    // midnight.
    const dbf::Date today = today_ ? today_() : dbf::Date();
    source.detailRows = [&](const XmlAssessmentSets &s, const XmlRecord &pupil, const XmlRecord &year,
                            std::vector<StagedAssessment> &rows) {
        const int end = bareOnlineYearEnd(s.field(s.detail, year, "year"));
        // A year text that gives no year, or a year that is not available for this run, adds no
        // row and raises no error.
        if (end == 0 || !core::IsYearTableAvailable(years_, run.years, end)) return;
        rows.push_back(detailRow(s, pupil, year, bareOnlineAssessedDate(end, effective, today), placing));
    };
    // The callbacks refer to run and to locals of this method, so they are valid only during this
    // call.
    readXmlAssessmentRows(run, ui_.progress(), source, staging());
}

// Puts codes in the same columns that held the achievements, so a second run over the same rows
// would take codes for scores.
void BareOnlineImporter::convert(ImportRunState &) {
    const std::vector<std::string> linked = linkedAspects();
    const core::LevelTable &levels = lookups_.Levels;
    ui::Progress &progress = ui_.progress();
    rewriteStagedValues(
        staging(), kColumns,
        [&](StagedValues &v) {
            // A blank aspect is not in the map and stays blank. Otherwise the value is first moved
            // to the nearest score of the NC table, so that an achievement lying between two
            // scores is looked up by a score the table has. Columns that are not linked keep their
            // raw achievement.
            for (const std::string &c : linked)
                if (const auto it = v.find(c); it != v.end())
                    it->second = core::CodeForScore(levels, "NC", core::NearestTableScore(levels, "NC", it->second));
        },
        [&progress](int percent) { progress.SetProgressPosition(percent); });
}

}  // namespace tarlo::imports::assessment
