#pragma once
// The xBase expression language of index keys and filters: compiled once, evaluated per record.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/Value.h"

namespace tarlo::dbf::expr {

struct FieldInfo {
    int index = -1;  // position in the record's field list
    FieldType type = FieldType::Character;
    int width = 0;  // bytes
    int decimals = 0;
};

// The fields an expression may name (compile time). Names arrive upper-cased.
class FieldResolver {
public:
    virtual ~FieldResolver() = default;
    virtual std::optional<FieldInfo> field(std::string_view upperName) const = 0;
    // Key width of a tag for QKeyVal("tag"), or nullopt when the table has no such tag.
    virtual std::optional<int> tagKeyWidth(std::string_view upperTagName) const { return std::nullopt; }
};

// The current record (evaluation time).
class RecordAccess {
public:
    virtual ~RecordAccess() = default;
    virtual Value fieldValue(int index) const = 0;
    // The field's bytes as the record stores them, when it has them: a character field's value
    // is exactly these bytes, so text and keys are built from them without making a Value.
    // nullopt: evaluation asks fieldValue().
    virtual std::optional<std::string_view> storedBytes(int index) const { return std::nullopt; }
    // QKeyVal("tag"): the current record's key of the named tag, as text.
    virtual std::string tagKey(std::string_view upperTagName) const = 0;
    // DELETED(): whether the current record is marked deleted.
    virtual bool isDeleted() const { return false; }
};

struct Program;  // the compiled form

// What a character key holds of the text that fields and literals bring into it.
enum class KeyText {
    AsStored,
    // Upper-cased: the rule of case-insensitive tags made before letters were folded.
    Upper,
    // Upper-cased, then letters with diacritics folded to their base letters (Ł to L, é to E,
    // ß to SS) as caseFoldedKeyText() does: the rule of case-insensitive tags.
    UpperFolded,
};

class Expression {
public:
    // Throws DbfError(ErrorCode::Expression) naming the expression text and the 1-based position
    // for syntax errors, unknown fields or functions, and type mismatches.
    static Expression compile(std::string_view text, const FieldResolver &fields);

    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;
    ~Expression();

    const std::string &text() const;
    ValueType resultType() const;
    // Width in bytes of a Text result (the key length of a character tag); 8 for Number and Date,
    // 1 for Logical.
    int resultWidth() const;

    // The fields evaluation can read (indexes, ascending), besides the deletion mark; none when
    // the expression also reads what no field list shows (a tag's key in QKeyVal).
    const std::optional<std::vector<int>> &fieldsRead() const;

    Value evaluate(const RecordAccess &record) const;
    // For filters: throws DbfError(Expression) when the result is not Logical.
    bool test(const RecordAccess &record) const;
    // The record's index key, as encodeKey(evaluate(record), resultWidth()) gives it, written
    // into `out` so that a caller updating many keys can reuse one buffer. `rule` says what
    // becomes of the text that fields and literals bring into a character key; number, date
    // and logical keys are never changed by it.
    void evaluateKey(const RecordAccess &record, std::string &out, KeyText rule = KeyText::AsStored) const;

private:
    explicit Expression(std::unique_ptr<Program> p);
    std::unique_ptr<Program> program_;
};

// Makes any text one xBase string literal that cannot change the expression it is put in
// (both quote kinds, brackets and control characters included).
std::string quoteLiteral(std::string_view text);

// Index keys: bytes that sort with memcmp in xBase order. Text is padded with blanks or cut
// to `width` bytes (never inside a UTF-8 character: a cut character becomes blanks); numbers
// and dates become 8 order-preserving bytes; logicals "T"/"F".
std::string encodeKey(const Value &value, int width);

// UPPER of the engine: simple Unicode case mapping over UTF-8, keeping the byte length
// (a character whose upper case needs other bytes is left as it is).
std::string upperUtf8(std::string_view s);

// Text as the keys of a case-insensitive tag hold it (see KeyText::UpperFolded): upper-cased,
// then letters with diacritics folded to their base letters, the byte length kept.
std::string caseFoldedKeyText(std::string_view s);
// The same for the start of a key (a partial seek): without the blanks the fold put at its end.
std::string caseFoldedKeyPrefix(std::string_view s);

}  // namespace tarlo::dbf::expr
