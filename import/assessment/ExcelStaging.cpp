/*
 * Turns the mapped rows of an import grid into StagedScores and writes these to the staging table.
 * buildExcelStagedScores reads the identity cells of a row, then has RowScores apply the subject
 * steps in a fixed order, where a later step overwrites an earlier one. writeStagingRows checks
 * the identity texts of the whole batch before it empties the table, then adds one record per row,
 * with the matching pupil's details beside those from the file.
 */
#include "import/assessment/ExcelStaging.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "core/base/Dates.h"
#include "core/base/Text.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableComponent.h"
#include "import/common/ImportFile.h"

namespace tarlo::imports::assessment {

namespace {

std::string upper(const std::string &s) { return core::upperAscii(s); }

// The aspects whose score spread caps at 16.
bool personal(const std::string &aspect) {
    return aspect == "INTERACT" || aspect == "INDEPEND" || aspect == "ATTENTION";
}

// One data row's aspect steps.
class RowScores {
public:
    RowScores(const ExcelStagingInput &in, int row, StagedScores &out) : in_(in), row_(row), out_(out) {}

    // Gives nothing for an unmapped field, a blank cell, a value without a score, or a score of 0
    // or less. Callers then leave the target alone, so a score set by an earlier step stays.
    std::optional<double> scoreOf(const std::string &field) const {
        const auto c = in_.columns.find(field);
        if (c == in_.columns.end()) return std::nullopt;
        const std::string text = trimmedText(in_.grid->cell(row_, c->second));
        if (text.empty()) return std::nullopt;
        const std::optional<double> s = in_.scoreOf(text);
        if (!s || *s <= 0) return std::nullopt;
        return s;
    }
    void spread(const std::string &field, std::initializer_list<const char *> targets) {
        const std::optional<double> s = scoreOf(field);
        if (!s) return;
        for (const char *t : targets) {
            const std::string target = t;
            // DATA takes no score below 9: a MATHS score of 7 reaches NUMBER, USING and SHAPE but
            // not DATA. self passes through here too, so the limit also holds for DATA's own
            // column.
            if (target == "DATA" && *s < 9) continue;
            // Personal aspects are capped, so a PERS_SOC score of 20 is stored as 16 in all three.
            out_.scores[target] = personal(target) ? std::min(*s, 16.0) : *s;
        }
    }
    void self(std::initializer_list<const char *> fields) {
        for (const char *f : fields) spread(f, {f});
    }
    // Averages the parts that have a score: 10, nothing and 14 give 24 / 2 = 12, not 8. The mean
    // is then moved to the nearest NC score if that function is supplied. With no scored part the
    // field stays unset.
    void average(const std::string &field, std::initializer_list<const char *> parts) {
        double sum = 0;
        int count = 0;
        for (const char *p : parts)
            if (const std::optional<double> s = scoreOf(p)) {
                sum += *s;
                ++count;
            }
        if (count > 0) out_.scores[field] = in_.nearestNc ? in_.nearestNc(sum / count) : sum / count;
    }

private:
    const ExcelStagingInput &in_;
    int row_;
    StagedScores &out_;
};

}  // namespace

// Turns the parser's blank date into an empty optional, so that an unreadable date leaves the
// staged DOB unset.
std::optional<dbf::Date> parseDayMonthYear(const std::string &text) {
    const dbf::Date date = core::parseDayMonthYear(text);
    if (date.isBlank()) return std::nullopt;
    return date;
}

std::string sexCode(const std::string &text) {
    const std::string u = upper(trimmedText(text));
    if (u == "F" || u == "FEMALE") return "F";
    if (u == "M" || u == "MALE") return "M";
    return {};
}

// Searches columns from 1 up without stopping, so the last match wins. An empty heading returns -1
// before it can be compared with blank heading cells.
int columnOfHeading(const ImportGrid &grid, int headingRow, const std::string &heading) {
    if (heading.empty()) return -1;
    int found = -1;
    for (int c = 1; c <= grid.columns; ++c)
        if (sameText(grid.cell(headingRow, c), heading, true)) found = c;
    return found;
}

std::vector<StagedScores> buildExcelStagedScores(const ExcelStagingInput &in) {
    std::vector<StagedScores> out;
    const auto upnColumn = in.columns.find("UPN");
    // Checked before the loop because the rows below dereference the grid and are identified by
    // UPN.
    if (!in.grid || upnColumn == in.columns.end()) return out;
    auto text = [&](int row, const char *field) -> std::string {
        const auto c = in.columns.find(field);
        return c == in.columns.end() ? std::string() : trimmedText(in.grid->cell(row, c->second));
    };
    // The lower bound of 1 covers a first data row that is still -1.
    for (int r = std::max(1, in.firstDataRow); r <= in.grid->rowCount(); ++r) {
        // A row without a UPN (a blank line, a spacer or total row) names no pupil to match.
        if (text(r, "UPN").empty()) continue;
        StagedScores s;
        s.row = r;
        s.upn = text(r, "UPN");
        s.surname = text(r, "SURNAME");
        s.forename = text(r, "FORENAME");
        if (in.columns.count("DOB")) s.dob = parseDayMonthYear(text(r, "DOB"));
        if (in.columns.count("SEX")) s.sex = sexCode(text(r, "SEX"));
        RowScores row(in, r, s);
        // Broad subjects go first and narrower columns overwrite them. With ENGLISH 20, SPK_LIST
        // 18 and SPEAKING 16, READING and WRITING get 20, LISTENING 18 and SPEAKING 16. Reordering
        // these calls changes the results.
        row.spread("ENGLISH", {"SPEAKING", "LISTENING", "READING", "WRITING"});
        row.self({"READING", "WRITING"});
        row.spread("SPK_LIST", {"SPEAKING", "LISTENING"});
        row.self({"SPEAKING", "LISTENING"});
        row.spread("MATHS", {"NUMBER", "USING", "SHAPE", "DATA"});
        row.self({"NUMBER", "USING", "SHAPE", "DATA"});
        row.spread("SCIENCE", {"SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC"});
        row.self({"SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT",
                  "MUSIC", "PE"});
        row.spread("PERS_SOC", {"INTERACT", "INDEPEND", "ATTENTION"});
        row.self({"INTERACT", "INDEPEND", "ATTENTION", "PSHE", "CITIZEN"});
        // The average comes first so that a score in the RE column itself replaces it; MFL works
        // the same way.
        row.average("RE", {"RE1", "RE2"});
        row.self({"RE"});
        row.average("MFL", {"MFL1", "MFL2", "MFL3", "MFL4"});
        row.self({"MFL"});
        out.push_back(std::move(s));
    }
    return out;
}

void writeStagingRows(core::TableComponent &staging, const std::vector<StagedScores> &rows,
                      const std::string &importYear, const PupilByUpn &pupil) {
    namespace f = fields::InterimCTF;
    // All rows are checked before zap, so an ImportError leaves the previous staging rows in
    // place. Length is counted in characters against the field's width, and the message carries
    // the grid row number.
    for (const StagedScores &s : rows)
        for (const auto &[text, field, width] : {std::tuple{&s.upn, "UPN", f::UPN.characters},
                                                 std::tuple{&s.surname, "SURNAME", f::SURNAME.characters},
                                                 std::tuple{&s.forename, "FORENAME", f::FORENAME.characters}}) {
            if (core::characterCount(*text) > static_cast<std::size_t>(width))
                throw ImportError(rowErrorText(s.row, field, "the value is longer than " + std::to_string(width) +
                                                                " characters - process aborted."));
            if (const std::string fault = identityTextFault(*text); !fault.empty())
                throw ImportError(rowErrorText(s.row, field, fault));
        }
    staging.zap();
    for (const StagedScores &s : rows) {
        staging.append();
        core::CursorRecord row(staging);
        // The pupil is looked up only for a 13-byte UPN. Otherwise, or when no pupil is found, the
        // row is still staged, without the PUPIL_ID and TARLO_ values.
        if (s.upn.size() == 13 && pupil)
            if (const std::optional<StagedPupil> p = pupil(s.upn)) {
                row.set(f::PUPIL_ID, p->pupilId);
                row.set(f::TARLO_UPN, p->upn);
                row.set(f::TARLO_SNM, p->surname);
                row.set(f::TARLO_FNM, p->forename);
                row.setValue(f::TARLO_DOB, p->dob);
                row.set(f::TARLO_SEX, p->sex);
                if (!p->className.empty()) row.set(f::CLASS, p->className);
            }
        row.set(f::UPN, s.upn);
        row.set(f::YEAR, importYear);
        row.set(f::SURNAME, s.surname);
        row.set(f::FORENAME, s.forename);
        if (s.dob) row.set(f::DOB, *s.dob);
        row.set(f::SEX, s.sex);
        // Score keys serve as field names here, so a target named in buildExcelStagedScores must
        // also be a field of the staging table.
        for (const auto &[aspect, score] : s.scores) row.setByName(aspect, dbf::Value::number(score));
        staging.post();
    }
}

}  // namespace tarlo::imports::assessment
