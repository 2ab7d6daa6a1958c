/*
 * Evaluates a parsed expression against a table record and turns results into sortable key bytes.
 * The make functions build the node tree; a caller then asks a node for its result through the
 * accessor matching its type, or through Node::value, which picks it. Text nodes append to one
 * shared output string and work only on the part from their own start, so concatenation needs no
 * temporaries. Where text is only an input to a number or a logical, the node borrows a Scratch
 * buffer from a per-thread stack. Folding flags travel down in the context, and errors caused by
 * data leave through throwAt.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "Format.h"
#include "Node.h"
#include "Utf8.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/Text.h"

namespace tarlo::dbf::expr::detail {

namespace {}  // namespace

// Takes a zero-based position and reports it from 1, held within the text: for the two-character
// text "A+" and pos 2, pos + 1 is 3 and is shown as 2. An empty text gives 1. Callers rely on this
// not returning, as they go on to use the value they have just tested.
void throwAt(std::string_view text, int pos, const std::string &what) {
    // The end of the text is reported as its last character.
    int shown = std::clamp(pos + 1, 1, std::max(1, static_cast<int>(text.size())));
    throw DbfError(ErrorCode::Expression, "Expression \"" + shownText(text) + "\" : " + shownText(what) +
                                              " at position " + std::to_string(shown));
}

// The compiler gives each node only the calls of its own type; reaching these is a bug.
bool Node::logical(const EvalContext &) const { throw std::logic_error("expression node is not logical"); }
double Node::number(const EvalContext &) const { throw std::logic_error("expression node is not a number"); }
std::int32_t Node::date(const EvalContext &) const { throw std::logic_error("expression node is not a date"); }
void Node::text(const EvalContext &, std::string &) const { throw std::logic_error("expression node is not text"); }

// Boxes the result for callers that do not know the type beforehand. The text case uses a string
// of its own and not a Scratch, because the string is moved into the Value.
Value Node::value(const EvalContext &ctx) const {
    switch (type) {
    case ValueType::Text: {
        std::string s;
        text(ctx, s);
        return Value::text(std::move(s));
    }
    case ValueType::Number: return Value::number(number(ctx));
    case ValueType::Date: return Value::date(Date{date(ctx)});
    case ValueType::Logical: return Value::logical(logical(ctx));
    }
    return {};
}

namespace {

// A stack of reusable strings: those below index used are lent out, those from used on are free
// and keep their capacity for the next borrower.
struct Pool {
    std::vector<std::unique_ptr<std::string>> buffers;  // stable addresses while the pool grows
    std::size_t used = 0;
};

Pool &threadPool() {
    // One pool per thread means lending needs no lock, but a Scratch has to be destroyed on the
    // thread that created it.
    thread_local Pool pool;
    return pool;
}

}  // namespace

Scratch::Scratch() {
    Pool &pool = threadPool();
    // A new string is made only when the nesting goes deeper than this thread has been before.
    if (pool.used == pool.buffers.size()) pool.buffers.push_back(std::make_unique<std::string>());
    s_ = pool.buffers[pool.used++].get();
    s_->clear();
}

// Gives back the top of the stack without checking which buffer that is, so Scratch objects must
// end in reverse order of creation. Local variables do that by themselves, also when an exception
// unwinds them.
Scratch::~Scratch() {
    --threadPool().used;
    // A buffer that once held a huge value is not kept for the life of the thread.
    if (s_->capacity() > (1u << 16)) std::string().swap(*s_);
}

namespace {

// Counts and positions from numbers, saturated so that no conversion overflows.
std::int64_t toInt(double d) {
    // A NaN would come through the clamp unchanged and has no integer to convert to.
    if (std::isnan(d)) return 0;
    // The limit fits easily in 64 bits and leaves room for start - 1 and -start in Substr. The
    // cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<std::int64_t>(std::clamp(d, -1e15, 1e15));
}

// The sign test comes first because a negative number cast to size_t would become a huge count and
// be taken as max.
std::size_t clampCount(std::int64_t n, std::size_t max) {
    return n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), max);
}

// The range DateShift accepts for a computed date.
const std::int32_t kMinJulian = Date::fromYmd(1, 1, 1).julian;
const std::int32_t kMaxJulian = Date::fromYmd(9999, 12, 31).julian;

class Literal final : public Node {
public:
    Literal(const Value &v, int pos) : Node(v.type(), pos), v_(v) { constant = true; }
    bool logical(const EvalContext &) const override { return v_.asLogical(); }
    double number(const EvalContext &) const override { return v_.asNumber(); }
    std::int32_t date(const EvalContext &) const override { return v_.asDate().julian; }
    void text(const EvalContext &ctx, std::string &out) const override {
        const std::size_t base = out.size();
        out += v_.asText();
        // Folding starts at base because out may already hold earlier parts of a concatenation.
        if (ctx.foldCase) upperInPlace(out.data() + base, out.size() - base);
        if (ctx.foldLetters) foldLettersInPlace(out.data() + base, out.size() - base);
    }
    bool isLiteral() const override { return true; }
    // Holds because text() upper-cases its part whenever foldCase is set; Case uses this to skip a
    // second pass.
    bool keyTextIsUpper() const override { return type == ValueType::Text; }

private:
    Value v_;
};

// Blanks, an optional minus, 1 to 15 digits, blanks: the value, exactly as decoding the field
// gives it (every such number is a whole double); nullopt for any other form.
std::optional<double> storedWholeNumber(std::string_view s) {
    // b and e close in on the digits. For " -42 " they end around "42" with negative set, v goes
    // 4, 42, and the result is -42.0.
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    const bool negative = b < e && s[b] == '-';
    if (negative) ++b;
    // Rejects a blank field, a lone minus and more than 15 digits. The largest accepted number,
    // 999999999999999, is below 2 to the power 53, so the cast to double is exact and v cannot
    // overflow.
    if (b == e || e - b > 15) return std::nullopt;
    std::int64_t v = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    const auto d = static_cast<double>(v);
    return negative ? -d : d;
}

// Reads one column of the context's record. The inherited width, set by makeField after
// construction, is the least number of bytes text() appends.
class Field final : public Node {
public:
    Field(int index, ValueType type, int pos) : Node(type, pos), index_(index) {}
    bool logical(const EvalContext &ctx) const override { return ctx.record->fieldValue(index_).asLogical(); }
    double number(const EvalContext &ctx) const override {
        // A whole number as a numeric field usually holds it (an identifier, a status) is read
        // from its stored digits; any other form is decoded as the table decodes it.
        if (const std::optional<std::string_view> stored = ctx.record->storedBytes(index_))
            if (const std::optional<double> whole = storedWholeNumber(*stored)) return *whole;
        return ctx.record->fieldValue(index_).asNumber();
    }
    std::int32_t date(const EvalContext &ctx) const override { return ctx.record->fieldValue(index_).asDate().julian; }
    void text(const EvalContext &ctx, std::string &out) const override {
        const std::size_t base = out.size();
        // A character field's value is its stored bytes: taken straight from the record when it
        // has them, without a Value (and its copy of the text) for every field of every key.
        if (const std::optional<std::string_view> stored = ctx.record->storedBytes(index_))
            out.append(*stored);
        else
            out += ctx.record->fieldValue(index_).asText();
        // Measured before padding: a three-byte value in a field of width 10 gets 7 blanks, so the
        // next part of a key starts at a fixed offset. A longer value is not cut here.
        const std::size_t size = out.size() - base;
        if (ctx.foldCase) upperInPlace(out.data() + base, size);
        if (size < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - size, ' ');
        // Runs over the padding too and keeps the byte length, so the width just reached still
        // holds.
        if (ctx.foldLetters) foldLettersInPlace(out.data() + base, out.size() - base);
    }

    bool keyTextIsUpper() const override { return type == ValueType::Text; }

private:
    int index_;
};

class Concat final : public Node {
public:
    Concat(std::vector<NodePtr> parts, int pos) : Node(ValueType::Text, pos), parts_(std::move(parts)) {}
    void text(const EvalContext &ctx, std::string &out) const override {
        for (const auto &p : parts_) {
            p->text(ctx, out);
            // Tested after each part, so a runaway result stops at the part that crosses the
            // limit. out.size() includes what the string held before this node, so the limit
            // covers the whole buffer.
            if (out.size() > kMaxResult) throwAt(ctx.text, pos, "text too long");
        }
    }

    bool keyTextIsUpper() const override {
        // One part that cannot promise upper case is enough to make UPPER do its full pass.
        return std::all_of(parts_.begin(), parts_.end(), [](const NodePtr &p) { return p->keyTextIsUpper(); });
    }

private:
    std::vector<NodePtr> parts_;
};

class NumberArith final : public Node {
public:
    NumberArith(Arith op, NodePtr l, NodePtr r, int pos)
        : Node(ValueType::Number, pos), op_(op), l_(std::move(l)), r_(std::move(r)) {}
    double number(const EvalContext &ctx) const override {
        double a = l_->number(ctx);
        double b = r_->number(ctx);
        switch (op_) {
        case Arith::Add: return a + b;
        case Arith::Sub: return a - b;
        case Arith::Mul: return a * b;
        case Arith::Div:
            // Catches -0.0 as well, which compares equal to 0.0. Without the throw the quotient
            // would be an infinity or a NaN and could reach a key.
            if (b == 0.0) throwAt(ctx.text, pos, "division by zero");
            return a / b;
        }
        return 0.0;
    }

private:
    Arith op_;
    NodePtr l_, r_;
};

// date + days, days + date, date - days; a blank date stays blank.
class DateShift final : public Node {
public:
    DateShift(NodePtr date, NodePtr days, int sign, int pos)
        : Node(ValueType::Date, pos), date_(std::move(date)), days_(std::move(days)), sign_(sign) {}
    std::int32_t date(const EvalContext &ctx) const override {
        std::int32_t j = date_->date(ctx);
        // Evaluated even when the date is blank, so an error in the days expression shows up
        // whatever date the record holds.
        double days = days_->number(ctx);
        if (j == 0) return 0;
        // The fraction is dropped after the shift: day 2460000 minus 0.5 is 2459999.5 and becomes
        // 2459999.
        double r = std::trunc(j + sign_ * days);
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // refused too. Passing it also means the cast below fits in 32 bits.
        if (!(r >= kMinJulian && r <= kMaxJulian)) throwAt(ctx.text, pos, "date out of range");
        return static_cast<std::int32_t>(r);
    }

private:
    NodePtr date_, days_;
    int sign_;
};

// Counts days, positive when the left date is the later one. A blank date takes part as day 0.
class DateDiff final : public Node {
public:
    DateDiff(NodePtr l, NodePtr r, int pos) : Node(ValueType::Number, pos), l_(std::move(l)), r_(std::move(r)) {}
    double number(const EvalContext &ctx) const override {
        return static_cast<double>(l_->date(ctx)) - static_cast<double>(r_->date(ctx));
    }

private:
    NodePtr l_, r_;
};

class Negate final : public Node {
public:
    Negate(NodePtr operand, int pos) : Node(ValueType::Number, pos), operand_(std::move(operand)) {}
    double number(const EvalContext &ctx) const override { return -operand_->number(ctx); }

private:
    NodePtr operand_;
};

// SET EXACT OFF: the right side is a prefix of the left; "" matches anything.
bool textEqual(std::string_view l, std::string_view r) {
    // The sides are not interchangeable: "SMITH" against "SMI" is true, while "SMI" against
    // "SMITH" fails the size test.
    return r.size() <= l.size() && l.compare(0, r.size(), r) == 0;
}

// Ordering as if the shorter side were padded with blanks.
int textOrder(std::string_view l, std::string_view r) {
    std::size_t n = std::min(l.size(), r.size());
    if (int c = l.compare(0, n, r.substr(0, n)); c != 0) return c;
    std::string_view rest = l.size() > n ? l.substr(n) : r.substr(n);
    int sign = l.size() > n ? 1 : -1;
    // The first non-blank byte of the longer side's tail decides. For "AB" against "AB" plus a
    // tab, sign is -1 and the tab is below a blank, so the result is 1 and the shorter text is the
    // greater. A tail of blanks alone gives 0.
    for (char ch : rest) {
        auto u = static_cast<unsigned char>(ch);
        if (u != ' ') return u > ' ' ? sign : -sign;
    }
    return 0;
}

// Serves numbers, dates and logicals (false before true), and text by comparing the result of
// textOrder with 0. When an operand is NaN, only Ne is true.
template <typename T>
bool ordered(Cmp op, T a, T b) {
    switch (op) {
    case Cmp::Eq:
    case Cmp::ExactEq: return a == b;
    case Cmp::Ne: return a != b;
    case Cmp::Lt: return a < b;
    case Cmp::Le: return a <= b;
    case Cmp::Gt: return a > b;
    case Cmp::Ge: return a >= b;
    case Cmp::Contains: break;
    }
    return false;
}

// operands_ must stay declared before l_: members are initialised in declaration order, and
// l->type has to be read before l is moved from. The left type alone picks the accessor for both
// sides, so the operands must have the same type.
class Compare final : public Node {
public:
    Compare(Cmp op, NodePtr l, NodePtr r, int pos)
        : Node(ValueType::Logical, pos), op_(op), operands_(l->type), l_(std::move(l)), r_(std::move(r)) {}
    bool logical(const EvalContext &ctx) const override {
        switch (operands_) {
        case ValueType::Text: {
            // A condition inside a case-insensitive key compares the values as they are.
            const EvalContext plain{ctx.record, ctx.text};
            Scratch a, b;
            l_->text(plain, a.str());
            r_->text(plain, b.str());
            return compareText(a.str(), b.str());
        }
        case ValueType::Number: return ordered(op_, l_->number(ctx), r_->number(ctx));
        case ValueType::Date: return ordered(op_, l_->date(ctx), r_->date(ctx));
        case ValueType::Logical: return ordered(op_, l_->logical(ctx), r_->logical(ctx));
        }
        return false;
    }

private:
    // Equality and ordering follow different rules. "AB " equals "AB" by prefix but not the other
    // way round, yet textOrder ranks the two as equal, so Le and Ge hold in both directions.
    bool compareText(std::string_view a, std::string_view b) const {
        switch (op_) {
        case Cmp::Eq: return textEqual(a, b);
        case Cmp::Ne: return !textEqual(a, b);
        case Cmp::ExactEq: return a == b;
        // find would locate an empty string at position 0; the first test makes an empty left side
        // false instead.
        case Cmp::Contains: return !a.empty() && b.find(a) != std::string_view::npos;
        default: return ordered(op_, textOrder(a, b), 0);
        }
    }

    Cmp op_;
    ValueType operands_;
    NodePtr l_, r_;
};

// Stops at the first false operand, so a later one that would throw, for instance on a division by
// zero, is not evaluated. Operand order therefore matters. With no operands the result is true.
class And final : public Node {
public:
    And(std::vector<NodePtr> operands, int pos) : Node(ValueType::Logical, pos), operands_(std::move(operands)) {}
    bool logical(const EvalContext &ctx) const override {
        for (const auto &o : operands_)
            if (!o->logical(ctx)) return false;
        return true;
    }

private:
    std::vector<NodePtr> operands_;
};

// Stops at the first true operand, with the same effect on later ones as in And. With no operands
// the result is false.
class Or final : public Node {
public:
    Or(std::vector<NodePtr> operands, int pos) : Node(ValueType::Logical, pos), operands_(std::move(operands)) {}
    bool logical(const EvalContext &ctx) const override {
        for (const auto &o : operands_)
            if (o->logical(ctx)) return true;
        return false;
    }

private:
    std::vector<NodePtr> operands_;
};

class Not final : public Node {
public:
    Not(NodePtr operand, int pos) : Node(ValueType::Logical, pos), operand_(std::move(operand)) {}
    bool logical(const EvalContext &ctx) const override { return !operand_->logical(ctx); }

private:
    NodePtr operand_;
};

class Str final : public Node {
public:
    Str(std::vector<NodePtr> args, int pos) : Node(ValueType::Text, pos), args_(std::move(args)) {}
    void text(const EvalContext &ctx, std::string &out) const override {
        double v = args_[0]->number(ctx);
        // Left-out arguments mean width 10 and no decimals. These defaults pass the range tests
        // below, so args_[1] and args_[2] are touched for their position only when they exist.
        std::int64_t w = args_.size() > 1 ? toInt(args_[1]->number(ctx)) : 10;
        std::int64_t d = args_.size() > 2 ? toInt(args_[2]->number(ctx)) : 0;
        if (w < 1 || w > 255) throwAt(ctx.text, args_[1]->pos, "argument 2 of STR out of range");
        if (d < 0 || d > 255) throwAt(ctx.text, args_[2]->pos, "argument 3 of STR out of range");
        appendStr(out, v, static_cast<int>(w), static_cast<int>(d));
    }

    // Lets UPPER(NAME+STR(N)) skip its second pass, since Concat needs a yes from each part.
    bool keyTextIsUpper() const override { return true; }

private:
    std::vector<NodePtr> args_;
};

class Dtos final : public Node {
public:
    Dtos(NodePtr arg, int pos) : Node(ValueType::Text, pos), arg_(std::move(arg)) {}
    void text(const EvalContext &ctx, std::string &out) const override { out += Date{arg_->date(ctx)}.toDtos(); }

    bool keyTextIsUpper() const override { return true; }

private:
    NodePtr arg_;
};

// Reverses the order of its argument inside a key: text byte by byte, numbers by sign, dates
// as negative day numbers, logicals by negation.
class Descend final : public Node {
public:
    // A date argument makes this a Number node, so its result is read through number(). The type
    // is taken in the base initialiser, before arg is moved into arg_.
    Descend(NodePtr arg, int pos)
        : Node(arg->type == ValueType::Date ? ValueType::Number : arg->type, pos), arg_(std::move(arg)) {}
    void text(const EvalContext &ctx, std::string &out) const override {
        std::size_t base = out.size();
        arg_->text(ctx, out);
        // Complementing reverses unsigned byte order: 'A' is 0x41 and becomes 0xBE, 'B' is 0x42
        // and becomes 0xBD, so B now sorts first. This must follow the argument's own folding,
        // which needs the real letters.
        for (std::size_t i = base; i < out.size(); ++i) out[i] = static_cast<char>(~static_cast<unsigned char>(out[i]));
    }
    double number(const EvalContext &ctx) const override {
        // A later date has a larger day number and so a smaller negative. A blank date gives -0.0,
        // which appendNumberKey stores as 0, behind the dates that are filled in.
        if (arg_->type == ValueType::Date) return -static_cast<double>(arg_->date(ctx));
        return -arg_->number(ctx);
    }
    bool logical(const EvalContext &ctx) const override { return !arg_->logical(ctx); }

private:
    NodePtr arg_;
};

// argIsUpper_ is worked out once, when the node is built. It must stay declared after arg_, which
// its initialiser reads.
class Case final : public Node {
public:
    Case(NodePtr arg, bool upper, int pos)
        : Node(ValueType::Text, pos), arg_(std::move(arg)), upper_(upper), argIsUpper_(arg_->keyTextIsUpper()) {}
    void text(const EvalContext &ctx, std::string &out) const override {
        std::size_t base = out.size();
        arg_->text(ctx, out);
        // UPPER(SURNAME+FORENAME) in a case-insensitive tag: its fields came in upper-cased.
        if (upper_ && ctx.foldCase && argIsUpper_) return;
        if (upper_)
            upperInPlace(out.data() + base, out.size() - base);
        else
            lowerInPlace(out.data() + base, out.size() - base);
    }

    // False for LOWER, whose output is lower case even when its fields came in upper-cased.
    bool keyTextIsUpper() const override { return upper_ && argIsUpper_; }

private:
    NodePtr arg_;
    bool upper_;
    bool argIsUpper_;  // see keyTextIsUpper
};

// LEFT, RIGHT and SUBSTR count characters, so a result never ends inside one.
class Substr final : public Node {
public:
    enum Kind { Left, Right, Sub };
    Substr(Kind kind, std::vector<NodePtr> args, int pos)
        : Node(ValueType::Text, pos), kind_(kind), args_(std::move(args)) {}
    void text(const EvalContext &ctx, std::string &out) const override {
        std::size_t base = out.size();
        args_[0]->text(ctx, out);
        // A view into out's own buffer, so out must not grow until from and to are known. The
        // argument expressions cannot disturb it, as they are not given out.
        const std::string_view whole(out.data() + base, out.size() - base);
        const std::size_t have = charLength(whole);
        std::size_t offset = 0;
        std::size_t count = have;
        switch (kind_) {
        case Left: count = clampCount(toInt(args_[1]->number(ctx)), have); break;
        case Right:
            count = clampCount(toInt(args_[1]->number(ctx)), have);
            offset = have - count;
            break;
        case Sub: {
            // SUBSTR("ABCDEF", 3, 2): start 3 gives offset 2, four characters remain, and count
            // becomes 2, so the result is "CD". A start of -2 counts from the end: offset 6 - 2 =
            // 4 gives "EF". A start of 0 acts like 1.
            std::int64_t start = toInt(args_[1]->number(ctx));
            if (start > 0)
                offset = clampCount(start - 1, have);
            else if (start < 0)
                offset = have - clampCount(-start, have);
            count = have - offset;
            if (args_.size() > 2) count = clampCount(toInt(args_[2]->number(ctx)), count);
            break;
        }
        }
        // From here on the counts are bytes relative to base, no longer characters.
        const std::size_t from = charOffset(whole, offset);
        const std::size_t to = from + charOffset(whole.substr(from), count);
        // The tail goes first, while to still counts from base; erasing the head first would shift
        // it by from.
        out.resize(base + to);
        out.erase(base, from);
    }

private:
    Kind kind_;
    std::vector<NodePtr> args_;
};

// The type comes from the second argument, so the third must share it; it is read in the base
// initialiser, before args is moved. Only the chosen branch is evaluated, so IIF(B=0, 0, A/B) does
// not divide by zero.
class Iif final : public Node {
public:
    Iif(std::vector<NodePtr> args, int pos) : Node(args[1]->type, pos), args_(std::move(args)) {}
    bool logical(const EvalContext &ctx) const override { return pick(ctx).logical(ctx); }
    double number(const EvalContext &ctx) const override { return pick(ctx).number(ctx); }
    std::int32_t date(const EvalContext &ctx) const override { return pick(ctx).date(ctx); }
    void text(const EvalContext &ctx, std::string &out) const override { pick(ctx).text(ctx, out); }

private:
    const Node &pick(const EvalContext &ctx) const { return args_[0]->logical(ctx) ? *args_[1] : *args_[2]; }
    std::vector<NodePtr> args_;
};

class Len final : public Node {
public:
    Len(NodePtr arg, int pos) : Node(ValueType::Number, pos), arg_(std::move(arg)) {}
    double number(const EvalContext &ctx) const override {
        Scratch s;
        arg_->text(ctx, s.str());
        // Counts characters and not bytes, including the blanks that pad a field to its width.
        return static_cast<double>(charLength(s.str()));
    }

private:
    NodePtr arg_;
};

class Trim final : public Node {
public:
    Trim(NodePtr arg, bool left, bool right, int pos)
        : Node(ValueType::Text, pos), arg_(std::move(arg)), left_(left), right_(right) {}
    void text(const EvalContext &ctx, std::string &out) const override {
        std::size_t base = out.size();
        arg_->text(ctx, out);
        // Stops at base, so blanks belonging to an earlier part of a concatenation survive. Tabs
        // are not trimmed. Text of blanks alone is emptied here and leaves nothing for the left
        // pass.
        if (right_)
            while (out.size() > base && out.back() == ' ') out.pop_back();
        if (left_) {
            std::size_t k = base;
            while (k < out.size() && out[k] == ' ') ++k;
            out.erase(base, k - base);
        }
    }

private:
    NodePtr arg_;
    bool left_, right_;
};

// Reads a length for SPACE, PADL and PADR. A negative or NaN length counts as 0, while one above
// kMaxTextArg is an error, which bounds the fill a single call can ask for.
std::size_t textLength(const EvalContext &ctx, const Node &arg, const char *fn, int argNo) {
    std::int64_t n = toInt(arg.number(ctx));
    if (n > kMaxTextArg)
        throwAt(ctx.text, arg.pos, "argument " + std::to_string(argNo) + " of " + fn + " out of range");
    return clampCount(n, static_cast<std::size_t>(kMaxTextArg));
}

class Space final : public Node {
public:
    Space(NodePtr arg, int pos) : Node(ValueType::Text, pos), arg_(std::move(arg)) {}
    void text(const EvalContext &ctx, std::string &out) const override {
        out.append(textLength(ctx, *arg_, "SPACE", 1), ' ');
    }

private:
    NodePtr arg_;
};

class Pad final : public Node {
public:
    Pad(std::vector<NodePtr> args, bool left, int pos)
        : Node(ValueType::Text, pos), args_(std::move(args)), left_(left) {}
    void text(const EvalContext &ctx, std::string &out) const override {
        std::size_t base = out.size();
        args_[0]->text(ctx, out);
        std::size_t n = textLength(ctx, *args_[1], left_ ? "PADL" : "PADR", 2);
        const std::string_view whole(out.data() + base, out.size() - base);
        std::size_t have = charLength(whole);
        if (have >= n) {
            // Both directions cut on the right: PADL("12345", 3) gives "123".
            out.resize(base + charOffset(whole, n));
            return;
        }
        char fill = ' ';
        if (args_.size() > 2) {
            Scratch f;
            args_[2]->text(ctx, f.str());
            // One byte per position keeps the key width the compiler gave; a multi-byte fill
            // character would not.
            if (!f.str().empty() && static_cast<unsigned char>(f.str()[0]) < 0x80) fill = f.str()[0];
        }
        // PADL("42", 5, "0") has 2 characters of 5, so three fill bytes go in at base and give
        // "00042". Inserting at base keeps earlier parts of the output in front.
        if (left_)
            out.insert(base, n - have, fill);
        else
            out.append(n - have, fill);
    }

private:
    std::vector<NodePtr> args_;
    bool left_;
};

class Val final : public Node {
public:
    Val(NodePtr arg, int pos) : Node(ValueType::Number, pos), arg_(std::move(arg)) {}
    double number(const EvalContext &ctx) const override {
        Scratch s;
        arg_->text(ctx, s.str());
        return parseVal(s.str());
    }

private:
    NodePtr arg_;
};

class Empty final : public Node {
public:
    Empty(NodePtr arg, int pos) : Node(ValueType::Logical, pos), arg_(std::move(arg)) {}
    bool logical(const EvalContext &ctx) const override {
        switch (arg_->type) {
        case ValueType::Text: {
            Scratch s;
            arg_->text(ctx, s.str());
            // Text of length zero has no such character either, so it counts as empty just like
            // text of blanks, tabs and line ends.
            return s.str().find_first_not_of(" \t\r\n") == std::string::npos;
        }
        case ValueType::Number: return arg_->number(ctx) == 0.0;
        case ValueType::Date: return arg_->date(ctx) == 0;
        case ValueType::Logical: return !arg_->logical(ctx);
        }
        return true;
    }

private:
    NodePtr arg_;
};

class QKeyVal final : public Node {
public:
    QKeyVal(std::string tag, int pos) : Node(ValueType::Text, pos), tag_(std::move(tag)) {}
    // Appends the record's key for the tag as delivered; the folding flags are not applied at this
    // node.
    void text(const EvalContext &ctx, std::string &out) const override { out += ctx.record->tagKey(tag_); }

private:
    std::string tag_;
};

class Chr final : public Node {
public:
    Chr(NodePtr arg, int pos) : Node(ValueType::Text, pos), arg_(std::move(arg)) {}
    void text(const EvalContext &ctx, std::string &out) const override {
        // The remainder keeps the sign of n, so a negative one is moved up by 256: 321 gives 65
        // and -1 gives 255.
        std::int64_t n = toInt(arg_->number(ctx)) % 256;
        char c = static_cast<char>(n < 0 ? n + 256 : n);
        if (ctx.foldCase) c = upperAscii(c);
        out += c;
    }

private:
    NodePtr arg_;
};

class Deleted final : public Node {
public:
    explicit Deleted(int pos) : Node(ValueType::Logical, pos) {}
    bool logical(const EvalContext &ctx) const override { return ctx.record->isDeleted(); }
};

}  // namespace

NodePtr makeLiteral(const Value &v, int pos) { return std::make_unique<Literal>(v, pos); }

NodePtr makeField(int index, ValueType type, int width, int pos) {
    auto f = std::make_unique<Field>(index, type, pos);
    // The constructor does not take the width, yet Field::text pads to it, so it has to be set
    // before the node is handed out.
    f->width = width;
    return f;
}

NodePtr makeConcat(std::vector<NodePtr> parts, int pos) { return std::make_unique<Concat>(std::move(parts), pos); }

// The operand types choose the node. DateShift takes the date first, so for days + date the
// operands change places and the sign is 1. For two dates op is not consulted: the result is their
// difference in days.
NodePtr makeArith(Arith op, NodePtr left, NodePtr right, int pos) {
    if (left->type == ValueType::Number && right->type == ValueType::Number)
        return std::make_unique<NumberArith>(op, std::move(left), std::move(right), pos);
    if (left->type == ValueType::Date && right->type == ValueType::Date)
        return std::make_unique<DateDiff>(std::move(left), std::move(right), pos);
    if (left->type == ValueType::Date)
        return std::make_unique<DateShift>(std::move(left), std::move(right), op == Arith::Sub ? -1 : 1, pos);
    return std::make_unique<DateShift>(std::move(right), std::move(left), 1, pos);
}

NodePtr makeNegate(NodePtr operand, int pos) { return std::make_unique<Negate>(std::move(operand), pos); }

NodePtr makeCompare(Cmp op, NodePtr left, NodePtr right, int pos) {
    return std::make_unique<Compare>(op, std::move(left), std::move(right), pos);
}

NodePtr makeAnd(std::vector<NodePtr> operands, int pos) { return std::make_unique<And>(std::move(operands), pos); }
NodePtr makeOr(std::vector<NodePtr> operands, int pos) { return std::make_unique<Or>(std::move(operands), pos); }
NodePtr makeNot(NodePtr operand, int pos) { return std::make_unique<Not>(std::move(operand), pos); }

// Expects the number and types of the arguments to be checked already, since args[0] is moved out
// and the nodes index args_ without a test. Only QKeyVal uses tag.
NodePtr makeCall(Fn fn, std::vector<NodePtr> args, int pos, std::string tag) {
    switch (fn) {
    case Fn::Str: return std::make_unique<Str>(std::move(args), pos);
    case Fn::Dtos: return std::make_unique<Dtos>(std::move(args[0]), pos);
    case Fn::Desc: return std::make_unique<Descend>(std::move(args[0]), pos);
    case Fn::Upper: return std::make_unique<Case>(std::move(args[0]), true, pos);
    case Fn::Lower: return std::make_unique<Case>(std::move(args[0]), false, pos);
    case Fn::Left: return std::make_unique<Substr>(Substr::Left, std::move(args), pos);
    case Fn::Right: return std::make_unique<Substr>(Substr::Right, std::move(args), pos);
    case Fn::Substr: return std::make_unique<Substr>(Substr::Sub, std::move(args), pos);
    case Fn::Iif: return std::make_unique<Iif>(std::move(args), pos);
    case Fn::Len: return std::make_unique<Len>(std::move(args[0]), pos);
    case Fn::AllTrim: return std::make_unique<Trim>(std::move(args[0]), true, true, pos);
    case Fn::RTrim: return std::make_unique<Trim>(std::move(args[0]), false, true, pos);
    case Fn::LTrim: return std::make_unique<Trim>(std::move(args[0]), true, false, pos);
    case Fn::Space: return std::make_unique<Space>(std::move(args[0]), pos);
    case Fn::PadR: return std::make_unique<Pad>(std::move(args), false, pos);
    case Fn::PadL: return std::make_unique<Pad>(std::move(args), true, pos);
    case Fn::Val: return std::make_unique<Val>(std::move(args[0]), pos);
    case Fn::Empty: return std::make_unique<Empty>(std::move(args[0]), pos);
    case Fn::QKeyVal: return std::make_unique<QKeyVal>(std::move(tag), pos);
    case Fn::Chr: return std::make_unique<Chr>(std::move(args[0]), pos);
    case Fn::Deleted: return std::make_unique<Deleted>(pos);
    }
    throw std::logic_error("unknown expression function");
}

// Appends 8 bytes, highest first, whose unsigned order is the numeric order. 1.0 is
// 3FF0000000000000 and becomes BFF0000000000000; -1.0 becomes 400FFFFFFFFFFFFF and -2.0 becomes
// 3FFFFFFFFFFFFFFF, so the bytes rank -2.0, -1.0, 1.0.
void appendNumberKey(std::string &out, double d) {
    if (d == 0.0) d = 0.0;  // -0 sorts with 0
    // NaNs exist in many bit patterns; using a single one gives them the same key.
    if (std::isnan(d)) d = std::numeric_limits<double>::quiet_NaN();
    auto u = std::bit_cast<std::uint64_t>(d);
    // Negative numbers: all bits flipped so that larger magnitudes sort first; positive: sign set.
    u = (u >> 63) ? ~u : (u | (std::uint64_t(1) << 63));
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((u >> shift) & 0xFF);
}

// Text takes exactly width bytes, a number or date 8, and a logical 1 with 'F' before 'T'. Keys of
// one type and width therefore have equal length and can be compared byte by byte.
void appendKey(std::string &out, const Value &v, int width) {
    switch (v.type()) {
    case ValueType::Text: {
        std::size_t base = out.size();
        out += v.asText();
        // Fits only the bytes from base on, leaving what out held before; a negative width counts
        // as 0.
        padOrCut(out, base, static_cast<std::size_t>(std::max(width, 0)));
        break;
    }
    case ValueType::Number: appendNumberKey(out, v.asNumber()); break;
    case ValueType::Date: appendNumberKey(out, v.asDate().julian); break;
    case ValueType::Logical: out += v.asLogical() ? 'T' : 'F'; break;
    }
}

}  // namespace tarlo::dbf::expr::detail
