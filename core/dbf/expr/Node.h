#pragma once
// The compiled form of an expression: a tree of typed nodes with every name already resolved.
// Each node computes its value straight into the C++ type of its result; text nodes append to
// a buffer the caller owns, so a concatenation writes its parts into one string.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/expr/Expression.h"

namespace tarlo::dbf::expr::detail {

// Longest text SPACE, PADR and the like may make, and longest value of any expression.
constexpr std::int64_t kMaxTextArg = 65535;
constexpr std::size_t kMaxResult = std::size_t(1) << 24;

struct EvalContext {
    const RecordAccess *record;  // null while constant parts are folded at compile time
    std::string_view text;       // the expression, for messages
    // The key of a case-insensitive tag: text taken from fields and literals is upper-cased
    // (and its letters folded) where it enters the key, so that numbers, dates and other tags'
    // keys keep their bytes.
    bool foldCase = false;
    bool foldLetters = false;
};

// Throws DbfError(Expression) naming the expression and the 1-based position of `pos` (0-based).
[[noreturn]] void throwAt(std::string_view text, int pos, const std::string &what);

class Node {
public:
    Node(ValueType type, int pos) : type(type), pos(pos) {}
    virtual ~Node() = default;
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    virtual bool logical(const EvalContext &ctx) const;
    virtual double number(const EvalContext &ctx) const;
    virtual std::int32_t date(const EvalContext &ctx) const;
    virtual void text(const EvalContext &ctx, std::string &out) const;  // appends

    Value value(const EvalContext &ctx) const;
    virtual bool isLiteral() const { return false; }
    // In the key of a case-insensitive tag, its text comes out as UPPER would leave it: fields'
    // and literals' text is upper-cased (and folded) where it enters the key, and STR and DTOS
    // write digits, blanks and signs. An UPPER over such text changes nothing.
    virtual bool keyTextIsUpper() const { return false; }

    const ValueType type;
    const int pos;
    int width = 0;          // bytes of a text result (see Expression::resultWidth)
    int depth = 1;          // height of the tree below and including this node
    bool constant = false;  // reads nothing from the record
};

using NodePtr = std::unique_ptr<Node>;

// A text buffer lent by the calling thread's pool for the length of one scope, so that
// comparisons and functions do not allocate on every record. Leases nest (an evaluation that
// asks for a tag key may evaluate another expression) and are returned in reverse order.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    std::string &str() { return *s_; }

private:
    std::string *s_;
};

enum class Arith { Add, Sub, Mul, Div };
enum class Cmp { Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains };
enum class Fn {
    Str,
    Dtos,
    Desc,
    Upper,
    Lower,
    Left,
    Right,
    Substr,
    Iif,
    Len,
    AllTrim,
    RTrim,
    LTrim,
    Space,
    PadR,
    PadL,
    Val,
    Empty,
    QKeyVal,
    Chr,
    Deleted,
};

NodePtr makeLiteral(const Value &v, int pos);
NodePtr makeField(int index, ValueType type, int width, int pos);
NodePtr makeConcat(std::vector<NodePtr> parts, int pos);
// Numbers with numbers; date + number, number + date, date - number, date - date.
NodePtr makeArith(Arith op, NodePtr left, NodePtr right, int pos);
NodePtr makeNegate(NodePtr operand, int pos);
// Operands of the same type; Contains only for text.
NodePtr makeCompare(Cmp op, NodePtr left, NodePtr right, int pos);
NodePtr makeAnd(std::vector<NodePtr> operands, int pos);
NodePtr makeOr(std::vector<NodePtr> operands, int pos);
NodePtr makeNot(NodePtr operand, int pos);
// Arguments already checked for count and type; `tag` is QKeyVal's upper-cased tag name.
NodePtr makeCall(Fn fn, std::vector<NodePtr> args, int pos, std::string tag = {});

// Key bytes of a value appended to `out` (see encodeKey).
void appendKey(std::string &out, const Value &v, int width);
void appendNumberKey(std::string &out, double d);

}  // namespace tarlo::dbf::expr::detail
