// The workbook's XML pull reader: what a well-formed document holds comes out as tags, attributes
// and text; every kind of malformed or hostile document is refused with its reason, line and
// column; parts in other encodings are made UTF-8 or refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "import/common/ImportFile.h"
#include "import/common/XmlScanner.h"

namespace tarlo::imports {
namespace {

// Each tag as "<name" / "/name", and the text of every element named "t" or "v" as "=text".
// Read whole, or (`split` given) from its first `split` bytes and then the rest from a source.
std::string tagsOf(std::string_view doc, std::size_t split = std::string_view::npos) {
    // The two ways of reading use different constructors, so the scanner is built in place by
    // whichever branch applies and the loop below serves both.
    std::optional<XmlScanner> scanner;
    // The source lambda below keeps a reference to this view and is still called while the loop
    // runs, so it is declared outside the branch that fills it.
    std::string_view rest;
    if (split == std::string_view::npos) {
        scanner.emplace(doc, "The test part");
    } else {
        rest = doc.substr(split);
        // The first piece is handed over as a string of its own, and everything after it can reach
        // the scanner through the callback alone.
        scanner.emplace(std::string(doc.substr(0, split)),
                        [&rest](char *into, std::size_t size) {
                            // Copies no more than the scanner has room for and moves the view past
                            // it. Once the rest is used up the result is 0, which is how the
                            // source says that nothing follows; with `split` equal to the
                            // document's size the very first call returns 0.
                            const std::size_t n = std::min(size, rest.size());
                            std::copy_n(rest.data(), n, into);
                            rest.remove_prefix(n);
                            return n;
                        },
                        "The test part");
    }
    XmlScanner &xml = *scanner;
    std::string out;
    // A malformed document leaves this loop by an ImportError from next() or appendElementText(),
    // so a returned string means that the document was read to its end.
    for (auto token = xml.next(); token != XmlScanner::Token::EndOfDocument; token = xml.next()) {
        if (token == XmlScanner::Token::StartElement) {
            out += "<" + std::string(xml.localName());
            // appendElementText() also consumes the element's end tag, so the loop sees no
            // EndElement for "t" or "v". The single "/" added after the text stands in for it:
            // <sheet><v>12</v></sheet> gives "<sheet", "<v", "=12/", "/sheet", that is
            // "<sheet<v=12//sheet".
            if (xml.localName() == "t" || xml.localName() == "v") {
                std::string text;
                xml.appendElementText(text);
                out += "=" + text + "/";
            }
        } else {
            out += "/" + std::string(xml.localName());
        }
    }
    return out;
}

// Turns a refusal into its message so that two readings can be compared as strings. Exceptions of
// other types pass through and fail the test. "accepted" fits none of the expected messages, so a
// document that is let through fails its case.
std::string refusalOf(std::string_view doc, std::size_t split = std::string_view::npos) {
    try {
        tagsOf(doc, split);
    } catch (const ImportError &e) {
        return e.what();
    }
    return "accepted";
}

// An empty element written <b/> must give the same start and end pair as <c></c>, hence "<b/b<c/c"
// in the first case. Text outside "t" and "v" is passed over without a trace in the result.
TEST(XmlScanner, ReadsTagsTextAndAttributesOfWellFormedDocuments) {
    // `doc` is a C string, so a case here ends at its first zero byte and cannot hold one.
    struct Case {
        const char *doc, *tags;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a><b/><c></c></a>", "<a<b/b<c/c/a"},
        {"<x:sheet xmlns:x=\"urn:x\"><x:v>12</x:v></x:sheet>", "<sheet<v=12//sheet"},
        {"<a><v>Fish &amp; chips &lt;&gt; &quot;&apos; &#233;&#xE9;&#x1F600;</v></a>",
         "<a<v=Fish & chips <> \"' \xC3\xA9\xC3\xA9\xF0\x9F\x98\x80//a"},
        {"<a><t><![CDATA[<b>&amp;</b>]]> and <!-- skipped --><?pi skipped?>more</t></a>", "<a<t=<b>&amp;</b> and more//a"},
        {"<a><t>line\r\nnext\rlast\n</t></a>", "<a<t=line\nnext\nlast\n//a"},
        {"<a><t/><v></v></a>", "<a<t=/<v=//a"},
        {"<!-- before --><a>text outside t <b attr = 'x>y' other=\"1\"/></a>\n<!-- after -->\n", "<a<b/b/a"},
        {"\xEF\xBB\xBF<a>caf\xC3\xA9</a>", "<a/a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.doc);
        std::string doc = c.doc;
        // A leading byte order mark is taken off by utf8XmlDocument() before the text goes to the
        // scanner, so this case covers the two steps together.
        if (doc.starts_with("\xEF\xBB\xBF")) doc = utf8XmlDocument(doc, "The test part");
        EXPECT_EQ(tagsOf(doc), c.tags);
        // Read in two pieces, cut anywhere: inside a name, a reference, a UTF-8 sequence, a CR LF.
        for (std::size_t split = 0; split <= doc.size(); ++split) EXPECT_EQ(tagsOf(doc, split), c.tags) << split;
    }

    // Attributes by their local name, references resolved and line ends made spaces.
    XmlScanner xml("<c r=\"B7\" x:t=\"s\" n=\"a&amp;b\r\nc\"/>", "The test part");
    ASSERT_EQ(xml.next(), XmlScanner::Token::StartElement);
    std::string_view raw;
    // Asserted, not just expected, because `raw` means nothing unless the attribute was found.
    ASSERT_TRUE(xml.rawAttribute("r", raw));
    EXPECT_EQ(raw, "B7");
    EXPECT_EQ(xml.decodedAttribute("t"), "s");
    EXPECT_EQ(xml.decodedAttribute("n"), "a&b c");
    // The two accessors report a missing attribute differently: rawAttribute() returns false,
    // decodedAttribute() gives an empty string. A caller that must know whether the attribute is
    // there has to ask for the raw one.
    EXPECT_FALSE(xml.rawAttribute("s", raw));
    EXPECT_EQ(xml.decodedAttribute("s"), "");
    // The element closed by "/>" still yields its own EndElement, and the end of the document
    // follows as a separate token.
    EXPECT_EQ(xml.next(), XmlScanner::Token::EndElement);
    EXPECT_EQ(xml.next(), XmlScanner::Token::EndOfDocument);
}

// Each case fixes the reason and the place together. The place is mostly where the offending
// construct starts, as with the "</a>" at column 7 of "<a><b></a></b>", but a repeated attribute
// is reported after its whole tag: that tag is 16 characters long and the column is 17.
TEST(XmlScanner, RefusesMalformedAndHostileDocumentsSayingWhereAndWhy) {
    struct Case {
        std::string doc;
        const char *reason;
        int line, column;
    } cases[] = {
        {"<a><b></a></b>", "Opening and ending tag mismatch.", 1, 7},
        {"<a>\n<b>", "Premature end of document.", 2, 4},
        {"", "Premature end of document.", 1, 1},
        {"<a><v>1</v", "Premature end of document.", 1, 11},
        {"<a></a><b/>", "Extra content at end of document.", 1, 8},
        {"<a></a>trailing", "Extra content at end of document.", 1, 8},
        {"text<a/>", "Start tag expected.", 1, 1},
        {"</a>", "Unexpected end tag.", 1, 1},
        {"<a b=1/>", "Expected a quoted attribute value.", 1, 6},
        {"<a b></a>", "Expected '=' after the attribute name.", 1, 5},
        {"<a b='1'c='2'/>", "Expected white space before an attribute.", 1, 9},
        {"<a b='1' b=\"2\"/>", "Attribute redefined.", 1, 17},
        {"<a b='<'/>", "Unexpected '<' in an attribute value.", 1, 7},
        {"<a>&bogus;</a>", "Entity 'bogus' not declared.", 1, 4},
        {"<a>caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9 &bogus;</a>", "Entity 'bogus' not declared.", 1, 19},
        {"<a>\nzo\xC3\xAB\n \xC3\xAB &x;</a>", "Entity 'x' not declared.", 3, 4},
        {"<a>AT&T</a>", "Expected ';'", 1, 6},
        {"<a>&#0;</a>", "Invalid character reference.", 1, 4},
        {"<a>&#xD800;</a>", "Invalid character reference.", 1, 4},
        {"<a>&#99999999999;</a>", "Invalid character reference.", 1, 4},
        {"<a b='&lol;'/>", "Entity 'lol' not declared.", 1, 7},
        {"<a>]]></a>", "Sequence ']]>' not allowed in content.", 1, 4},
        {"<a>\n x\x01</a>", "Invalid XML character.", 2, 3},
        {"<a>\xC3\x28</a>", "Encountered incorrectly encoded content.", 1, 4},
        {"<a>\xE0\x80\xAF</a>", "Encountered incorrectly encoded content.", 1, 4},
        {"<a>\xED\xA0\x80</a>", "Encountered incorrectly encoded content.", 1, 4},
        {"<a>\xEF\xBF\xBF</a>", "Invalid XML character.", 1, 4},
        {"<a>caf\xC3", "Encountered incorrectly encoded content.", 1, 7},
        {"<a><!-- never closed </a>", "Premature end of document.", 1, 4},
        {"<a><![CDATA[ never closed</a>", "Premature end of document.", 1, 4},
        {"<![CDATA[x]]><a/>", "CDATA section outside the root element.", 1, 1},
        {"<a/><?xml version='1.0'?>", "XML declaration not at start of document.", 1, 5},
        {"<a><!ELEMENT a ANY></a>", "Unexpected markup after '<!'.", 1, 4},
        {"<1a/>", "Invalid XML name.", 1, 2},
        {"<a><v>1<b/></v></a>", "Expected character data.", 1, 8},
        // Entities declared in a document type would expand; no workbook holds one.
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
         "<a>&lol2;</a>",
         "A document type declaration is not accepted in a workbook.", 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.doc);
        // The reason is matched as the start of the message and the place as its end. Whatever the
        // message says between the two is left unchecked, so a reason in the table may be a
        // leading part of the full wording.
        const std::string expected = std::string("The test part is not well-formed: ") + c.reason;
        const std::string where = "(line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ").";
        const std::string message = refusalOf(c.doc);
        EXPECT_TRUE(message.starts_with(expected)) << message;
        EXPECT_TRUE(message.ends_with(where)) << message;
        // The same refusal, at the same place, however the document arrives.
        for (std::size_t split = 0; split <= c.doc.size(); ++split) EXPECT_EQ(refusalOf(c.doc, split), message) << split;
    }
}

TEST(XmlScanner, PartsInOtherEncodingsAreMadeUtf8OrRefused) {
    // Writes each character as two bytes, low byte first, so "<" becomes 3C 00. The high byte is
    // always zero, which limits the helper to characters below 256.
    const auto utf16le = [](std::string_view ascii, bool bom) {
        // The optional mark FF FE comes first. Without it, and with no encoding declared, the
        // second case must be recognised as UTF-16 from its bytes.
        std::string out = bom ? "\xFF\xFE" : "";
        for (char c : ascii) {
            out += c == '~' ? '\xE9' : c;  // "~" stands for é
            out += '\0';
        }
        return out;
    };
    struct Case {
        // A string with its own length, since UTF-16 text is full of zero bytes. The last case
        // gives its length of 18 explicitly, as a plain literal would stop at the first zero. Its
        // bytes 00 D8 are the unit D800, with no second half after it.
        std::string bytes;
        std::string utf8;  // empty: refused
    } cases[] = {
        {utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>caf~</t>", true),
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>caf\xC3\xA9</t>"},
        {utf16le("<?xml version=\"1.0\"?><t>~</t>", false), "<?xml version=\"1.0\"?><t>\xC3\xA9</t>"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><t>caf\xE9</t>",
         "<?xml version='1.0' encoding='ISO-8859-1'?><t>caf\xC3\xA9</t>"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><t>caf\xC3\xA9</t>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><t>caf\xC3\xA9</t>"},
        {"\xEF\xBB\xBF<t/>", "<t/>"},
        {"<?xml version=\"1.0\" encoding=\"X-NO-SUCH-SET\"?><t/>", ""},
        {std::string("\xFF\xFE<\0t\0>\0\0\xD8<\0/\0t\0>\0", 18), ""},  // a lone surrogate
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        // An empty `utf8` is the sign for a refusal, so a case that expects an empty result cannot
        // be written in this table.
        if (c.utf8.empty()) {
            EXPECT_THROW(utf8XmlDocument(c.bytes, "The test part"), ImportError);
        } else {
            const std::string utf8 = utf8XmlDocument(c.bytes, "The test part");
            // The declaration is carried over word for word: text that is now UTF-8 may still say
            // encoding="UTF-16".
            EXPECT_EQ(utf8, c.utf8);
            // Since that old declaration stays in place, the scanner must accept it and read the
            // bytes as UTF-8 regardless. This checks the two steps against each other.
            EXPECT_NO_THROW(tagsOf(utf8));
        }
    }
}

}  // namespace
}  // namespace tarlo::imports
