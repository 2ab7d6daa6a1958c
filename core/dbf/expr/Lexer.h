#pragma once
// Splits an xBase expression into tokens. Positions are 0-based byte offsets into the text.

#include <string>
#include <string_view>
#include <vector>

namespace tarlo::dbf::expr::detail {

enum class Tok {
    End,
    Number,
    String,
    Name,
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,       // =
    ExactEq,  // ==
    Ne,       // <> # !=
    Lt,
    Le,
    Gt,
    Ge,
    Dollar,
    Not,  // .NOT. !
    And,
    Or,
    True,
    False,
};

struct Token {
    Tok kind = Tok::End;
    int pos = 0;
    std::string_view spelling;  // as written
    std::string text;           // String: the value; Name: upper-cased
    double number = 0.0;
};

// The first failure found while scanning.
struct LexError {
    int pos;
    std::string what;
};

// Fills `tokens` (ending with Tok::End) or returns false and sets `error`.
bool tokenize(std::string_view text, std::vector<Token> &tokens, LexError &error);

}  // namespace tarlo::dbf::expr::detail
