#pragma once
// Teacher assessments from a Common Transfer File over the assessment procedure: the file read
// through "CtfAssessmentData.xtr" (school > pupils > key stages > stage assessments), the results
// of method "TA" of each pupil and key stage taken year by year in qualifier order, one staging
// row per pupil, key stage, year and qualifier (NF and NL share one), each result turned into a
// score through the CTF cross-reference (set 1 for P scales "NP", set 2 for levels "NF" and "NL")
// and placed by subject and component; foreign languages averaged into MFL. Scores stay scores
// in InterimCTF.DBF (the Excel and AM7 wizards stage the same way); the write codes them year by
// year on the NC scale (the P scale for the personal-development aspects of "NP" rows).

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/LookupLists.h"
#include "import/assessment/AssessmentImport.h"
#include "import/assessment/XmlAssessmentFile.h"

namespace tarlo::imports::assessment {

// CTFXRef.dbf: (set, CTF result value) to score.
class CtfScores {
public:
    CtfScores() = default;
    // Rows (XREFID, CTFVALUE, PSCORE) of the cross-reference table.
    void add(int set, std::string value, double score) { scores_[{set, std::move(value)}] = score; }
    void load(core::TableComponent &ctfXRef);
    // The score of a result in a set; -1 when the cross-reference does not list it.
    double CtfResultToScore(std::string_view result, int set) const;

private:
    std::map<std::pair<int, std::string>, double> scores_;
};

// The cross-reference set of a result qualifier: 1 for "NP", 2 for "NF" and "NL", 0 for any other
// (its results are not imported).
int ctfScoreSet(std::string_view qualifier);

// One staging row being filled: its scores and the running foreign-language average.
struct CtfStagedScores {
    StagedValues values;
    double mflTotal = 0;
    int mflCount = 0;
};
// Places a result's score (above 0) by subject and component; a language subject (one of
// `mflCodes`, any case) with a component other than "SUB" joins the MFL average.
void placeCtfScore(CtfStagedScores &row, std::string_view subject, std::string_view component, double score,
                   const core::StringList &mflCodes, const core::LevelTable &levels);

class CtfAssessmentImporter : public AssessmentImporter {
public:
    // `mode` "Import" (the menu's) or "Refresh"; `mappingFolder` holds "CtfAssessmentData.xtr";
    // `ctfXRef` is the CTF cross-reference table (CTFXRef.dbf).
    CtfAssessmentImporter(const XmlImportParts &parts, core::TableComponent &ctfXRef, ui::UserInterface &ui,
                          std::string mode, std::string mappingFolder);

    const ImportFormat &format() const override { return format_; }
    core::TableComponent &staging() override { return staging_; }
    // The aspects PAspects.dbf marks importable from CTF.
    std::vector<std::string> linkedAspects() const override;
    AssessmentTexts texts() const override;
    void read(ImportRunState &run) override;
    // Scores are coded while writing.
    void convert(ImportRunState &) override {}
    // ApplyCtfTeacherAssessments: year by year.
    void write(const AssessmentTables &tables, ImportRunState &run, core::EditCapture *capture,
               const std::function<void(int)> &beforeRecord, ui::UserInterface &ui) override;

private:
    core::TableComponent &staging_;
    const core::LookupLists &lookups_;
    const core::YearGlobals &years_;
    core::TableComponent &ctfXRef_;
    ui::UserInterface &ui_;
    std::string mode_, mappingFolder_;
    ImportFormat format_;
};

// The write phase of the CTF rows staged for the chosen years: for each year from the lowest up
// to the installed year, its rows (STATUS 99 left out) in qualifier order, each pupil found by
// UPN and in the current year; every CTF aspect with a code above 0 written. Counts into `run`.
void ApplyCtfTeacherAssessments(const AssessmentTables &tables, core::TableComponent &staging, ImportRunState &run,
                                core::EditCapture *capture, const std::function<void(int)> &beforeRecord,
                                ui::UserInterface &ui);

}  // namespace tarlo::imports::assessment
