/*
 * Scans the text once from left to right, choosing a branch by the first character after any
 * blanks and appending one token per round. Every branch must leave the index just past its token,
 * because the shared tail cuts the spelling from it. Tokens are added to whatever the vector
 * already holds, and those found before a failure stay in it. Spellings are views, so the scanned
 * text must outlive the tokens.
 */
#include "Lexer.h"

#include <charconv>
#include <cstdio>

#include "core/dbf/Text.h"

namespace tarlo::dbf::expr::detail {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Printable characters are quoted; blanks, control bytes and the bytes of UTF-8 sequences are
// shown in hex, so that a message never holds part of a character.
std::string describe(char c) {
    auto u = static_cast<unsigned char>(c);
    char buf[16];
    if (u >= 0x21 && u < 0x7F)
        std::snprintf(buf, sizeof buf, "'%c'", c);
    else
        std::snprintf(buf, sizeof buf, "byte 0x%02X", u);
    return buf;
}

}  // namespace

bool tokenize(std::string_view text, std::vector<Token> &tokens, LexError &error) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Returns false so that a branch can record the error and leave in one statement.
    auto fail = [&](std::size_t pos, std::string what) {
        error = {static_cast<int>(pos), std::move(what)};
        return false;
    };
    while (true) {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
        Token t;
        // Taken after the blanks are skipped; the End token therefore sits at the text's length,
        // even after trailing blanks.
        t.pos = static_cast<int>(i);
        if (i >= n) {
            tokens.push_back(std::move(t));
            return true;
        }
        const std::size_t start = i;
        const char c = text[i];
        auto single = [&](Tok kind, std::size_t len) {
            t.kind = kind;
            i += len;
        };
        // A leading point needs a digit after it, which separates .5 from dotted words such as .T.
        if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
            while (i < n && isDigit(text[i])) ++i;
            // The point is taken only when a digit follows, so 5.AND. gives the number 5 and then
            // the operator.
            if (i + 1 < n && text[i] == '.' && isDigit(text[i + 1])) {
                ++i;
                while (i < n && isDigit(text[i])) ++i;
            }
            t.kind = Tok::Number;
            auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + i, t.number);
            // Also reached when the digits are too many for a double's range.
            if (ec != std::errc() || ptr != text.data() + i) return fail(start, "invalid number");
        } else if (isAlpha(c)) {
            while (i < n && (isAlpha(text[i]) || isDigit(text[i]))) ++i;
            t.kind = Tok::Name;
            t.text.reserve(i - start);
            for (std::size_t k = start; k < i; ++k) t.text += upperAscii(text[k]);
        } else if (c == '"' || c == '\'' || c == '[') {
            const char close = c == '[' ? ']' : c;
            // There are no escapes and brackets do not nest: the first closing character ends the
            // string, so [a[b] holds a[b.
            std::size_t end = text.find(close, i + 1);
            if (end == std::string_view::npos) return fail(start, "unterminated string");
            t.kind = Tok::String;
            t.text.assign(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '.') {
            std::size_t k = i + 1;
            while (k < n && isAlpha(text[k])) ++k;
            std::string word;
            for (std::size_t m = i + 1; m < k; ++m) word += upperAscii(text[m]);
            // k must stand on the closing point; .AND without it fails at the position of its
            // first point.
            if (k >= n || text[k] != '.' || word.empty()) return fail(start, "unexpected '.'");
            if (word == "AND")
                t.kind = Tok::And;
            else if (word == "OR")
                t.kind = Tok::Or;
            else if (word == "NOT")
                t.kind = Tok::Not;
            else if (word == "T" || word == "Y")
                t.kind = Tok::True;
            else if (word == "F" || word == "N")
                t.kind = Tok::False;
            else
                return fail(start, "unknown operator '." + word + ".'");
            i = k + 1;
        } else {
            // The zero byte stands in at the end of the text and matches no second operator
            // character.
            const char next = i + 1 < n ? text[i + 1] : '\0';
            switch (c) {
            case '(': single(Tok::LParen, 1); break;
            case ')': single(Tok::RParen, 1); break;
            case ',': single(Tok::Comma, 1); break;
            case '+': single(Tok::Plus, 1); break;
            case '-': single(Tok::Minus, 1); break;
            case '*': single(Tok::Star, 1); break;
            case '/': single(Tok::Slash, 1); break;
            case '$': single(Tok::Dollar, 1); break;
            case '#': single(Tok::Ne, 1); break;
            // The longer operator is tried first, otherwise == would come out as two Eq tokens.
            case '=': next == '=' ? single(Tok::ExactEq, 2) : single(Tok::Eq, 1); break;
            case '!': next == '=' ? single(Tok::Ne, 2) : single(Tok::Not, 1); break;
            case '<':
                if (next == '>')
                    single(Tok::Ne, 2);
                else
                    next == '=' ? single(Tok::Le, 2) : single(Tok::Lt, 1);
                break;
            case '>': next == '=' ? single(Tok::Ge, 2) : single(Tok::Gt, 1); break;
            default: return fail(start, "unexpected " + describe(c));
            }
        }
        // For strings this includes the delimiters, which the token's text leaves out.
        t.spelling = text.substr(start, i - start);
        tokens.push_back(std::move(t));
    }
}

}  // namespace tarlo::dbf::expr::detail
