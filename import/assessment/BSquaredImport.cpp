/*
 * Turns a B Squared XML export into staged rows, one for a pupil and assessment date, and then
 * turns the staged values into NC level codes. Reading picks a column for a result from its name
 * and book, and keeps the school's completion percentage in the importer. Conversion takes that
 * percentage, the linked columns and the lookup tables into BSquaredConversion, which rounds,
 * rescales and codes one row at a time. Reading must therefore come before conversion on the same
 * importer. The free functions hold the rules for a single name, date or value and depend on
 * nothing but their arguments.
 */
#include "import/assessment/BSquaredImport.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalVariables.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NumberText.h"
#include "core/pupildata/YearTables.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::assessment {

namespace {

constexpr int kHelp = 4146;

// The value columns of INTERIMBSQUARED.DBF in table order.
const std::vector<std::string> kColumns = {
    "READING", "WRITING", "SPEAK_LSTN", "SPEAKING", "LISTENING", "NUMBER",    "USING",   "SHAPE",
    "DATA",    "SCIENCE", "SCIENQRY",   "LIFEPROC", "MATERIALS", "PHYSPROC",  "ART",     "CITIZEN",
    "DESIGN",  "GEOGRAPHY", "HISTORY",  "ICT",      "MFL",       "MUSIC",     "PE",      "PSHE",
    "RE_NC1",  "RE_NC2",  "RE",         "INTERACT", "INDEPEND",  "ATTENTION"};

// Pairs a result name as the export spells it with the staging column that receives it. Several
// names may share a column, as the PHSE and PSHE spellings do.
struct Strand {
    const char *name;
    // Must be spelled exactly as in kColumns, because the conversion looks values up by this text.
    const char *column;
};
// Both combined speaking names go to SPEAK_LSTN, from which combineBSquaredStrands fills SPEAKING
// and LISTENING. A new spelling in the export needs a row here, or its results get no column.
const Strand kStrands[] = {
    {"English, Reading", "READING"},
    {"English, Writing", "WRITING"},
    {"English, Speaking and Listening", "SPEAK_LSTN"},
    {"English, Spoken Language", "SPEAK_LSTN"},
    {"English, Speaking / Expressive Communication", "SPEAKING"},
    {"English, Listening / Receptive Communication", "LISTENING"},
    {"Mathematics, Number", "NUMBER"},
    {"Mathematics, Using and Applying", "USING"},
    {"Mathematics, Shape Space and Measures", "SHAPE"},
    {"Mathematics, Data Handling", "DATA"},
    {"Science, Science", "SCIENCE"},
    {"Science, Scientific Enquiry", "SCIENQRY"},
    {"Science, Life Processes and Living Things", "LIFEPROC"},
    {"Science, Materials and Their Properties", "MATERIALS"},
    {"Science, Physical Processes", "PHYSPROC"},
    {"Art & Design, Art & Design", "ART"},
    {"PHSE & Citizenship, Citizenship", "CITIZEN"},
    {"PSHE & Citizenship, Citizenship", "CITIZEN"},
    {"Citizenship, Citizenship", "CITIZEN"},
    {"Design Technology, Design Technology", "DESIGN"},
    {"Geography, Geography", "GEOGRAPHY"},
    {"History, History", "HISTORY"},
    {"ICT, ICT", "ICT"},
    {"Computing, Computing", "ICT"},
    {"Music, Music", "MUSIC"},
    {"Physical Education, Physical Education", "PE"},
    {"PHSE & Citizenship, PHSE", "PSHE"},
    {"PHSE & Citizenship, PSHE", "PSHE"},
    {"PSHE & Citizenship, PHSE", "PSHE"},
    {"PSHE & Citizenship, PSHE", "PSHE"},
    {"PHSE, PHSE", "PSHE"},
    {"PHSE, PSHE", "PSHE"},
    {"PSHE, PHSE", "PSHE"},
    {"PSHE, PSHE", "PSHE"},
    {"Religious Education, Learning about religions", "RE_NC1"},
    {"Religious Education, Learning from religion", "RE_NC2"},
    {"Religious Education, Religious Education", "RE"},
};

// The foundation strands B Squared counts on a finer scale, rescaled whether linked or not.
const char *const kRescaledAfterData[] = {"SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC", "ART",
                                          "DESIGN",   "GEOGRAPHY", "HISTORY",  "ICT",      "MUSIC",
                                          "PE",       "RE_NC1",   "RE_NC2"};

// False for empty text, so a caller that also limits the length can pass the text to std::stoi
// without an exception.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The files write dates as DD-MM-YYYY.
dbf::Date bSquaredDate(const std::string &text) {
    // Works on a copy, since the caller still quotes the original text in its error message.
    std::string s = text;
    std::replace(s.begin(), s.end(), '-', '/');
    return core::parseUkDate(s);
}

}  // namespace

// Gives the staging column of a result, or an empty list when it has none. The name is matched
// without regard to case.
std::vector<std::string> bSquaredColumnsFor(std::string_view name, std::string_view book) {
    const std::string upperBook = core::upperAscii(book);
    // A book with PRIMARY anywhere in its title is left out whatever the strand.
    if (upperBook.find("PRIMARY") != std::string::npos) return {};
    for (const Strand &s : kStrands) {
        if (!core::equalsAsciiNoCase(name, s.name)) continue;
        // Number results from the core book are dropped, so NUMBER is filled from other books; the
        // other strands of the core book are kept.
        if (std::string_view(s.column) == "NUMBER" && upperBook == "CORE NATIONAL CURRICULUM") return {};
        return {s.column};
    }
    return {};
}

// Spreads combined results over their separate strands. SPEAK_LSTN replaces SPEAKING and LISTENING
// even if they hold values, while SCIENCE fills just the strands still at 0. With SCIENCE 6.4 and
// SCIENQRY 7, SCIENQRY stays 7 and the other three become 6.4.
void combineBSquaredStrands(StagedValues &v) {
    if (const auto it = v.find("SPEAK_LSTN"); it != v.end()) v["SPEAKING"] = v["LISTENING"] = it->second;
    if (const auto it = v.find("SCIENCE"); it != v.end()) {
        // Copied first, because the loop may insert new entries into v.
        const double science = it->second;
        for (const char *c : {"SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC"})
            if (valueOf(v, c) == 0) v[c] = science;
    }
}

// Reads the text before the percent sign, so "80%" and "80" both give 80. Empty text, a decimal
// such as "80.5%" or more than three digits gives 0, which read() treats as a missing percentage.
int bSquaredCompletionPercentage(std::string_view text) {
    std::string s(text.substr(0, text.find('%')));
    s = core::trimmed(s);
    if (!allDigits(s) || s.size() > 3) return 0;
    return std::stoi(s);
}

// Takes month and year by position from DD-MM-YYYY: "31-08-2023" gives 2023 and "01-09-2023" gives
// 2024. The day and the separators are not checked here; read() also parses the full date and
// refuses a blank one.
int bSquaredAcademicYear(std::string_view date) {
    const std::string d = core::trimmed(date);
    if (d.size() != 10 || !allDigits(d.substr(6, 4)) || !allDigits(d.substr(3, 2))) return 0;
    const int year = std::stoi(d.substr(6, 4));
    return std::stoi(d.substr(3, 2)) > 8 ? year + 1 : year;
}

// Stretches the bands 14 and 17 to three whole steps: 14 to 15 becomes 12 to 15, and 17 to 18
// becomes 15 to 18. So 14.5 gives 13.5 and 17.5 gives 16.5. Other values pass through unchanged.
double RescaleBSquaredValue(double x) {
    const double whole = std::trunc(x);
    if (whole == 14) return (x - 14) * 3 + 12;
    if (whole == 17) return (x - 17) * 3 + 15;
    return x;
}

// Interpolates between the map's scores for the whole number and for the entry after it. If the
// map held 5=10 and 6=14, 5.5 would give 12 before the match to the table. The map must therefore
// be in ascending order without gaps.
double BSquaredValueToScore(double x, const core::StringList &map, const core::LevelTable &levels) {
    if (x < 0.1) return 0;
    // Anything from 0.1 up to 2 counts as exactly 2; smaller values were already taken as no
    // result.
    const double v = x < 2 ? 2 : x;
    const double whole = std::trunc(v);
    const double fraction = v - whole;
    const int at = core::listIndexOfName(map, std::to_string(static_cast<long long>(whole)));
    if (at < 0) return 0;
    const auto scoreAt = [&map](std::size_t i) {
        const std::string &entry = map[i];
        return fileNumber(std::string_view(entry).substr(entry.find('=') + 1)).value_or(0);
    };
    const double s0 = scoreAt(static_cast<std::size_t>(at));
    // Validation admits values up to 22 and the shipped map goes one entry further; past its end
    // the last entry's own score stands.
    const double s1 = static_cast<std::size_t>(at) + 1 < map.size() ? scoreAt(static_cast<std::size_t>(at) + 1) : s0;
    // An interpolated score can fall between two levels, so the nearest score of the NC table is
    // returned, ready for CodeForScore.
    return core::NearestTableScore(levels, "NC", s0 + (s1 - s0) * fraction);
}

// Changes one row in place, and the order matters: rounding needs the original fraction, rescaling
// triples fractions, and coding replaces the numbers the earlier steps use. Unlinked columns may
// be rescaled but are not coded, except that they can feed RE.
void BSquaredConversion::apply(StagedValues &v) const {
    // Completion rounding of the linked values, compared in hundredths (the staged precision).
    for (const std::string &c : linked) {
        const auto it = v.find(c);
        if (it == v.end()) continue;
        const double x = it->second;
        // With a completion of 80, 5.85 becomes 6 while 5.80 and 5.75 stay. Rounding the fraction
        // to hundredths first keeps a stored 0.80 from passing the limit through floating-point
        // error. A completion of 100 or more rounds nothing.
        const auto hundredths = core::RoundHalfAway((x - std::trunc(x)) * 100);
        if (hundredths > completion) it->second = static_cast<double>(core::RoundHalfAway(x));
    }
    const auto rescale = [&v](const char *c) {
        if (const auto it = v.find(c); it != v.end()) it->second = RescaleBSquaredValue(it->second);
    };
    rescale("USING");
    rescale("DATA");
    // Tested after rescaling: 14.2 has become 12.6 and is cleared, while 14.5 has become 13.5 and
    // stays.
    if (const auto it = v.find("DATA"); it != v.end() && it->second < 13) it->second = 0;
    for (const char *c : kRescaledAfterData) rescale(c);

    const auto score = [this](double x) { return BSquaredValueToScore(x, *scoreMap, *levels); };
    for (const std::string &c : linked) {
        const auto it = v.find(c);
        if (it == v.end()) continue;
        it->second = core::CodeForScore(*levels, "NC", score(it->second));
    }
    // RE is derived from its two parts when at least one is above 0, replacing the code set by the
    // loop above. Otherwise that code stands.
    if (std::find(linked.begin(), linked.end(), "RE") != linked.end()) {
        const double nc1 = valueOf(v, "RE_NC1"), nc2 = valueOf(v, "RE_NC2");
        if (nc1 > 0 || nc2 > 0) {
            // Two parts are averaged as scores, not as codes, and the mean is matched to the table
            // again; a single part gives its own score.
            const double s = nc1 > 0 && nc2 > 0
                                 ? core::NearestTableScore(*levels, "NC", (score(nc1) + score(nc2)) / 2)
                                 : score(nc1 > 0 ? nc1 : nc2);
            v["RE"] = core::CodeForScore(*levels, "NC", s);
        }
    }
}

BSquaredImporter::BSquaredImporter(const XmlImportParts &parts, ui::UserInterface &ui, std::string mode,
                                   std::string mappingFolder)
    : staging_(parts.staging), lookups_(parts.lookups), years_(parts.years), ui_(ui), mode_(std::move(mode)),
      mappingFolder_(std::move(mappingFolder)) {
    format_.dialogTitle = "Select B Squared data export file";
    format_.filter = "XML files|*.xml";
    format_.defaultExtension = "xml";
    format_.sourceWords = "B Squared";
    format_.fileWords = "B Squared export file";
    format_.stagingComponent = "taInterimBSquared";
    format_.validationMode = "ImportBSquared";
    format_.reportName = "BSquaredDataReport";
    format_.backupType = "BCK_BSQ";
    format_.auditMethod = "AUD_ImportBSQ";
    format_.helpContext = kHelp;
}

// These columns decide which values are rounded and coded in convert().
std::vector<std::string> BSquaredImporter::linkedAspects() const { return lookups_.BSquaredSourceFields; }

AssessmentTexts BSquaredImporter::texts() const {
    AssessmentTexts t;
    // Any mode other than "Import" is worded as a refresh.
    t.progressCaption = mode_ == "Import" ? "B Squared data import" : "B Squared data refresh";
    t.noResults = "The selected B Squared data export file does not contain any results for the years selected for "
                  "import - import aborted";
    t.previewNotice = "A report will now be displayed showing the assessment results that are about to be imported "
                      "into TARLO from the B Squared XML export file.  Please check this report carefully to ensure "
                      "that the data to be imported is correct and complete.  For further information on the "
                      "correlation of B Squared results to TARLO results, please refer to the TARLO Help system.";
    t.proceedQuestion = "Do you wish to proceed with importing data from the B Squared data export file into TARLO?";
    t.overwriteWarning = "Import of data from B Squared will update results for all fields linked to B Squared.\r"
                         "Any manual changes you have made to such results in TARLO via the temporary enabling of "
                         "manual editing will be overwritten.\rAre you sure you wish to proceed?";
    t.backupText = "Backup prior to B Squared data import - please wait";
    t.retryPrompt = "Cannot open required tables in exclusive mode.\r\rPlease ensure no other users are running TARLO "
                    "and click \"Retry\" to continue, or click \"Abort\" to cancel this import.";
    t.importingText = "Importing assessment data from B Squared data export file";
    t.successText = "B Squared assessment data imported completed.";
    t.convertingText = "Converting B Squared scores";
    return t;
}

// Describes the export to the shared XML reader through callbacks, then runs it. The callbacks
// refer to run, placing and this importer, so they must not be used after this method returns.
void BSquaredImporter::read(ImportRunState &run) {
    XmlAssessmentSource source;
    source.caption = texts().progressCaption;
    source.readingText = "Reading data from B Squared data export file";
    source.mappingPath = mappingFolder_ + "/BSquared.xtr";
    source.schoolSet = "taBSquaredSchool";
    source.pupilSet = "taBSquaredPupils";
    source.detailSet = "taBSquaredYears";
    source.resultSet = "taBSquaredResults";
    source.parseFault = [](const std::string &path, const std::string &e) {
        return "Unable to parse file '" + path + "', process aborted.\r\r" + e +
               "\r\rPlease verify the integrity of this file before attempting to import data again";
    };
    source.lacksSet = [](const std::string &path) {
        return "Unable to parse file '" + path +
               "', process aborted.\r\rThe mapping file "
               "'BSquared.xtr' lacks a record set of the B Squared export.";
    };
    source.noPupils = [](const std::string &path) {
        return "No pupil data was found in the file '" + path + "' - process aborted";
    };
    source.zapFault = "Failed to zap InterimBSquared.dbf - process aborted";
    // A zero or missing percentage would round every fractional value: the user decides.
    source.beforePupils = [this](const XmlAssessmentSets &s) {
        // Kept in the importer because convert() runs later and has no access to the XML.
        completion_ =
            bSquaredCompletionPercentage(s.field(s.school, s.sets.top(s.school).front(), "CompletionPercentage"));
        if (completion_ == 0 && ui_.ask(ui::MessageKind::Warning,
                                        "Error - completion percentage is set to zero\r\rDo you wish to continue?",
                                        ui::Button::Yes | ui::Button::No, ui::Button::None, kHelp) != ui::Button::Yes)
            throw ImportCancelled();
    };
    DetailRowPlacing placing;
    placing.surnameField = "LastName";
    placing.forenameField = "FirstName";
    placing.readDate = bSquaredDate;
    placing.columnsOf = [](const XmlAssessmentSets &s, const XmlRecord &result) {
        return bSquaredColumnsFor(s.field(s.result, result, "Name"), s.field(s.result, result, "Book"));
    };
    placing.notANumber = [&run](const XmlAssessmentSets &s, const XmlRecord &result, const std::string &value,
                                const std::string &upn) {
        return "The value " + quotedValue(value) + " of " + quotedValue(s.field(s.result, result, "Name")) +
               " for the pupil with UPN " + quotedValue(upn) + " in the file '" + run.path +
               "' is not a number - process aborted";
    };
    placing.combine = combineBSquaredStrands;
    // A row per assessment date of a chosen year.
    source.detailRows = [&](const XmlAssessmentSets &s, const XmlRecord &pupil, const XmlRecord &date,
                            std::vector<StagedAssessment> &rows) {
        // A record without a date is skipped, but a date that cannot be read stops the import, so
        // its results are not silently lost.
        const std::string when = s.field(s.detail, date, "Date");
        if (when.empty()) return;
        const int year = bSquaredAcademicYear(when);
        const dbf::Date assessed = bSquaredDate(when);
        if (year == 0 || assessed.isBlank())
            throw ImportError("The assessment date " + quotedValue(when) + " of the pupil with UPN " +
                              quotedValue(s.field(s.pupil, pupil, "UPN")) + " in the file '" + run.path +
                              "' is not a date of the form DD-MM-YYYY - process aborted");
        // Checked after the date, so a valid date outside the chosen years is passed over without
        // an error.
        if (core::IsYearTableAvailable(years_, run.years, year))
            rows.push_back(detailRow(s, pupil, date, assessed, placing));
    };
    readXmlAssessmentRows(run, ui_.progress(), source, staging());
}

void BSquaredImporter::convert(ImportRunState &) {
    // The conversion points into the lookups rather than copying them, which is enough as it lives
    // for this call alone.
    BSquaredConversion c;
    c.completion = completion_;
    c.linked = linkedAspects();
    c.scoreMap = &lookups_.BSquaredScoreMap;
    c.levels = &lookups_.Levels;
    ui::Progress &progress = ui_.progress();
    // Passes the full column list, not just the linked ones, because RE needs RE_NC1 and RE_NC2
    // even when they are not linked.
    rewriteStagedValues(
        staging(), kColumns, [&c](StagedValues &v) { c.apply(v); },
        [&progress](int percent) { progress.SetProgressPosition(percent); });
}

}  // namespace tarlo::imports::assessment
