/*
 * Sums the rows of CompData.dbf up by group: a row of CompResults.dbf for each group that has
 * something to draw, the pupil lists behind its bars, and five lists across the whole analysis.
 * readRows passes through the table once, makes every pupil's line of text and keeps a few small
 * numbers per row, which it sorts into the order of the GRPGCSENAM tag. BuildCompResults walks
 * that order and drives Summary: startGroup and startBlock as the group or GCSE code changes, add
 * for each row, endGroup before the next group. The lists are filled by row number from one shared
 * PupilLineTexts, so row numbers and text lines must stay in step. The counters lie in the result
 * itself; some start again with each group and others run on to the end.
 */
#include "analysis/CompResults.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/CompDataNames.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Calculate.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"

namespace tarlo::analysis {

namespace {

using core::TableComponent;
namespace Out = fields::CompResults;
namespace In = fields::CompData;

constexpr const char *kIndent = "    ";
// Stands in for the last heading of a list that has none yet. An empty string would not do,
// because a group value can be empty and its heading would then be left out.
constexpr const char *kNoHeadingYet = "$$$$$$";

// What one CompData.dbf row says, as the lists need it.
struct PupilRow {
    double recnoField = 0;  // RECNO as stored
    std::string recno, schoolNum, learnDiff, otherNeed1, otherNeed2;
    std::string startLevel, endLevel, res1, res2;
    // One-letter codes in the first four. "Z" in pctl or res means a start or end is missing, and
    // "X" in either means the pair cannot be compared.
    std::string pctl, res, prog, qtl, groupKey, groupValue, usesGcse;
    int lvl1 = -1, lvl2 = -1, startPctl = -1, endPctl = -1;
    double end = 0, expected = 0;
};

// CompData.dbf's fields, found once: a row is read field by field 26 times a pupil. Its text
// fields are taken from the record's bytes as they lie, without a value made of each.
class RowReader {
public:
    // Holds references to the table and its field definitions, so the table must outlive the
    // reader.
    explicit RowReader(const TableComponent &t) : t_(t), defs_(t.fields()) {}

    // The current record, whose bytes are `data`.
    PupilRow read(const std::uint8_t *data) const {
        // The cursor must stand on the record that `data` points to: scores, and fields that are
        // not plain digits or text, are read through the cursor and not from the bytes.
        PupilRow r;
        r.recnoField = whole(data, recno_);
        r.recno = std::to_string(static_cast<long long>(r.recnoField));
        r.schoolNum = text(data, schoolNum_);
        r.learnDiff = text(data, learnDiff_);
        r.otherNeed1 = text(data, otherNeed1_);
        r.otherNeed2 = text(data, otherNeed2_);
        r.startLevel = text(data, startLevel_);
        r.endLevel = text(data, endLevel_);
        r.res1 = text(data, res1_);
        r.res2 = text(data, res2_);
        r.pctl = text(data, pctl_);
        r.res = text(data, res_);
        r.prog = text(data, prog_);
        r.qtl = text(data, qtl_);
        // Trimmed on the right alone, since leading blanks are part of the key and count in its
        // order.
        r.groupKey = core::trimmedRight(stored(data, groupKey_));
        r.groupValue = text(data, groupValue_);
        r.usesGcse = text(data, usesGcse_);
        r.lvl1 = static_cast<int>(whole(data, lvl1_));
        r.lvl2 = static_cast<int>(whole(data, lvl2_));
        r.startPctl = static_cast<int>(whole(data, startPctl_));
        r.endPctl = static_cast<int>(whole(data, endPctl_));
        r.end = number(end_);
        r.expected = number(expected_);
        return r;
    }

private:
    // A character field's bytes as stored; any other field's text as the cursor gives it.
    std::string stored(const std::uint8_t *data, int i) const {
        const dbf::FieldDef &f = defs_[static_cast<std::size_t>(i)];
        if (f.type != dbf::FieldType::Character) return t_.field(i).asText();
        return std::string(reinterpret_cast<const char *>(data + f.offset), static_cast<std::size_t>(f.width));
    }
    // Does the same as stored, but trims a view of the bytes, so no untrimmed string is built
    // first.
    std::string text(const std::uint8_t *data, int i) const {
        const dbf::FieldDef &f = defs_[static_cast<std::size_t>(i)];
        if (f.type != dbf::FieldType::Character) return core::trimmed(t_.field(i).asText());
        return core::trimmed(std::string_view(reinterpret_cast<const char *>(data + f.offset), static_cast<std::size_t>(f.width)));
    }
    double number(int i) const { return t_.field(i).asNumber(); }
    // A numeric field that holds a whole number, as its digits lie (blanks, a minus sign, up to
    // nine digits); anything else (blank, a fraction) as the cursor reads it.
    double whole(const std::uint8_t *data, int i) const {
        // For example, "  -12" skips two blanks, notes the sign, builds 1 and then 12, and returns
        // -12. "1.5" meets the point and goes to the cursor instead.
        const dbf::FieldDef &f = defs_[static_cast<std::size_t>(i)];
        if (f.type != dbf::FieldType::Numeric) return number(i);
        const char *p = reinterpret_cast<const char *>(data + f.offset);
        const char *const end = p + f.width;
        while (p != end && *p == ' ') ++p;
        const bool negative = p != end && *p == '-';
        if (negative) ++p;
        // An all-blank field ends up here with nothing left to read. The limit of nine digits
        // keeps the value at 999999999 or less, which fits a 32-bit long.
        if (p == end || end - p > 9) return number(i);
        long value = 0;
        for (; p != end; ++p) {
            if (*p < '0' || *p > '9') return number(i);
            value = value * 10 + (*p - '0');
        }
        return static_cast<double>(negative ? -value : value);
    }
    // A field the table lacks is refused here, as reading it would be.
    int at(const auto &f) const {
        const int i = t_.fieldIndex(f.name);
        if (i < 0 || static_cast<std::size_t>(i) >= defs_.size()) (void)t_.field(f.name);
        return i;
    }

    // These two must stay declared before the indexes: members are initialised in the order of
    // declaration, and at() uses both.
    const TableComponent &t_;
    const std::vector<dbf::FieldDef> &defs_;
    const int recno_ = at(In::RECNO);
    const int schoolNum_ = at(In::SCHOOL_NUM);
    const int learnDiff_ = at(In::LEARN_DIFF);
    const int otherNeed1_ = at(In::OTHERNEED1);
    const int otherNeed2_ = at(In::OTHERNEED2);
    const int startLevel_ = at(In::START_LVL);
    const int endLevel_ = at(In::END_LVL);
    const int res1_ = at(In::PG_RES_1);
    const int res2_ = at(In::PG_RES_2);
    const int pctl_ = at(In::PCTLSTATUS);
    const int res_ = at(In::RESSTATUS);
    const int prog_ = at(In::PROGSTATUS);
    const int qtl_ = at(In::QTLSTATUS);
    const int groupKey_ = at(In::GROUP_KEY);
    const int groupValue_ = at(In::GROUP_VAL);
    const int usesGcse_ = at(In::USES_GCSE);
    const int lvl1_ = at(In::PG_LVL_1);
    const int lvl2_ = at(In::PG_LVL_2);
    const int startPctl_ = at(In::START_PCTL);
    const int endPctl_ = at(In::END_PCTL);
    const int end_ = at(In::END);
    const int expected_ = at(In::EXPECTED);
};

// Both limits belong to the range: 3 and 97 are in, 2 and 98 are out, and so is -1.
bool inRange(int percentile) { return percentile >= 3 && percentile <= 97; }

// Any other status, a blank one included, gives an empty text, and appendMeasurement then leaves
// out the tag with its comma.
std::string quartileTag(const std::string &status) {
    if (status == "A") return "UQ";
    if (status == "B") return "MED";
    if (status == "C") return "LQ";
    if (status == "D") return "<LQ";
    if (status == "X") return "N/A";
    return {};
}

// Whole numbers as the lists show a change: a plus sign before any that is not negative.
void appendSigned(std::string &text, int n) {
    // Zero takes the sign too, so no change reads "+0".
    if (n >= 0) text += '+';
    text += std::to_string(n);
}

// Appends the text after the pupil's name: the Progression Materials part and the Tarlo part, or
// what is missing.
void appendMeasurement(std::string &text, const PupilRow &r) {
    // Missing data comes first, because the levels and percentiles below mean nothing without both
    // ends. "No level" is an empty level field; "no specific level" is a level that has no
    // progression-guidance result.
    if (r.pctl == "Z" || r.res == "Z") {
        const bool noStart = r.startLevel.empty(), noEnd = r.endLevel.empty();
        if (noStart && noEnd) {
            text += " no start or end level";
            return;
        }
        if (!noStart && !noEnd && r.res1.empty() && r.res2.empty()) {
            text += " no specific start or end level";
            return;
        }
        // Each end is described by itself and joined by a comma only when both have something to
        // say. With no start level, and an end level without a result, the line reads " no start
        // level, no specific end level". If neither end lacks anything, nothing is added.
        const std::string_view start = noStart ? " no start level" : r.res1.empty() ? " no specific start level" : "";
        const std::string_view end = noEnd ? " no end level" : r.res2.empty() ? " no specific end level" : "";
        text += start;
        if (!start.empty() && !end.empty()) text += ',';
        text += end;
        return;
    }
    // Levels 3 to 5 give "+2 Lvls", 5 to 4 give "-1 Lvl", and no change gives "+0 Lvls".
    const int levels = r.lvl2 - r.lvl1;
    text += "     PM: ";
    text += r.res1;
    text += " to ";
    text += r.res2;
    text += ", ";
    appendSigned(text, levels);
    text += std::abs(levels) == 1 ? " Lvl" : " Lvls";
    if (const std::string tag = quartileTag(r.qtl); !tag.empty()) {
        text += ", ";
        text += tag;
    }
    text += "     TARLO: ";
    // The status codes decide whether there is a comparison to show; the percentiles are looked at
    // afterwards just to name the end that is out of range (OOR).
    if (r.pctl != "X" && r.res != "X") {
        text += r.startLevel;
        text += " to ";
        text += r.endLevel;
        text += ", Pctl ";
        appendSigned(text, r.endPctl - r.startPctl);
        text += ", Pts ";
        text += core::WithPlusSign(core::FormatFixed(r.end - r.expected, 5, 2));
    } else if (!inRange(r.startPctl) && !inRange(r.endPctl)) {
        text += "start and end levels OOR";
    } else if (!inRange(r.startPctl)) {
        text += "start level OOR";
    } else {
        text += "end level OOR";
    }
}

// A family of stacked bands: each mark at the middle of its band, in per cent of the total.
template <std::size_t N>
std::array<double, N> markHeights(const std::array<int, N> &counts, int total) {
    // Counts of 2, 3 and 5 with a total of 10 give marks at 10, 35 and 75: half of the band itself
    // on top of all the bands below it. With a total of 0 the marks stay 0 and nothing is divided.
    std::array<double, N> marks{};
    if (total < 1) return marks;
    int below = 0;
    for (std::size_t k = 0; k < N; ++k) {
        marks[k] = (below + counts[k] / 2.0) * 100 / total;
        below += counts[k];
    }
    return marks;
}

// What the summaries count of one CompData.dbf row; a blank status is a blank.
struct RowStatus {
    std::uint32_t recno = 0;       // the record: equal keys stand in record order
    std::uint32_t prefix = 0;      // its GROUP_KEY+USES_GCSE+SCHOOL_NUM's rank among the distinct ones
    std::uint32_t groupValue = 0;  // its GROUP_VAL in SortedRows::groupValues
    // The first letter of each code is enough for Summary, which keeps the row small while all
    // rows are held in memory.
    char usesGcse = ' ', pctl = ' ', res = ' ', prog = ' ', qtl = ' ';
};

// CompData.dbf's rows read in one pass in record order, and their order in the GRPGCSENAM tag
// (GROUP_KEY+USES_GCSE+SCHOOL_NUM+FULLNAME, the key's bytes compared as the index compares
// them, equal keys by record). Walking the tag itself would visit the records with a stride of
// a whole group, so that either each block of records is decrypted again for every group or the
// whole table is kept decrypted beside the file's own pages.
struct SortedRows {
    std::vector<RowStatus> rows;        // in record order; row i is line i of the texts
    std::vector<std::uint32_t> order;   // rows in the tag's order
    std::vector<std::uint32_t> prefixKey;  // by prefix rank: its GROUP_KEY in groupKeys
    std::vector<std::string> groupKeys;    // trailing blanks dropped
    std::vector<std::string> groupValues;  // trimmed

    // The number returned is given in the order keys were first seen. It tells whether two rows
    // share a group, but not which group comes first.
    std::uint32_t keyOf(std::uint32_t row) const { return prefixKey[rows[row].prefix]; }
};

// Two field values without their trailing blanks, compared as the padded values compare.
int comparePadded(std::string_view a, std::string_view b) {
    // When the common part is equal, the rest of the longer value is compared with blanks, as if
    // the shorter were padded. "SMITH" comes before "SMITH, ANN" because a comma sorts after a
    // blank, while a byte below the blank would put the longer value first. With equal lengths the
    // rest is empty and the result is 0.
    const std::size_t common = std::min(a.size(), b.size());
    if (const int c = a.substr(0, common).compare(b.substr(0, common)); c != 0) return c;
    const std::string_view rest = a.size() > common ? a.substr(common) : b.substr(common);
    const int sign = a.size() > common ? 1 : -1;
    // The bytes are compared unsigned, so that accented letters above 127 sort after the blank and
    // not before it.
    for (const char ch : rest)
        if (ch != ' ') return static_cast<unsigned char>(ch) < static_cast<unsigned char>(' ') ? -sign : sign;
    return 0;
}

// Hashes a name by its bytes, so that a view of a name looks up the names held as strings.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Keeps a table in sequential natural order while it is read, and puts its order back.
class SequentialPass {
public:
    // `order` is the order to set afterwards, as the caller names it; it is not read from the
    // table. The record the table stood on is not kept either.
    SequentialPass(TableComponent &t, std::string order) : t_(t), order_(std::move(order)) {
        t_.setOrder("");
        t_.setSequential(true);
    }
    ~SequentialPass() {
        // An exception leaving a destructor would end the program, so a failure to put the order
        // back is swallowed.
        try {
            t_.setSequential(false);
            t_.setOrder(order_);
        } catch (...) {}
    }
    SequentialPass(const SequentialPass &) = delete;
    SequentialPass &operator=(const SequentialPass &) = delete;

private:
    TableComponent &t_;
    std::string order_;
};

// Numbers stand in for strings throughout: each distinct prefix, key, group value and name gets a
// number when first seen. Once all rows are read, the prefixes and names are renumbered by rank,
// so that the final sort compares integers.
SortedRows readRows(TableComponent &table, bool laModule, CompDataNames &names, PupilLineTexts &texts) {
    SortedRows out;
    const RowReader reader(table);
    const std::vector<dbf::FieldDef> &defs = table.fields();
    auto field = [&](const auto &f) -> const dbf::FieldDef & {
        // An absent field has a negative index, which turns into a huge one here, so at() throws
        // instead of reading beside the definitions.
        return defs.at(static_cast<std::size_t>(table.fieldIndex(f.name)));
    };
    // Must follow the order of the tag's expression, since the joined bytes are compared as one
    // key.
    const dbf::FieldDef *prefixFields[] = {&field(In::GROUP_KEY), &field(In::USES_GCSE), &field(In::SCHOOL_NUM)};
    const dbf::FieldDef &fullName = field(In::FULLNAME);

    // The map keeps its keys in unsigned byte order, but a rank is known only after the last row,
    // so the value holds the number by first appearance until then.
    std::map<std::string, std::uint32_t> prefixes;  // key bytes -> first seen; ranked below
    std::vector<std::uint32_t> prefixSeen;          // by first seen: its rank
    std::unordered_map<std::string, std::uint32_t> keys, values;
    std::vector<std::uint32_t> keyOfSeen;  // by prefix first seen: its GROUP_KEY
    // Each distinct name once (a pupil's name comes back in every group), and each row's.
    std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> nameIds;
    std::vector<std::uint32_t> nameOfRow;
    std::string prefix, line;
    {
        SequentialPass pass(table, "GRPGCSENAM");
        for (bool on = table.first(); on && !table.eof(); on = table.next()) {
            // Fetched again for each record, as the bytes belong to the current one.
            const std::uint8_t *data = table.record().data();
            prefix.clear();
            // The fields go in at full width with their blanks, so that each starts at a fixed
            // place in the key and a short value cannot run into the next field.
            for (const dbf::FieldDef *f : prefixFields)
                prefix.append(reinterpret_cast<const char *>(data + f->offset), static_cast<std::size_t>(f->width));
            const PupilRow r = reader.read(data);
            RowStatus s;
            s.recno = table.recno();
            // The size is taken before the insertion, so a new prefix gets the next free number,
            // and a known one keeps its own.
            auto [p, newPrefix] = prefixes.try_emplace(prefix, static_cast<std::uint32_t>(prefixes.size()));
            s.prefix = p->second;
            if (newPrefix) {
                // The group key is part of the prefix, so looking it up once per new prefix is
                // enough. The group value is not, and is looked up for each row below.
                auto k = keys.try_emplace(r.groupKey, static_cast<std::uint32_t>(keys.size())).first;
                // The number equals the count of stored texts only when the key was added just
                // now. This keeps groupKeys[n] the text of key number n.
                if (k->second == out.groupKeys.size()) out.groupKeys.push_back(r.groupKey);
                keyOfSeen.push_back(k->second);
            }
            auto v = values.try_emplace(r.groupValue, static_cast<std::uint32_t>(values.size())).first;
            if (v->second == out.groupValues.size()) out.groupValues.push_back(r.groupValue);
            s.groupValue = v->second;
            auto status = [](const std::string &text) { return text.empty() ? ' ' : text[0]; };
            s.usesGcse = status(r.usesGcse);
            s.pctl = status(r.pctl);
            s.res = status(r.res);
            s.prog = status(r.prog);
            s.qtl = status(r.qtl);
            // A view into the record's bytes; a copy is made only for a name not met before.
            std::string_view name(reinterpret_cast<const char *>(data + fullName.offset),
                                  static_cast<std::size_t>(fullName.width));
            // For a name of blanks alone, find_last_not_of returns npos, and adding 1 wraps it to
            // 0, which leaves an empty name.
            name = name.substr(0, name.find_last_not_of(' ') + 1);
            auto n = nameIds.find(name);
            if (n == nameIds.end()) n = nameIds.emplace(std::string(name), static_cast<std::uint32_t>(nameIds.size())).first;
            nameOfRow.push_back(n->second);

            line.clear();
            if (laModule) {
                line += r.schoolNum;
                line += ", ";
            }
            // The line shows the whole name where it can be read, while the sorting goes by the
            // cut FULLNAME, as the tag does.
            line += names.of(name, r.recnoField);
            line += ' ';
            line += core::DescribePupilNeeds(r.learnDiff, r.otherNeed1, r.otherNeed2);
            line += ':';
            appendMeasurement(line, r);
            // One line and one row are added for each record without exception. Leaving out either
            // would shift every later pupil to someone else's text.
            texts.add(r.recno, line);
            out.rows.push_back(s);
        }
    }

    // The prefixes ranked in byte order (std::map keeps them so).
    prefixSeen.resize(prefixes.size());
    out.prefixKey.resize(prefixes.size());
    std::uint32_t rank = 0;
    // If "B" was seen first and "A" second, the walk meets "A" (seen 1) and gives it rank 0, then
    // "B" (seen 0) with rank 1. prefixSeen then holds 1, 0.
    for (const auto &[bytes, seen] : prefixes) {
        prefixSeen[seen] = rank;
        out.prefixKey[rank] = keyOfSeen[seen];
        ++rank;
    }
    // From here on `prefix` is a rank; before this line it is the number by first appearance.
    for (RowStatus &s : out.rows) s.prefix = prefixSeen[s.prefix];

    // The distinct names ranked as the tag compares them (no two compare equal: their trailing
    // blanks are gone), so that the rows sort by numbers alone.
    std::vector<std::uint32_t> nameRank(nameIds.size());
    {
        // The views point at the keys of nameIds, so no name may be added while they are in use.
        std::vector<std::pair<std::string_view, std::uint32_t>> ranked;
        ranked.reserve(nameIds.size());
        for (const auto &[text, id] : nameIds) ranked.emplace_back(text, id);
        std::sort(ranked.begin(), ranked.end(),
                  [](const auto &a, const auto &b) { return comparePadded(a.first, b.first) < 0; });
        for (std::uint32_t r = 0; r < ranked.size(); ++r) nameRank[ranked[r].second] = r;
    }
    // Replaces each row's name number by its rank, in place.
    for (std::uint32_t &n : nameOfRow) n = nameRank[n];

    out.order.resize(out.rows.size());
    for (std::uint32_t i = 0; i < out.order.size(); ++i) out.order[i] = i;
    // The record number settles every tie, so no two rows are equal and the result does not depend
    // on std::sort, which does not keep equal elements in order.
    std::sort(out.order.begin(), out.order.end(), [&out, &nameOfRow](std::uint32_t a, std::uint32_t b) {
        const RowStatus &x = out.rows[a], &y = out.rows[b];
        if (x.prefix != y.prefix) return x.prefix < y.prefix;
        if (nameOfRow[a] != nameOfRow[b]) return nameOfRow[a] < nameOfRow[b];
        return x.recno < y.recno;
    });
    return out;
}

// The five whole-analysis lists, each with the group value it was last headed with.
enum WholeList { Missing, OutOfRange, Comparable, Progress, Quartile, kWholeLists };

// Holds the state of the group being read, and writes to the result as rows arrive. It relies on
// rows coming sorted by group and then by GCSE code, and it keeps references to the request, the
// result and the abbreviations, which must outlive it.
class Summary {
public:
    Summary(const std::vector<std::string> &abbreviations, const ComparisonPoint &end, const CompResultsRequest &request,
            CompResults &out, std::shared_ptr<const PupilLineTexts> texts)
        : abbreviations_(abbreviations), request_(request), out_(out), texts_(std::move(texts)) {
        // When each bar is a group or subject, the whole-analysis lists get a heading per group
        // and their lines are indented one step more.
        barsAreGroups_ = request.bySubject || (request.byGroup && request.grouped);
        // An end point with offset 0 is worded as a result, one with offset 1 as a target.
        const bool result = end.offset < 1;
        captions_ = {result ? "Pupils for whom KS4 result based on GCSE result"
                            : "Pupils for whom KS4 target based on predicted GCSE grade",
                     result ? "Pupils for whom KS4 result based on P Level or NC Level"
                            : "Pupils for whom KS4 target based on P Level or NC Level",
                     result ? "Pupils for whom KS4 result basis undefined" : "Pupils for whom KS4 target basis undefined"};
        for (std::string &h : lastHeading_) h = kNoHeadingYet;
    }

    void startGroup(const std::string &groupKey, const std::string &groupValue) {
        // Clears the lists and counts of the group before, so endGroup must already have stored
        // them.
        group_ = {};
        groupKey_ = groupKey;
        groupValue_ = groupValue;
        const std::vector<std::string> &abbreviations = abbreviations_;
        // Captions by GCSE basis apply to every group when grouping pupils, and otherwise just to
        // the groups named by the first two subject abbreviations. The size checks allow a shorter
        // list.
        split_ = request_.splitKs4Basis &&
                 (request_.byGroup ||
                  (abbreviations.size() > 0 && groupValue == core::trimmed(abbreviations[0])) ||
                  (abbreviations.size() > 1 && groupValue == core::trimmed(abbreviations[1])));
    }

    void startBlock(char usesGcse) {
        caption_ = usesGcse == 'A' ? captions_[0] : usesGcse == 'B' ? captions_[1] : captions_[2];
        listCaption_ = (barsAreGroups_ ? kIndent : "") + caption_;
        // A caption is not written here but owed. Each list writes it before its first line of the
        // block, so a list that gets no line gets no stray caption.
        wholeOwes_.fill(true);
        for (auto &owes : barOwes_) owes.fill(true);
    }

    // A row's statuses (blank when the field is) and its line among the build's texts.
    void add(const RowStatus &r, std::uint32_t row) {
        // The indent follows the headings above a line. With both captions and group headings, a
        // line in a bar's list is indented 1, in a captioned whole list 2, and in a whole list
        // without captions 1.
        const int split = split_ ? 1 : 0;
        const Line bandLine{row, split};
        const Line listLine{row, barsAreGroups_ ? split + 1 : split};
        const Line plainLine{row, barsAreGroups_ ? 1 : 0};

        // A pupil without both ends is counted as missing and nowhere else. Any other pupil goes
        // through the three tests below independently, and may count under progress, quartile and
        // comparison together.
        if (r.pctl == 'Z' || r.res == 'Z') {
            ++out_.counters.CountMissingData;
            addWhole(Missing, plainLine, false);
            return;
        }
        if (r.prog != 'Y') {
            // A to D fall in bands 4 to 1, and any other code, a blank one too, in band 0.
            const int band = r.prog == 'A' ? 4 : r.prog == 'B' ? 3 : r.prog == 'C' ? 2 : r.prog == 'D' ? 1 : 0;
            ++group_.prog[static_cast<std::size_t>(band)];
            ++group_.progTotal;
            ++out_.counters.CountProgress;
            addWhole(Progress, listLine, true);
            addBar(1, band, bandLine);
            // The list after the last band, 5 here and 4 for the quartiles, takes every pupil of
            // the family.
            addBar(1, 5, bandLine);
        }
        if (r.qtl != 'X' && r.qtl != 'Y') {
            const int band = r.qtl == 'A' ? 3 : r.qtl == 'B' ? 2 : r.qtl == 'C' ? 1 : 0;
            ++group_.qtl[static_cast<std::size_t>(band)];
            ++group_.qtlTotal;
            ++out_.counters.CountQuartile;
            addWhole(Quartile, listLine, true);
            addBar(2, band, bandLine);
            addBar(2, 4, bandLine);
        }
        if (r.pctl != 'X' && r.res != 'X') {
            AnalysisCounters &c = out_.counters;
            // Three counts of the same pupils with different lives: the first is zeroed for each
            // group, the second is never zeroed here, and the third decides in endGroup whether
            // the group is drawn.
            ++c.CountComparable;
            ++c.CountComparableTotal;
            ++group_.comparable;
            if (r.res == 'A') ++c.CountAboveResult;
            if (r.res == 'B') ++c.CountBelowResult;
            if (r.pctl == 'A') ++c.CountAbovePctl;
            if (r.pctl == 'B') ++c.CountMeetsPctl;
            if (r.pctl == 'C') ++c.CountBelowPctl;
            addWhole(Comparable, listLine, true);
            // Lists 0 to 2 are for the score (all, above, below) and 3 to 6 for the percentile
            // (all, above, meets, below). A pupil with another code is still in both "all" lists.
            addBar(0, 0, bandLine);
            addBar(0, 3, bandLine);
            if (r.res == 'A' || r.res == 'B') addBar(0, r.res == 'A' ? 1 : 2, bandLine);
            if (r.pctl == 'A' || r.pctl == 'B' || r.pctl == 'C') addBar(0, r.pctl == 'A' ? 4 : r.pctl == 'B' ? 5 : 6, bandLine);
        } else {
            ++out_.counters.CountOutOfRange;
            addWhole(OutOfRange, plainLine, false);
        }
    }

    // Stores the group's lists and writes its row, unless nothing of it can be drawn.
    void endGroup(TableComponent &results) {
        const AnalysisCounters &c = out_.counters;
        // A group whose pupils are all missing or out of range gets neither a row nor a bar
        // number, so BAR_INDEX runs on without gaps.
        if (group_.comparable == 0 && group_.progTotal == 0 && group_.qtlTotal == 0) return;
        // Starts from -1, so the first group drawn is bar 0. The number stored in BAR_INDEX is
        // also the place of the group's lists in the three vectors.
        const auto bar = static_cast<std::size_t>(++barIndex_);
        out_.ComparisonBarPupilLists.at(bar) = std::move(group_.comparison);
        out_.ProgressBarPupilLists.at(bar) = std::move(group_.progress);
        out_.QuartileBarPupilLists.at(bar) = std::move(group_.quartile);

        // The counts go in from the bottom of the stack upwards, as markHeights adds up what lies
        // below. They are still this group's, because the counters are reset only after endGroup.
        const auto resultMarks = markHeights<2>({c.CountBelowResult, c.CountAboveResult}, c.CountComparable);
        const auto pctlMarks = markHeights<3>({c.CountBelowPctl, c.CountMeetsPctl, c.CountAbovePctl}, c.CountComparable);
        const auto progMarks = markHeights<5>(group_.prog, group_.progTotal);
        const auto qtlMarks = markHeights<4>(group_.qtl, group_.qtlTotal);

        core::EditGuard guard(results);
        results.append();
        core::CursorRecord row(results);
        row.set(Out::GROUP_KEY, core::trimmedRight(groupKey_));
        row.set(Out::GROUP_VAL, groupValue_);
        row.set(Out::GROUP_CNT, c.CountComparable);
        row.set(Out::BAR_INDEX, barIndex_);
        row.set(Out::BELOW_RES, c.CountBelowResult);
        row.set(Out::ABOVE_RES, c.CountAboveResult);
        row.set(Out::BELOW_PCT, c.CountBelowPctl);
        row.set(Out::MEETS_PCT, c.CountMeetsPctl);
        row.set(Out::ABOVE_PCT, c.CountAbovePctl);
        row.set(Out::BEL_R_MK_Y, resultMarks[0]);
        row.set(Out::ABV_R_MK_Y, resultMarks[1]);
        row.set(Out::BEL_P_MK_Y, pctlMarks[0]);
        row.set(Out::MTS_P_MK_Y, pctlMarks[1]);
        row.set(Out::ABV_P_MK_Y, pctlMarks[2]);
        row.set(Out::PROG_CNT, group_.progTotal);
        // Listed in band order, so that field k matches group_.prog[k] and its mark.
        const decltype(Out::PROG_0) progCounts[] = {Out::PROG_0, Out::PROG_1, Out::PROG_2, Out::PROG_3, Out::PROG_4};
        const decltype(Out::PROG_MK_0) progMarkFields[] = {Out::PROG_MK_0, Out::PROG_MK_1, Out::PROG_MK_2,
                                                           Out::PROG_MK_3, Out::PROG_MK_4};
        for (std::size_t k = 0; k < 5; ++k) {
            row.set(progCounts[k], group_.prog[k]);
            row.set(progMarkFields[k], progMarks[k]);
        }
        row.set(Out::QTL_CNT, group_.qtlTotal);
        const decltype(Out::QTL_0) qtlCounts[] = {Out::QTL_0, Out::QTL_1, Out::QTL_2, Out::QTL_3};
        const decltype(Out::QTL_MK_0) qtlMarkFields[] = {Out::QTL_MK_0, Out::QTL_MK_1, Out::QTL_MK_2, Out::QTL_MK_3};
        for (std::size_t k = 0; k < 4; ++k) {
            row.set(qtlCounts[k], group_.qtl[k]);
            row.set(qtlMarkFields[k], qtlMarks[k]);
        }
        results.post();
    }

    // Per-group counters start again with each group.
    void resetGroupCounters() {
        // Just these six belong to a group. The missing, out-of-range, progress, quartile and
        // comparable-total counts run over the whole analysis. No reset follows the last group, so
        // its six counts stay in the result.
        AnalysisCounters &c = out_.counters;
        c.CountComparable = c.CountBelowResult = c.CountAboveResult = 0;
        c.CountBelowPctl = c.CountMeetsPctl = c.CountAbovePctl = 0;
    }

private:
    struct Line {
        std::uint32_t row;
        int indents;
    };
    struct Group {
        int comparable = 0, progTotal = 0, qtlTotal = 0;
        std::array<int, 5> prog{};
        std::array<int, 4> qtl{};
        ComparisonBarLists comparison;
        ProgressBarLists progress;
        QuartileBarLists quartile;
    };

    PupilList &whole(WholeList list) {
        switch (list) {
        case Missing: return out_.MissingDataPupilList;
        case OutOfRange: return out_.OutOfRangePupilList;
        case Comparable: return out_.ComparablePupilList;
        case Progress: return out_.ProgressPupilList;
        default: return out_.QuartilePupilList;
        }
    }

    void addWhole(WholeList list, Line line, bool takesResultType) {
        PupilList &l = whole(list);
        // A heading is written when the first line of a group reaches this list, so a list skips
        // groups it has no pupil of. The comparison is by group value, not key: neighbouring
        // groups with the same value share one heading.
        if (barsAreGroups_ && lastHeading_[list] != groupValue_) {
            lastHeading_[list] = groupValue_;
            if (request_.bySubject)
                l.push_back("Heading=" + core::upperAscii(groupValue_));
            else
                l.push_back("GroupName=" + request_.groupCaption + (groupValue_.empty() ? "Null" : groupValue_));
        }
        // Missing and out-of-range pupils are added with takesResultType false, so those two lists
        // never carry a caption.
        if (split_ && takesResultType && wholeOwes_[list]) l.push_back("ResultType=" + listCaption_);
        wholeOwes_[list] = false;
        l.addRow(texts_, line.row, line.indents);
    }

    // family 0 comparison, 1 progress, 2 quartiles.
    void addBar(int family, int band, Line line) {
        // A bar's list belongs to a single group and so needs no group heading, only the caption,
        // without indent.
        PupilList &l = family == 0   ? group_.comparison[static_cast<std::size_t>(band)]
                       : family == 1 ? group_.progress[static_cast<std::size_t>(band)]
                                     : group_.quartile[static_cast<std::size_t>(band)];
        bool &owes = barOwes_[static_cast<std::size_t>(family)][static_cast<std::size_t>(band)];
        if (split_ && owes) l.push_back("ResultType=" + caption_);
        owes = false;
        l.addRow(texts_, line.row, line.indents);
    }

    const std::vector<std::string> &abbreviations_;
    const CompResultsRequest &request_;
    CompResults &out_;
    std::shared_ptr<const PupilLineTexts> texts_;
    bool barsAreGroups_ = false;
    std::array<std::string, 3> captions_;
    std::array<std::string, kWholeLists> lastHeading_;
    int barIndex_ = -1;

    Group group_;
    std::string groupKey_, groupValue_;
    bool split_ = false;
    std::string caption_, listCaption_;
    std::array<bool, kWholeLists> wholeOwes_{};
    // Seven places fit the largest family, the comparison; progress uses six of them and quartiles
    // five.
    std::array<std::array<bool, 7>, 3> barOwes_{};
};

}  // namespace

CompResults BuildCompResults(const CompResultsParts &parts, const ComparisonPoint &end, const CompResultsRequest &request) {
    CompResults out;
    TableComponent &rows = parts.compData;
    TableComponent &results = parts.compResults;
    // Filled here, then handed on as const: the lists are given this shared pointer with each row.
    auto texts = std::make_shared<PupilLineTexts>();
    SortedRows sorted;
    {
        // The block ends the life of `names` as soon as the rows are read, which puts the
        // current-year table back on its record before any result is written.
        CompDataNames names(parts.names);
        sorted = readRows(rows, parts.laModule, names, *texts);
    }

    std::size_t groups = 0;
    // Rows of one key stand together, because the key leads the sort prefix, so counting the
    // changes counts the groups. This is an upper limit for the bars: groups that are not drawn
    // leave empty lists at the end.
    for (std::size_t i = 0; i < sorted.order.size(); ++i)
        if (i == 0 || sorted.keyOf(sorted.order[i]) != sorted.keyOf(sorted.order[i - 1])) ++groups;
    out.ComparisonBarPupilLists.resize(groups);
    out.ProgressBarPupilLists.resize(groups);
    out.QuartileBarPupilLists.resize(groups);

    // Emptied only once CompData.dbf has been read in full. If it had no rows, the loop below does
    // nothing and the results stay empty.
    results.zap();
    Summary summary(parts.subjectAbbreviations, end, request, out, std::move(texts));
    bool inGroup = false;
    std::uint32_t groupKey = 0;
    char block = 0;
    for (const std::uint32_t row : sorted.order) {
        const RowStatus &r = sorted.rows[row];
        const std::uint32_t key = sorted.keyOf(row);
        if (!inGroup || key != groupKey) {
            // The order matters: endGroup reads the counters that resetGroupCounters clears, and
            // startGroup drops the lists that endGroup stores.
            if (inGroup) summary.endGroup(results);
            summary.resetGroupCounters();
            // The group is named by the value of its first row in sorted order.
            summary.startGroup(sorted.groupKeys[key], sorted.groupValues[r.groupValue]);
            groupKey = key;
            inGroup = true;
            block = r.usesGcse;
            // Needed even when the new group begins with the same code as the last one ended with,
            // since its lists owe their captions afresh.
            summary.startBlock(block);
        } else if (r.usesGcse != block) {
            block = r.usesGcse;
            summary.startBlock(block);
        }
        summary.add(r, row);
    }
    // No later row closes the last group, so it is closed here.
    if (inGroup) summary.endGroup(results);
    // Read back from the table after the last post, so that the bars hold what was stored.
    out.bars = readCompResultsRows(results);
    return out;
}

}  // namespace tarlo::analysis
