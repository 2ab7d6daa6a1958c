/*
 * Imports teacher assessments from a Common Transfer File in two stages. Reading loads the score
 * cross-reference, sorts the results of a key stage by year and qualifier, turns each accepted
 * result into a score and gathers the scores into one staging row per year and qualifier group.
 * Writing goes through the staged rows year by year, finds the pupil by UPN and stores the scores
 * as level codes in that year's table. Staging holds scores between the two, and the order of
 * qualifiers matters in both.
 */
#include "import/assessment/CtfAssessmentImport.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalVariables.h"
#include "core/modules/TdmPupilData.h"
#include "core/audit/EditCapture.h"
#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/YearTables.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::assessment {

namespace {

// The staging table of the CTF results import.
namespace Staged = fields::InterimCTF;

constexpr int kHelp = 4270;

// The score columns of InterimCTF.DBF in table order.
const std::vector<std::string> kColumns = {
    "READING",  "WRITING",   "SPEAK_LSTN", "SPEAKING", "LISTENING", "NUMBER",    "USING",   "SHAPE",
    "DATA",     "SCIENQRY",  "LIFEPROC",   "MATERIALS", "PHYSPROC", "ART",       "CITIZEN", "DESIGN",
    "GEOGRAPHY", "HISTORY",  "ICT",        "MFL",      "MUSIC",     "PE",        "PSHE",    "RE_NC1",
    "RE_NC2",   "RE",        "INTERACT",   "INDEPEND", "ATTENTION"};

void set(CtfStagedScores &row, const char *column, double score) { row.values[column] = score; }
// Sets each column whose value is still 0.
void fill(CtfStagedScores &row, std::initializer_list<const char *> columns, double score) {
    // With READING 15 from the component REA and 21 from ENG, READING ends at 15 in either order:
    // set replaces a filled value, and fill passes over one already set.
    for (const char *c : columns)
        if (valueOf(row.values, c) == 0) row.values[c] = score;
}

// For these three fields a P-scale row is coded on the scale "PS" instead of "NC" when the results
// are written.
bool personalDevelopment(const std::string &field) {
    return field == "INTERACT" || field == "INDEPEND" || field == "ATTENTION";
}

}  // namespace

// Filter and order are cleared first so that the pass covers the whole table. Values are trimmed
// here and in the lookup, so padding does not prevent a match. A blank score is stored as 0, which
// placeCtfScore ignores.
void CtfScores::load(core::TableComponent &xref) {
    core::OpenedTable t(xref);
    t->clearFilter();
    t->setOrder("");
    for (bool on = t->first(); on; on = t->next())
        add(core::integerField(*t, fields::CTFXRef::XREFID.name),
            core::trimmed(core::fieldText(*t, fields::CTFXRef::CTFVALUE.name)),
            t->field(fields::CTFXRef::PSCORE.name).isBlank() ? 0 : t->field(fields::CTFXRef::PSCORE.name).asNumber());
}

double CtfScores::CtfResultToScore(std::string_view result, int set) const {
    const auto it = scores_.find({set, core::trimmed(result)});
    return it == scores_.end() ? -1 : it->second;
}

// Case counts: "np" gives 0 and is passed over. NF and NL share set 2, so the same result text
// scores the same under both.
int ctfScoreSet(std::string_view qualifier) {
    if (qualifier == "NP") return 1;
    if (qualifier == "NF" || qualifier == "NL") return 2;
    return 0;
}

// Tries English, maths and science by component, then the subjects with a single column, then
// languages, which are averaged. A subject or component that matches nothing leaves the row as it
// was.
void placeCtfScore(CtfStagedScores &row, std::string_view subject, std::string_view component, double score,
                   const core::StringList &mflCodes, const core::LevelTable &levels) {
    // Keeps blank scores (0) and unknown results (-1) from overwriting an earlier score or
    // lowering the language average.
    if (score <= 0) return;
    const auto is = [component](std::initializer_list<std::string_view> any) {
        return std::find(any.begin(), any.end(), component) != any.end();
    };
    if (subject == "ENG") {
        if (is({"SPE"})) set(row, "SPEAKING", score);
        else if (is({"LIS"})) set(row, "LISTENING", score);
        else if (is({"REA", "ERE", "AT2"})) set(row, "READING", score);
        else if (is({"WRI", "EWR", "AT3"})) set(row, "WRITING", score);
        else if (is({"ENG", "SUB"})) fill(row, {"SPEAKING", "LISTENING", "READING", "WRITING"}, score);
        else if (is({"AT1"})) {
            set(row, "SPEAKING", score);
            set(row, "LISTENING", score);
        }
        return;
    }
    if (subject == "MAT") {
        if (is({"USE", "AT1"})) set(row, "USING", score);
        else if (is({"NUM", "AT2"})) set(row, "NUMBER", score);
        else if (is({"SSM", "AT3"})) set(row, "SHAPE", score);
        else if (is({"AT4"})) {
            // DATA takes a score only from 9 up: AT4 with 8 leaves it as it is, and AT4 with 9
            // sets it.
            if (score >= 9) set(row, "DATA", score);
        } else if (is({"MAT"})) fill(row, {"USING", "NUMBER", "SHAPE"}, score);
        else if (is({"SUB"})) {
            // SUB with 12 fills all four columns where they are still 0; SUB with 6 fills three
            // and leaves DATA. The component MAT does not reach DATA, whatever the score.
            fill(row, {"USING", "NUMBER", "SHAPE"}, score);
            if (score >= 9) fill(row, {"DATA"}, score);
        }
        return;
    }
    if (subject == "SCI") {
        if (is({"ENQ", "AT1"})) set(row, "SCIENQRY", score);
        else if (is({"LIF", "AT2"})) set(row, "LIFEPROC", score);
        else if (is({"MPR", "AT3"})) set(row, "MATERIALS", score);
        else if (is({"PHY", "AT4"})) set(row, "PHYSPROC", score);
        else if (is({"SCI", "SUB"})) fill(row, {"SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC"}, score);
        return;
    }
    static const std::pair<const char *, const char *> kWhole[] = {
        {"ART", "ART"},       {"DAT", "DESIGN"}, {"GEO", "GEOGRAPHY"}, {"HIS", "HISTORY"}, {"ICT", "ICT"},
        {"MUS", "MUSIC"},     {"PED", "PE"},     {"PSHE", "PSHE"},     {"CIT", "CITIZEN"}};
    // The component is not looked at, so several results of one such subject fall on the same
    // column and the last one stays.
    for (const auto &[code, column] : kWhole)
        if (subject == code) {
            set(row, column, score);
            return;
        }
    if (core::listIndexOf(mflCodes, subject) >= 0 && component != "SUB") {
        // The unrounded total and the count stay in the row, so each result weighs the same in any
        // order: 15, 18 and 21 average 16.5 after two and 18 after three, and only the average is
        // moved to a table score.
        row.mflTotal += score;
        ++row.mflCount;
        row.values["MFL"] = core::NearestTableScore(levels, "NC", row.mflTotal / row.mflCount);
    }
}

CtfAssessmentImporter::CtfAssessmentImporter(const XmlImportParts &parts, core::TableComponent &ctfXRef,
                                             ui::UserInterface &ui, std::string mode, std::string mappingFolder)
    : staging_(parts.staging), lookups_(parts.lookups), years_(parts.years), ctfXRef_(ctfXRef), ui_(ui),
      mode_(std::move(mode)), mappingFolder_(std::move(mappingFolder)) {
    format_.dialogTitle = "Select CTF data export file";
    format_.filter = "XML files|*.xml";
    format_.defaultExtension = "xml";
    format_.sourceWords = "your school MIS";
    format_.fileWords = "CTF export file";
    format_.stagingComponent = "taInterimCTF";
    format_.validationMode = "ImportCTF";
    format_.reportName = "CTFDataReport";
    format_.backupType = "BCK_CTF";
    format_.auditMethod = "AUD_ImportCTF";
    format_.helpContext = kHelp;
}

std::vector<std::string> CtfAssessmentImporter::linkedAspects() const { return lookups_.CtfImportFields; }

AssessmentTexts CtfAssessmentImporter::texts() const {
    AssessmentTexts t;
    t.progressCaption = mode_ == "Import" ? "Import assessment results from CTF data export file"
                                          : "Refresh assessment results from CTF data export file";
    t.noResults = "The selected CTF data export file does not contain any results for the years selected for import - "
                  "import aborted";
    t.previewNotice = "A report will now be displayed showing the assessment results that are about to be imported "
                      "into TARLO from the CTF export file.  Please check this report carefully to ensure that the "
                      "data to be imported is correct and complete.  For further information on the correlation of "
                      "CTF results to TARLO results, please refer to the TARLO Help system.";
    t.proceedQuestion = "Do you wish to proceed with importing data from the CTF data export file into TARLO?";
    t.overwriteWarning = "Import of data from CTF will update results for all fields linked to CTF entries.\r"
                         "Any manual changes you have made to such results in TARLO via the temporary enabling of "
                         "manual editing will be overwritten.\rAre you sure you wish to proceed?";
    t.backupText = "Backup starting - please wait";
    t.retryPrompt = "Cannot open required tables in exclusive mode. Please ensure no other users are running TARLO\r\r"
                    "Try to resolve the problem, and click \"Retry\" to continue, or click \"Abort\" to cancel this "
                    "import.";
    t.importingText = mode_ == "Extract" ? "Importing data from CTF file" : "Refreshing data from CTF file";
    t.successText = "Import of results from CTF data export file completed.";
    return t;
}

void CtfAssessmentImporter::read(ImportRunState &run) {
    const auto parseFault = [](const std::string &path, const std::string &e) {
        return "Unable to parse file '" + path + "' - process aborted.\r\r" + e +
               "\r\rPlease verify the integrity of this Common Transfer File before attempting to import assessment "
               "data again";
    };
    XmlAssessmentSource source;
    source.caption = texts().progressCaption;
    source.readingText = "Reading data from CTF data export file";
    // Files before CTF 13 name the gender <Sex>: the mapping reads either.
    source.mappingPath = mappingFolder_ + "/CtfAssessmentData.xtr";
    source.schoolSet = "taCTFSchool";
    source.pupilSet = "taCTFPupils";
    source.detailSet = "taCTFKeyStage";
    source.resultSet = "taCTFResults";
    // A Common Transfer File never declares a document type: one that does is refused before its
    // entities are met.
    source.rules = {.refuseDtdIn = "a Common Transfer File"};
    source.parseFault = parseFault;
    source.checkDocument = [&run](const XmlRecordSets &sets) {
        if (sets.rootName() != "CTfile")
            throw ImportError("The file '" + run.path + "' is not a Common Transfer File: its outermost element is " +
                              quotedValue(sets.rootName()) + ", where a Common Transfer File has 'CTfile' - " +
                              "process aborted.\r\rPlease choose the Common Transfer File of assessment data " +
                              "exported from your school MIS.");
    };
    source.lacksSet = [parseFault](const std::string &path) {
        return parseFault(path, "The mapping file 'CtfAssessmentData.xtr' lacks a record set of the CTF.");
    };
    source.noPupils = [](const std::string &path) {
        return "No pupil records were found in the file '" + path + "' - process aborted";
    };
    source.zapFault = "Failed to zap InterimCTF.dbf - process aborted";

    CtfScores scores;
    const core::StringList &mfl = lookups_.MflLanguageCodes;
    const core::LevelTable &levels = lookups_.Levels;
    // Filled by beforePupils and used by detailRows. If detail rows were built first, no year
    // would be found and nothing staged.
    std::vector<int> years;
    source.beforePupils = [&](const XmlAssessmentSets &) {
        scores.load(ctfXRef_);
        for (int y = years_.LowestYear; y <= years_.EffectiveYear; ++y)
            if (core::IsYearTableAvailable(years_, run.years, y)) years.push_back(y);
    };
    // The rows of a key stage: a row per chosen year and qualifier (NF and NL sharing one).
    source.detailRows = [&](const XmlAssessmentSets &s, const XmlRecord &pupil, const XmlRecord &stage,
                            std::vector<StagedAssessment> &rows) {
        struct Result {
            std::string year, subject, component, qualifier, value;
        };
        // Teacher assessments only, by year then qualifier (file order within them).
        std::vector<Result> results;
        for (const XmlRecord &r : s.resultsOf(stage))
            if (s.field(s.result, r, "Method") == "TA")
                results.push_back({s.field(s.result, r, "Year"), s.field(s.result, r, "Subject"),
                                   s.field(s.result, r, "Component"), s.field(s.result, r, "ResultQualifier"),
                                   s.field(s.result, r, "Result")});
        if (results.empty()) return;
        // The order puts NF directly before NL among the qualifiers that count, which the row
        // sharing below depends on. A stable sort keeps file order, and with it which of two
        // results for one column comes last.
        std::stable_sort(results.begin(), results.end(), [](const Result &a, const Result &b) {
            if (a.year != b.year) return a.year < b.year;
            return core::upperAscii(a.qualifier) < core::upperAscii(b.qualifier);
        });
        for (const int y : years) {
            const std::string year = std::to_string(y);
            // Equals no qualifier that ctfScoreSet accepts, so the first accepted result of the
            // year opens a row.
            std::string previous = "$$";
            CtfStagedScores current;
            bool open = false;
            // Scores gather in current and reach the row only here. The open flag stops a year
            // without accepted results from overwriting a row that rows already holds from an
            // earlier year.
            const auto post = [&] {
                if (!open) return;
                rows.back().values = current.values;
                open = false;
            };
            for (const Result &r : results) {
                if (r.year != year) continue;
                // Only P scales and levels are imported: other qualifiers start no row.
                const int set = ctfScoreSet(r.qualifier);
                // Skipped before previous is updated, so an ignored qualifier between NF and NL
                // does not split their row.
                if (set == 0) continue;
                // The qualifiers NF, NL, NP give two rows: the first is marked NF and holds the NL
                // results too, the second is marked NP. NL without NF before it opens a row marked
                // NL.
                if (r.qualifier != previous && !(r.qualifier == "NL" && previous == "NF")) {
                    // Must come before push_back, as post writes to rows.back(), which has to be
                    // the row being closed.
                    post();
                    StagedAssessment row =
                        stagedPupilRow(s.sets.mapping(), s.pupil, pupil, "Surname", "Forename", isoFileDate);
                    row.texts = {
                        {"STAGE", s.field(s.detail, stage, "Stage")}, {"YEAR", r.year}, {"RES_QUAL", r.qualifier}};
                    rows.push_back(std::move(row));
                    // Also resets the language total and count, so the average covers one row.
                    current = {};
                    open = true;
                }
                previous = r.qualifier;
                // A result that gives no score still leaves its row in place, possibly with no
                // values.
                placeCtfScore(current, r.subject, r.component, scores.CtfResultToScore(r.value, set), mfl, levels);
            }
            post();
        }
    };
    readXmlAssessmentRows(run, ui_.progress(), source, staging());
}

void CtfAssessmentImporter::write(const AssessmentTables &tables, ImportRunState &run, core::EditCapture *capture,
                                  const std::function<void(int)> &beforeRecord, ui::UserInterface &ui) {
    ApplyCtfTeacherAssessments(tables, staging(), run, capture, beforeRecord, ui);
}

// Groups the staged rows by year, then writes each into that year's table. The groups hold only
// qualifier and record number, so staging records must keep their numbers until the end. Rows
// whose pupil is not found are counted as skipped.
void ApplyCtfTeacherAssessments(const AssessmentTables &tables, core::TableComponent &staging, ImportRunState &run,
                                core::EditCapture *capture, const std::function<void(int)> &beforeRecord,
                                ui::UserInterface &ui) {
    core::TdmPupilData &pd = tables.pupilData;
    const core::LevelTable &levels = tables.lookups.Levels;
    // The rows of each year, in qualifier order ("NF" before "NP": a P-scale row wins), read once.
    std::map<int, std::vector<std::pair<std::string, std::uint32_t>>> byYear;
    staging.clearFilter();
    staging.setOrder("");
    // Rows with status 99 are left out here and do not count as skipped.
    for (bool on = staging.first(); on; on = staging.next())
        if (core::integerField(staging, Staged::STATUS.name) != 99)
            byYear[core::integerOf(core::trimmed(core::fieldText(staging, Staged::YEAR.name)))].emplace_back(
                core::trimmed(core::fieldText(staging, Staged::RES_QUAL.name)), staging.recno());
    for (auto &[year, rows] : byYear)
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    // The seeks below look up taPupils by UPN and taMinus0 by pupil key, so these orders must be
    // set first.
    pd.taMinus0.clearFilter();
    pd.taMinus0.setOrder("PUPIL_ID");
    pd.taPupils.clearFilter();
    pd.taPupils.setOrder("UPN");
    if (capture) {
        capture->ImportedTarget1Aspects = {};
        capture->ImportedTarget2Aspects = {};
    }
    // index is the field's place in tables.aspectFields, which the capture flags use; column is
    // its place in the staging table, found once instead of for each row.
    struct Aspect {
        std::size_t index;
        std::string field;
        int column;
    };
    std::vector<Aspect> aspects;
    const auto &all = tables.aspectFields;
    for (const std::string &field : tables.lookups.CtfImportFields) {
        const auto it = std::find(all.begin(), all.end(), field);
        // A linked field missing from the aspect fields or from staging is left out without a
        // message.
        if (it != all.end() && staging.fieldIndex(field) >= 0)
            aspects.push_back({static_cast<std::size_t>(it - all.begin()), field, staging.fieldIndex(field)});
    }

    ui::Progress &progress = ui.progress();
    progress.SetProgressCaption("Importing assessment data from Common Transfer File");
    int done = 0;
    const int lastYear = tables.years.SystemYear;
    for (int y = tables.years.LowestYear; y <= lastYear; ++y) {
        progress.setStatus("Importing Teacher Assessments for " + std::to_string(y));
        core::TableComponent *table = core::YearTableFor(tables.yearTables, run.years, y);
        const auto found = byYear.find(y);
        if (!table || found == byYear.end()) continue;
        if (table != &pd.taMinus0 && table->order() != "PUPIL_ID") table->setOrder("PUPIL_ID");
        const auto &rows = found->second;
        std::size_t n = 0;
        for (const auto &[qualifier, recno] : rows) {
            // Four rows show 0, 25, 50 and 75. Each year with rows starts again at 0, and 100
            // comes only after the last year.
            progress.SetProgressPosition(static_cast<int>(n++ * 100 / rows.size()));
            // The numbers run from 1 across the years and include rows skipped below.
            if (beforeRecord) beforeRecord(++done);
            staging.goTo(recno);
            const std::string upn = core::trimmed(core::fieldText(staging, Staged::UPN.name));
            if (upn.empty() || !pd.taPupils.seek(upn)) {
                ++run.counts.skipped;
                continue;
            }
            const double pupilId = pd.taPupils.field(fields::Pupils::PUPIL_ID.name).asNumber();
            // The pupil must be in taMinus0 as well as in the year's own table, and the seeks
            // leave both on the pupil's record. When the year's table is taMinus0 itself, the
            // first seek does for both.
            if (!pd.taMinus0.seek(core::pupilKey(pupilId)) ||
                (table != &pd.taMinus0 && !table->seek(core::pupilKey(pupilId)))) {
                ++run.counts.skipped;
                continue;
            }
            // Cleared for each row, so the flags of the previous pupil do not mark aspects this
            // row leaves alone.
            if (capture) capture->ImportedResultAspects = {};
            table->edit();
            core::EditGuard unfinished(*table);
            for (const Aspect &a : aspects) {
                const dbf::Value v = staging.field(a.column);
                // A blank leaves the stored result as it is, so an NP row replaces only those NF
                // results for which it has a value.
                if (v.isBlank()) continue;
                const char *scale = qualifier == "NP" && personalDevelopment(a.field) ? "PS" : "NC";
                const int code = core::CodeForScore(levels, scale, v.asNumber());
                // A score without a code also leaves the stored result, and the aspect is not
                // flagged as imported.
                if (code <= 0) continue;
                table->setField(a.field, dbf::Value::number(code));
                if (capture) capture->ImportedResultAspects[a.index] = true;
            }
            table->post();
            // Counts the row even when none of its aspects gave a code.
            ++run.counts.written;
        }
    }
    // Cleared again so the last pupil's flags do not outlast the import.
    if (capture) capture->ImportedResultAspects = {};
    progress.SetProgressPosition(100);
    staging.clearFilter();
}

}  // namespace tarlo::imports::assessment
