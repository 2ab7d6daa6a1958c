/*
 * Compiles the text of an expression into a tree of typed nodes by recursive descent. The text is
 * split into tokens first; then one method per level of precedence, from parseOr down to
 * parsePrimary, parses its operands through the next tighter level. Each node built passes through
 * finish(), which settles depth, width and constness, so a parent can check its children's types
 * and add up their widths as soon as it has them. Errors leave by fail(), which throws with the
 * position in the text.
 */
#include "Compiler.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "Lexer.h"
#include "core/dbf/Text.h"

namespace tarlo::dbf::expr::detail {
namespace {

// Deep enough for any real key or filter, shallow enough that evaluation never runs out of stack.
constexpr int kMaxDepth = 200;

const char *typeName(ValueType t) {
    switch (t) {
    case ValueType::Text: return "text";
    case ValueType::Number: return "number";
    case ValueType::Date: return "date";
    case ValueType::Logical: return "logical";
    }
    return "?";
}

// Worded to follow "must be" in the message about a wrong argument.
const char *withArticle(ValueType t) {
    switch (t) {
    case ValueType::Text: return "text";
    case ValueType::Number: return "a number";
    case ValueType::Date: return "a date";
    case ValueType::Logical: return "logical";
    }
    return "?";
}

// Argument kinds: C text, N number, D date, L logical, * any, = the type of the argument before.
struct Function {
    std::string_view name;
    Fn fn;
    // One letter per argument, so its length is also the most arguments the function takes.
    std::string_view args;
    // The letters past this many are optional: STR, with "NNN" and 1, takes one to three numbers.
    int required;
};

// Names are matched whole, and two may share one Fn, as TRIM and RTRIM do.
constexpr std::array kFunctions{
    Function{"STR", Fn::Str, "NNN", 1},       Function{"DTOS", Fn::Dtos, "D", 1},
    Function{"DESC", Fn::Desc, "*", 1},       Function{"DESCEND", Fn::Desc, "*", 1},
    Function{"UPPER", Fn::Upper, "C", 1},     Function{"LOWER", Fn::Lower, "C", 1},
    Function{"LEFT", Fn::Left, "CN", 2},      Function{"RIGHT", Fn::Right, "CN", 2},
    Function{"SUBSTR", Fn::Substr, "CNN", 2}, Function{"IF", Fn::Iif, "L*=", 3},
    Function{"IIF", Fn::Iif, "L*=", 3},       Function{"LEN", Fn::Len, "C", 1},
    Function{"ALLTRIM", Fn::AllTrim, "C", 1}, Function{"TRIM", Fn::RTrim, "C", 1},
    Function{"RTRIM", Fn::RTrim, "C", 1},     Function{"LTRIM", Fn::LTrim, "C", 1},
    Function{"SPACE", Fn::Space, "N", 1},     Function{"SXCHAR", Fn::Space, "N", 1},
    Function{"PADR", Fn::PadR, "CNC", 2},     Function{"PADL", Fn::PadL, "CNC", 2},
    Function{"VAL", Fn::Val, "C", 1},         Function{"EMPTY", Fn::Empty, "*", 1},
    Function{"QKEYVAL", Fn::QKeyVal, "C", 1}, Function{"CHR", Fn::Chr, "N", 1},
    Function{"DELETED", Fn::Deleted, "", 0},
};

// '*' also lands on Text here; parseCall skips the type check for it, and resolves '=' before
// calling.
ValueType typeOfKind(char kind) {
    switch (kind) {
    case 'N': return ValueType::Number;
    case 'D': return ValueType::Date;
    case 'L': return ValueType::Logical;
    default: return ValueType::Text;
    }
}

ValueType fieldValueType(FieldType t) {
    switch (t) {
    case FieldType::Numeric:
    case FieldType::Float: return ValueType::Number;
    case FieldType::Logical: return ValueType::Logical;
    case FieldType::Date: return ValueType::Date;
    case FieldType::Character: break;
    }
    return ValueType::Text;
}

// For types other than text. The width the table gives a field plays no part: a numeric field 5
// wide still counts as 8.
int fixedWidth(ValueType t) { return t == ValueType::Logical ? 1 : 8; }

// Takes 64 bits so that callers can add and multiply widths without overflow before the limit is
// applied; a negative result becomes 0.
int clampWidth(std::int64_t w) { return static_cast<int>(std::clamp<std::int64_t>(w, 0, kMaxResult)); }

class Compiler {
public:
    Compiler(std::string_view text, const FieldResolver &fields) : text_(text), fields_(fields) {}

    NodePtr run() {
        LexError lexError;
        if (!tokenize(text_, toks_, lexError)) fail(lexError.pos, lexError.what);
        NodePtr root = parseOr();
        // parseOr stops at the first token it cannot use, so in "1 2" the 2 is still waiting here
        // and is reported.
        if (peek().kind != Tok::End) unexpected(peek());
        return root;
    }

private:
    // Children's depth and constness, gathered before they move into their parent.
    struct Kids {
        int depth = 0;
        bool constant = true;
        void add(const NodePtr &n) {
            depth = std::max(depth, n->depth);
            constant = constant && n->constant;
        }
    };

    // Counts recursion of the parser itself (parentheses, prefix operators, calls).
    class Nesting {
    public:
        // Parentheses add no node, so the depth check in finish() never sees them. This count
        // does: the 201st parenthesis open at once fails.
        Nesting(Compiler &c, int pos) : c_(c) {
            if (++c_.nesting_ > kMaxDepth) c_.fail(pos, "expression too complex");
        }
        ~Nesting() { --c_.nesting_; }

    private:
        Compiler &c_;
    };

    const Token &peek() const { return toks_[i_]; }
    // Never moves past the last token, so reading on at the end keeps giving that one. The
    // reference stays good because the token list does not change during the parse.
    const Token &next() { return toks_[i_ < toks_.size() - 1 ? i_++ : i_]; }

    [[noreturn]] void fail(int pos, const std::string &what) { throwAt(text_, pos, what); }

    [[noreturn]] void unexpected(const Token &t) {
        if (t.kind == Tok::End) fail(t.pos, "unexpected end of expression");
        std::string shown(t.spelling.substr(0, 20));
        fail(t.pos, "unexpected '" + shown + (t.spelling.size() > 20 ? "...'" : "'"));
    }

    void expect(Tok kind, const char *what) {
        if (peek().kind != kind) fail(peek().pos, std::string(what) + " expected");
        next();
    }

    [[noreturn]] void mismatch(const Token &op, const NodePtr &l, const NodePtr &r) {
        fail(op.pos, std::string("type mismatch: ") + typeName(l->type) + " " + std::string(op.spelling) + " " +
                         typeName(r->type));
    }

    // Sets what the node's children decide, then folds a constant node into a literal.
    NodePtr finish(NodePtr n, const Kids &kids, int width, bool pure = true) {
        // Limits the tree where the parser itself does not recurse: a chain of numeric + is parsed
        // in a loop but nests one level per operator. Starting from a field at depth 1, the 199th
        // addition reaches 200 and the next one fails.
        n->depth = kids.depth + 1;
        if (n->depth > kMaxDepth) fail(n->pos, "expression too complex");
        // The width passed in counts for text only.
        n->width = n->type == ValueType::Text ? clampWidth(width) : fixedWidth(n->type);
        // A node without children starts out constant, so one that reads the record must say so
        // with `pure` false.
        n->constant = pure && kids.constant;
        if (!n->constant || n->isLiteral()) return n;
        // Can be evaluated with no record, since nothing beneath a constant node reads one.
        NodePtr lit = makeLiteral(n->value(EvalContext{nullptr, text_}), n->pos);
        // The width stays the one worked out for the expression, not the length of the result:
        // LTRIM(' ab') folds to two bytes but keeps width 3.
        lit->width = n->width;
        return lit;
    }

    static std::optional<std::int64_t> constInt(const NodePtr &n) {
        // Constant arithmetic has been folded by now, so 2*5 arrives here as the literal 10.
        if (!n->isLiteral() || n->type != ValueType::Number) return std::nullopt;
        double d = n->number(EvalContext{nullptr, {}});
        // Converting a double that does not fit an integer is undefined, so large values become
        // plus or minus 1e15, which every range check in buildCall refuses. The negated test
        // catches NaN too, which takes the negative branch.
        if (!(d > -1e15 && d < 1e15)) return d > 0 ? std::int64_t(1e15) : std::int64_t(-1e15);
        return static_cast<std::int64_t>(d);
    }

    NodePtr parseOr() { return parseChain(Tok::Or); }
    NodePtr parseAnd() { return parseChain(Tok::And); }

    // Operands joined by the same operator become children of one node, so a long filter of .AND.
    // conditions does not grow deeper with each one. A lone operand is returned as it is, of
    // whatever type.
    NodePtr parseChain(Tok op) {
        NodePtr first = op == Tok::Or ? parseAnd() : parseNot();
        if (peek().kind != op) return first;
        int pos = peek().pos;
        Kids kids;
        kids.add(first);
        std::vector<NodePtr> operands;
        operands.push_back(std::move(first));
        while (peek().kind == op) {
            const Token &t = next();
            NodePtr right = op == Tok::Or ? parseAnd() : parseNot();
            // The last operand gathered is the left side of this operator; on the first turn that
            // is `first`, which had not been checked until now.
            if (operands.back()->type != ValueType::Logical || right->type != ValueType::Logical)
                mismatch(t, operands.back(), right);
            kids.add(right);
            operands.push_back(std::move(right));
        }
        NodePtr n = op == Tok::Or ? makeOr(std::move(operands), pos) : makeAnd(std::move(operands), pos);
        return finish(std::move(n), kids, 1);
    }

    NodePtr parseNot() {
        if (peek().kind != Tok::Not) return parseRelational();
        const Token &t = next();
        Nesting guard(*this, t.pos);
        // Falls through to the relational level, so .NOT. A = B negates the whole comparison and
        // not A alone.
        NodePtr operand = parseNot();
        if (operand->type != ValueType::Logical)
            fail(t.pos, std::string("type mismatch: ") + std::string(t.spelling) + " " + typeName(operand->type));
        Kids kids;
        kids.add(operand);
        return finish(makeNot(std::move(operand), t.pos), kids, 1);
    }

    static std::optional<Cmp> comparison(Tok t) {
        switch (t) {
        case Tok::Eq: return Cmp::Eq;
        case Tok::ExactEq: return Cmp::ExactEq;
        case Tok::Ne: return Cmp::Ne;
        case Tok::Lt: return Cmp::Lt;
        case Tok::Le: return Cmp::Le;
        case Tok::Gt: return Cmp::Gt;
        case Tok::Ge: return Cmp::Ge;
        case Tok::Dollar: return Cmp::Contains;
        default: return std::nullopt;
        }
    }

    NodePtr parseRelational() {
        NodePtr left = parseAdditive();
        // Groups from the left: in A = B = C the logical result of A = B is compared with C, which
        // must then be logical as well.
        while (auto op = comparison(peek().kind)) {
            const Token &t = next();
            NodePtr right = parseAdditive();
            if (left->type != right->type || (*op == Cmp::Contains && left->type != ValueType::Text))
                mismatch(t, left, right);
            Kids kids;
            kids.add(left);
            kids.add(right);
            left = finish(makeCompare(*op, std::move(left), std::move(right), t.pos), kids, 1);
        }
        return left;
    }

    NodePtr parseAdditive() {
        NodePtr left = parseMultiplicative();
        // Only a left side that is text starts a concatenation; a number followed by + and text
        // stays in the loop below and is a type mismatch.
        if (left->type == ValueType::Text && (peek().kind == Tok::Plus || peek().kind == Tok::Minus))
            return parseConcat(std::move(left));
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            const Token &t = next();
            NodePtr right = parseMultiplicative();
            ValueType l = left->type, r = right->type;
            bool sub = t.kind == Tok::Minus;
            // A number may be added to a date from either side, but only subtracted from its
            // right; two dates may be subtracted but not added.
            bool ok = (l == ValueType::Number && r == ValueType::Number) ||
                      (l == ValueType::Date && r == ValueType::Number) ||
                      (!sub && l == ValueType::Number && r == ValueType::Date) ||
                      (sub && l == ValueType::Date && r == ValueType::Date);
            if (!ok) mismatch(t, left, right);
            Kids kids;
            kids.add(left);
            kids.add(right);
            left = finish(makeArith(sub ? Arith::Sub : Arith::Add, std::move(left), std::move(right), t.pos), kids, 8);
        }
        return left;
    }

    // A chain of text joined by + becomes one node that writes every part into the same buffer.
    NodePtr parseConcat(NodePtr first) {
        int pos = peek().pos;
        Kids kids;
        std::int64_t width = first->width;
        kids.add(first);
        std::vector<NodePtr> parts;
        parts.push_back(std::move(first));
        // Minus is taken into the loop only to be refused as a type mismatch at its own position.
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            const Token &t = next();
            NodePtr right = parseMultiplicative();
            if (t.kind == Tok::Minus || right->type != ValueType::Text) mismatch(t, parts.back(), right);
            // The parts' widths add up: fields of 10 and 8 bytes make a key 18 wide.
            width += right->width;
            kids.add(right);
            parts.push_back(std::move(right));
        }
        return finish(makeConcat(std::move(parts), pos), kids, clampWidth(width));
    }

    NodePtr parseMultiplicative() {
        NodePtr left = parseUnary();
        while (peek().kind == Tok::Star || peek().kind == Tok::Slash) {
            const Token &t = next();
            NodePtr right = parseUnary();
            if (left->type != ValueType::Number || right->type != ValueType::Number) mismatch(t, left, right);
            Kids kids;
            kids.add(left);
            kids.add(right);
            Arith op = t.kind == Tok::Star ? Arith::Mul : Arith::Div;
            left = finish(makeArith(op, std::move(left), std::move(right), t.pos), kids, 8);
        }
        return left;
    }

    NodePtr parseUnary() {
        if (peek().kind != Tok::Minus && peek().kind != Tok::Plus) return parsePrimary();
        const Token &t = next();
        Nesting guard(*this, t.pos);
        NodePtr operand = parseUnary();
        if (operand->type != ValueType::Number)
            fail(t.pos, std::string("type mismatch: ") + std::string(t.spelling) + " " + typeName(operand->type));
        // A unary plus is checked but leaves no node behind.
        if (t.kind == Tok::Plus) return operand;
        Kids kids;
        kids.add(operand);
        // Folds a negated literal at once, so the -3 in SUBSTR(F, -3) reaches countArg as a
        // constant.
        return finish(makeNegate(std::move(operand), t.pos), kids, 8);
    }

    NodePtr parsePrimary() {
        const Token &t = next();
        switch (t.kind) {
        case Tok::Number: return finish(makeLiteral(Value::number(t.number), t.pos), {}, 8);
        case Tok::String: return finish(makeLiteral(Value::text(t.text), t.pos), {}, clampWidth(std::ssize(t.text)));
        case Tok::True: return finish(makeLiteral(Value::logical(true), t.pos), {}, 1);
        case Tok::False: return finish(makeLiteral(Value::logical(false), t.pos), {}, 1);
        case Tok::LParen: {
            Nesting guard(*this, t.pos);
            NodePtr inner = parseOr();
            expect(Tok::RParen, "')'");
            return inner;
        }
        case Tok::Name:
            // The parenthesis alone decides: a name followed by one is a function even if a field
            // is called the same, and DELETED without one is looked up as a field.
            if (peek().kind == Tok::LParen) return parseCall(t);
            return parseField(t);
        default: unexpected(t);
        }
    }

    NodePtr parseField(const Token &t) {
        std::optional<FieldInfo> info = fields_.field(t.text);
        if (!info) fail(t.pos, "unknown field " + t.text);
        ValueType type = fieldValueType(info->type);
        int width = type == ValueType::Text ? std::max(info->width, 0) : fixedWidth(type);
        Kids kids;
        // Not pure: a field has no children to make it variable, and would otherwise be folded
        // with no record to read.
        return finish(makeField(info->index, type, width, t.pos), kids, width, false);
    }

    NodePtr parseCall(const Token &name) {
        Nesting guard(*this, name.pos);
        auto fn =
            std::find_if(kFunctions.begin(), kFunctions.end(), [&](const Function &f) { return f.name == name.text; });
        if (fn == kFunctions.end()) fail(name.pos, "unknown function " + name.text);
        next();  // (
        std::vector<NodePtr> args;
        if (peek().kind != Tok::RParen) {
            while (true) {
                args.push_back(parseOr());
                if (peek().kind != Tok::Comma) break;
                next();
            }
        }
        expect(Tok::RParen, "')'");
        const int count = static_cast<int>(args.size());
        // Comes before the type checks, which index the letters by argument number and need the
        // count to be within them.
        if (count < fn->required || count > static_cast<int>(fn->args.size()))
            fail(name.pos, "wrong number of arguments for " + name.text);
        for (int k = 0; k < count; ++k) {
            char kind = fn->args[static_cast<std::size_t>(k)];
            // '=' looks one argument back, so it cannot be the first letter. For IIF it makes the
            // third argument match the second.
            ValueType want = kind == '=' ? args[static_cast<std::size_t>(k) - 1]->type : typeOfKind(kind);
            if (kind != '*' && args[static_cast<std::size_t>(k)]->type != want)
                fail(args[static_cast<std::size_t>(k)]->pos,
                     "argument " + std::to_string(k + 1) + " of " + name.text + " must be " + withArticle(want));
        }
        return buildCall(fn->fn, name, std::move(args));
    }

    // Checks a constant count argument at compile time; run time applies the same limits.
    std::optional<std::int64_t> countArg(const std::vector<NodePtr> &args, std::size_t k, const Token &name,
                                         std::int64_t lo, std::int64_t hi) {
        // Nothing is returned both for an argument left out and for one known only at run time;
        // callers that must tell them apart look at the number of arguments.
        if (k >= args.size()) return std::nullopt;
        std::optional<std::int64_t> v = constInt(args[k]);
        if (v && (*v < lo || *v > hi))
            fail(args[k]->pos, "argument " + std::to_string(k + 1) + " of " + name.text + " out of range");
        return v;
    }

    NodePtr buildCall(Fn fn, const Token &name, std::vector<NodePtr> args) {
        Kids kids;
        // Gathered before the arguments are moved into the call or, for QKEYVAL, cleared.
        for (const auto &a : args) kids.add(a);
        const int pos = name.pos;
        const std::int64_t argWidth = args.empty() ? 0 : args[0]->width;
        std::int64_t width = argWidth;
        bool pure = true;
        std::string tag;
        // Bounds the constant counts, so that four times one stays far inside 64 bits.
        const std::int64_t big = std::int64_t(1) << 40;
        switch (fn) {
        case Fn::Str: {
            auto w = countArg(args, 1, name, 1, 255);
            countArg(args, 2, name, 0, 255);
            // STR(N) is 10 wide and STR(N, 6) is 6; a length that is not constant is entered as 0.
            width = args.size() < 2 ? 10 : w.value_or(0);
            break;
        }
        case Fn::Dtos: width = 8; break;
        // Counts are characters and widths bytes: n characters take at most 4n bytes.
        case Fn::Left:
        case Fn::Right: {
            auto n = countArg(args, 1, name, -big, big);
            // On a field of 20 bytes, LEFT(F, 3) gets 12, LEFT(F, 8) is held to 20 and a negative
            // count gives 0.
            width = n ? std::clamp<std::int64_t>(*n * 4, 0, argWidth) : argWidth;
            break;
        }
        case Fn::Substr: {
            auto start = countArg(args, 1, name, -big, big);
            auto len = countArg(args, 2, name, -big, big);
            // A start of n skips at least n - 1 bytes, while a negative one keeps at most that
            // many characters from the end. With F 20 wide, SUBSTR(F, 5) has 16 bytes available
            // and SUBSTR(F, 5, 2) takes 8 of them; SUBSTR(F, -3) has 12. A start of 0, or one not
            // constant, leaves the full width.
            std::int64_t avail = argWidth;
            if (start && *start > 0)
                avail = std::max<std::int64_t>(0, argWidth - (*start - 1));
            else if (start && *start < 0)
                avail = std::min(argWidth, -*start * 4);
            width = len ? std::clamp<std::int64_t>(*len * 4, 0, avail) : avail;
            break;
        }
        // Either branch may be the result, so the wider one sets the width.
        case Fn::Iif: width = std::max(args[1]->width, args[2]->width); break;
        case Fn::Space: width = countArg(args, 0, name, 0, kMaxTextArg).value_or(0); break;
        case Fn::PadR:
        case Fn::PadL: {
            // n characters: the argument's own bytes (at most 4 per character) and blanks.
            const std::int64_t n = countArg(args, 1, name, 0, kMaxTextArg).value_or(0);
            // One byte for each character, plus up to three more where the argument has bytes to
            // fill them. PADR(F, 5) gives 5 + 3 = 8 for a field of 3 bytes, and 5 + 15 = 20 for
            // one of 20.
            width = n + std::min(3 * n, argWidth);
            break;
        }
        case Fn::QKeyVal: {
            // The tag's width is needed now, so its name cannot depend on a record.
            if (!args[0]->isLiteral())
                fail(args[0]->pos, "argument 1 of " + name.text + " must be a tag name in quotes");
            args[0]->text(EvalContext{nullptr, text_}, tag);
            // For a name of blanks alone the search gives npos, and the erase then empties the
            // string.
            tag.erase(0, tag.find_first_not_of(' '));
            tag = upperAscii(trimmedRight(tag));
            std::optional<int> w = fields_.tagKeyWidth(tag);
            if (!w) fail(args[0]->pos, "unknown tag " + tag);
            width = *w;
            // The key differs from record to record, though the literal argument alone would make
            // the call look constant and have it folded.
            pure = false;
            // The name travels in `tag` from here on.
            args.clear();
            break;
        }
        case Fn::Chr: width = 1; break;
        // Has no arguments to make it variable, so it must be kept from folding here.
        case Fn::Deleted: pure = false; break;
        default: break;  // same width as the argument, or not text
        }
        NodePtr n = makeCall(fn, std::move(args), pos, std::move(tag));
        return finish(std::move(n), kids, clampWidth(width), pure);
    }

    std::string_view text_;
    const FieldResolver &fields_;
    // Filled once by run(). The parse methods hold references into it across calls to next(), so
    // it must not change while they run.
    std::vector<Token> toks_;
    std::size_t i_ = 0;
    // The levels open at this moment, not a total: each Nesting takes its own off again when its
    // scope ends.
    int nesting_ = 0;
};

}  // namespace

NodePtr compileTree(std::string_view text, const FieldResolver &fields) { return Compiler(text, fields).run(); }

}  // namespace tarlo::dbf::expr::detail
