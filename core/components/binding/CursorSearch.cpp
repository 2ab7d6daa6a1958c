/*
 * Plans and runs a prefix search against the active index tag. keyParts() measures the tag's key
 * expression from the left, planPrefixSearch() looks for the wanted field among those parts and
 * adds up the bytes before it, and locatePrefix() seeks with that offset, or hands the search to
 * the cursor's own locate when the key cannot serve. Index probing happens under a QuietWalk and
 * yields just a record number; the real move follows once the walk has ended.
 * firstFieldOfExpression() stands apart and only picks out a name.
 */
#include "core/components/binding/CursorSearch.h"
#include "core/base/Text.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/components/binding/CursorRows.h"
#include "core/dbf/expr/Expression.h"

namespace tarlo::components {

using core::upperAscii;

namespace {

std::string stripBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

// Splits at '+' outside brackets and quotes.
std::vector<std::string> topLevelTerms(const std::string &e) {
    // SCHOOL+STR(A+B,5) gives SCHOOL and STR(A+B,5). Empty text gives one empty term, which
    // keyParts() rejects.
    std::vector<std::string> out;
    int depth = 0;
    char quote = 0;
    std::string cur;
    for (char c : e) {
        // Inside quotes only the same quote mark counts, so a plus or bracket in a literal splits
        // nothing.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == '+' && depth == 0) {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.push_back(cur);
    return out;
}

bool isIdentifier(const std::string &s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

struct KeyPart {
    std::string field;  // empty for a part that is no plain field
    int width = -1;     // bytes; -1 when unknown
    bool upper = false;
};

// The key's parts in order, as far as they can be told: character fields, UPPER(...) of
// character fields and STR(x,n...). Stops at the first part it cannot measure.
std::vector<KeyPart> keyParts(const dbf::Cursor &cursor, std::string_view expression) {
    std::vector<KeyPart> parts;
    auto addField = [&](const std::string &name, bool upper) {
        const int i = cursor.schema().indexOf(name);
        if (i < 0 || cursor.schema().field(i).type != dbf::FieldType::Character) return false;
        parts.push_back({name, cursor.schema().field(i).width, upper});
        return true;
    };
    for (const std::string &raw : topLevelTerms(upperAscii(stripBlanks(expression)))) {
        if (isIdentifier(raw)) {
            if (!addField(raw, false)) break;
            continue;
        }
        if (raw.starts_with("UPPER(") && raw.ends_with(")")) {
            bool ok = true;
            // The six characters of UPPER( and the closing bracket come off. Fields added before a
            // failing one stay in the list, since their widths are still known.
            for (const std::string &inner : topLevelTerms(raw.substr(6, raw.size() - 7)))
                if (!isIdentifier(inner) || !addField(inner, true)) {
                    ok = false;
                    break;
                }
            if (!ok) break;
            continue;
        }
        if (raw.starts_with("STR(") && raw.ends_with(")")) {
            const std::string args = raw.substr(4, raw.size() - 5);
            const auto comma = args.find(',');
            if (comma == std::string::npos) break;
            const std::string rest = args.substr(comma + 1);
            // atoi() stops at the next comma: STR(X,10,2) leaves 10,2 here and gives a width of
            // 10.
            const int width = std::atoi(rest.c_str());
            if (width <= 0) break;
            // Without a field name the part never matches a search, but its width still counts
            // towards the offset.
            parts.push_back({{}, width, false});
            continue;
        }
        break;
    }
    return parts;
}

std::optional<dbf::index::TagInfo> activeTag(const dbf::Cursor &cursor) {
    const std::string order = cursor.order();
    if (order.empty()) return std::nullopt;
    for (dbf::index::TagInfo &t : cursor.tags())
        if (upperAscii(t.name) == upperAscii(order)) return std::move(t);
    return std::nullopt;
}

// The least key after every key that starts with `prefix`; none when all bytes are 0xFF.
std::optional<std::string> successor(std::string prefix) {
    // AB gives AC; A followed by 0xFF gives B, as a full byte is dropped and the one before it
    // raised.
    while (!prefix.empty()) {
        unsigned char &last = reinterpret_cast<unsigned char &>(prefix.back());
        if (last != 0xFF) {
            ++last;
            return prefix;
        }
        prefix.pop_back();
    }
    return std::nullopt;
}

}  // namespace

std::string firstFieldOfExpression(const dbf::Cursor &cursor, std::string_view expression) {
    const std::string e = upperAscii(expression);
    std::string word;
    auto check = [&]() -> bool { return !word.empty() && cursor.schema().indexOf(word) >= 0; };
    for (char c : e) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
            continue;
        }
        // A word directly before a bracket is taken as a function name: in
        // UPPER(SURNAME+FORENAME), UPPER is passed over and SURNAME is returned at the plus.
        if (c != '(' && check()) return word;
        word.clear();
    }
    return check() ? word : std::string();
}

PrefixSearch planPrefixSearch(const dbf::Cursor &cursor, std::string_view field, bool caseInsensitive) {
    const std::optional<dbf::index::TagInfo> tag = activeTag(cursor);
    // locatePrefix() steps forward through ascending text keys, so other tags get the default
    // plan, Scan.
    if (!tag || tag->keyType != dbf::index::KeyType::Character || tag->descending || tag->custom) return {};
    int leading = 0;
    for (const KeyPart &p : keyParts(cursor, tag->expression)) {
        if (!p.field.empty() && upperAscii(p.field) == upperAscii(field)) {
            const bool upperKey = p.upper || tag->caseInsensitive;
            // The key must fold case just as the search does: an upper-case key cannot tell Smith
            // from SMITH, and a mixed-case key keeps them apart.
            if (upperKey != caseInsensitive) return {};
            // For STR(SCHOOL,4)+UPPER(SURNAME), a case-insensitive search of SURNAME gives
            // SkipSeek with 4 leading bytes.
            return {leading == 0 ? PrefixPlan::Seek : PrefixPlan::SkipSeek, leading};
        }
        if (p.width < 0) break;
        leading += p.width;
    }
    return {};
}

bool locatePrefix(dbf::Cursor &cursor, std::string_view field, std::string_view text, bool caseInsensitive) {
    const int fi = cursor.fieldIndex(field);
    const dbf::FieldDef &def = cursor.schema().field(fi);
    // Longer text cannot match, and in a key of SURNAME+FORENAME it would run on into FORENAME.
    if (text.size() > static_cast<std::size_t>(def.width)) return false;
    const PrefixSearch plan = planPrefixSearch(cursor, field, caseInsensitive);
    if (plan.plan == PrefixPlan::Scan || cursor.state() != dbf::CursorState::Browse) {
        dbf::LocateOptions o;
        o.partial = true;
        o.caseInsensitive = caseInsensitive;
        return cursor.locate(field, dbf::Value::text(std::string(text)), o);
    }

    const std::string key = caseInsensitive ? dbf::expr::upperUtf8(text) : std::string(text);
    const std::string tag = cursor.order();
    std::uint32_t found = 0;
    {
        QuietWalk walk(cursor);
        if (plan.plan == PrefixPlan::Seek) {
            if (cursor.seek(key, dbf::SeekMode::Partial)) found = cursor.recno();
        } else if (cursor.first()) {
            // One leading part (a school) at a time, in key order: the first part holding a
            // match holds the first match of the whole order.
            const auto width = static_cast<std::size_t>(plan.leadingBytes);
            std::string lead = cursor.keyValue(tag).substr(0, width);
            for (;;) {
                // With keys 01ADAMS, 01SMITH, 02BROWN, 02JONES and the text JO, 01JO lands on
                // 01SMITH, still in part 01; the successor 02 leads to 02BROWN, and 02JO then
                // finds 02JONES. A seek that lands in a later part at once needs no successor.
                if (cursor.seek(lead + key, dbf::SeekMode::Soft)) {
                    found = cursor.recno();
                    break;
                }
                if (cursor.recno() == 0) break;  // nothing follows
                std::string next = cursor.keyValue(tag).substr(0, width);
                if (next == lead) {
                    // Still in this part, past where the match would be: on to the next part.
                    const std::optional<std::string> after = successor(lead);
                    if (!after) break;
                    cursor.seek(*after, dbf::SeekMode::Soft);
                    if (cursor.recno() == 0) break;
                    next = cursor.keyValue(tag).substr(0, width);
                }
                lead = std::move(next);
            }
        }
    }
    if (found == 0) return false;
    // Done outside the walk, which has put the cursor back by now, so the handlers see one move
    // from the start to the match.
    cursor.goTo(found);
    return true;
}

}  // namespace tarlo::components
