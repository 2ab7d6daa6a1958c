/*
 * Turns expression text into a heap-held Program and answers questions about it by asking the root
 * of its node tree. Compiling runs the caller's resolver through a wrapper that notes which fields
 * are looked up. Evaluation then builds a fresh EvalContext for each call from the record and the
 * Program's own text, so a compiled expression keeps no record between calls. A moved-from
 * Expression holds no Program and may only be assigned to or destroyed.
 */
#include "core/dbf/expr/Expression.h"

#include "Compiler.h"
#include "Node.h"
#include "Utf8.h"

#include <algorithm>

namespace tarlo::dbf::expr {

using detail::EvalContext;

struct Program {
    std::string text;
    detail::NodePtr root;
    // nullopt means the reads cannot be listed; an empty list means that no field was resolved, as
    // in a constant expression.
    std::optional<std::vector<int>> fieldsRead;
};

namespace {

// Passes every lookup on and notes what the expression will read: each field the compiler
// resolves, and whether it asked for a tag (whose key may read any field).
class ReadsNoting final : public FieldResolver {
public:
    explicit ReadsNoting(const FieldResolver &inner) : inner_(inner) {}
    std::optional<FieldInfo> field(std::string_view upperName) const override {
        std::optional<FieldInfo> info = inner_.field(upperName);
        // A name that does not resolve is not noted. Repeated lookups add duplicates, which
        // compile() removes.
        if (info) fields.push_back(info->index);
        return info;
    }
    std::optional<int> tagKeyWidth(std::string_view upperTagName) const override {
        readsTags = true;
        return inner_.tagKeyWidth(upperTagName);
    }
    // Mutable because the resolver interface is const while the notes must grow during lookups.
    mutable std::vector<int> fields;
    mutable bool readsTags = false;

private:
    const FieldResolver &inner_;
};

}  // namespace

Expression Expression::compile(std::string_view text, const FieldResolver &fields) {
    auto p = std::make_unique<Program>();
    // The copy comes first so that the tree is compiled from text the Program owns, not from the
    // caller's buffer.
    p->text.assign(text);
    ReadsNoting noting(fields);
    p->root = detail::compileTree(p->text, noting);
    if (!noting.readsTags) {
        std::vector<int> read = std::move(noting.fields);
        // unique() drops only adjacent repeats, so the sort must come first: lookups 3, 1, 3
        // become 1, 3.
        std::sort(read.begin(), read.end());
        read.erase(std::unique(read.begin(), read.end()), read.end());
        p->fieldsRead = std::move(read);
    }
    return Expression(std::move(p));
}

const std::optional<std::vector<int>> &Expression::fieldsRead() const { return program_->fieldsRead; }

Expression::Expression(std::unique_ptr<Program> p) : program_(std::move(p)) {}
// Defaulted here, where Program is complete, because unique_ptr needs the full type to delete it.
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;
Expression::~Expression() = default;

const std::string &Expression::text() const { return program_->text; }

ValueType Expression::resultType() const { return program_->root->type; }

int Expression::resultWidth() const { return program_->root->width; }

Value Expression::evaluate(const RecordAccess &record) const {
    return program_->root->value(EvalContext{&record, program_->text});
}

bool Expression::test(const RecordAccess &record) const {
    const detail::Node &root = *program_->root;
    if (root.type != ValueType::Logical)
        detail::throwAt(program_->text, 0,
                        std::string("the result is ") +
                            (root.type == ValueType::Text     ? "text"
                             : root.type == ValueType::Number ? "a number"
                                                              : "a date") +
                            ", not logical");
    return root.logical(EvalContext{&record, program_->text});
}

void Expression::evaluateKey(const RecordAccess &record, std::string &out, KeyText rule) const {
    const detail::Node &root = *program_->root;
    const bool text = root.type == ValueType::Text;
    // Upper sets only the first flag and UpperFolded sets both. For results that are not text both
    // stay false, whatever the rule.
    const EvalContext ctx{&record, program_->text, text && rule != KeyText::AsStored,
                          text && rule == KeyText::UpperFolded};
    // Nodes append, so bytes left from the previous key would end up in front of this one.
    out.clear();
    switch (root.type) {
    case ValueType::Text:
        root.text(ctx, out);
        detail::padOrCut(out, 0, static_cast<std::size_t>(root.width));
        break;
    case ValueType::Number: detail::appendNumberKey(out, root.number(ctx)); break;
    case ValueType::Date: detail::appendNumberKey(out, root.date(ctx)); break;
    case ValueType::Logical: out += root.logical(ctx) ? 'T' : 'F'; break;
    }
}

std::string encodeKey(const Value &value, int width) {
    std::string out;
    detail::appendKey(out, value, width);
    return out;
}

std::string quoteLiteral(std::string_view text) {
    // Runs of printable bytes go between a delimiter they do not contain; a run that holds all
    // three closing characters is split. Control bytes become CHR(n) so that the literal stays
    // on one line and survives being stored as a C string.
    std::vector<std::string> pieces;
    std::string run;
    bool dq = true, sq = true, br = true;  // delimiters that can still enclose `run`
    // Closes the current run with the first delimiter still possible, then makes all three
    // available again for the next run.
    auto flush = [&] {
        if (run.empty()) return;
        char open = dq ? '"' : sq ? '\'' : '[';
        char close = open == '[' ? ']' : open;
        pieces.push_back(open + run + close);
        run.clear();
        dq = sq = br = true;
    };
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // Tested on the unsigned value, so UTF-8 bytes from 0x80 up stay in the run instead of
        // counting as negative control codes.
        if (c < 0x20 || c == 0x7F) {
            flush();
            pieces.push_back("CHR(" + std::to_string(c) + ")");
            continue;
        }
        // Flushes before a character that would rule out the last usable delimiter. For "'] the
        // run "' is closed as ["'] and the bracket starts a new run, giving (["']+"]").
        if ((!dq || ch == '"') && (!sq || ch == '\'') && (!br || ch == ']')) flush();
        dq = dq && ch != '"';
        sq = sq && ch != '\'';
        br = br && ch != ']';
        run += ch;
    }
    flush();
    if (pieces.empty()) return "\"\"";
    if (pieces.size() == 1) return pieces.front();
    // The parentheses keep the sum a single operand wherever the literal is inserted.
    std::string out = "(";
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k) out += '+';
        out += pieces[k];
    }
    out += ')';
    return out;
}

}  // namespace tarlo::dbf::expr
