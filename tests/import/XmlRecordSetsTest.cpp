// XML record sets through the shipped mapping files: CTF 12.1 (<Sex>) and CTF 19 (<Gender>, in a
// namespace) give the same pupils with their nested histories; broken and hostile XML gives the
// reader's message with line and column; mapping files that cannot be read say where.

#include <gtest/gtest.h>

#include <chrono>

#include "import/common/XmlRecordSets.h"
#include "tests/import/ImportTestSupport.h"

namespace tarlo::imports {
namespace {

// Reads the mapping file from the source tree at each call, so an edit to a shipped file can
// change the results here. Callers keep the returned mapping in a local, because the references
// they take from sets() point into it.
RecordMapping shipped(const std::string &name) {
    return RecordMapping::load(std::string(TARLO_SOURCE_DIR) + "/data/mappings/" + name);
}

std::string ctfPupils(bool modern) {
    const std::string sex = modern ? "Gender" : "Sex";
    return std::string("<?xml version=\"1.0\"?>") + (modern ? "<CTfile xmlns=\"urn:x-ctf\">" : "<CTfile>") +
           "<Header><CTFversion>" + (modern ? "19.0" : "12.1") +
           "</CTFversion></Header><CTFpupilData>"
           "<Pupil><UPN>A123</UPN><Surname>Smith</Surname><Forename>Zoë</Forename><DOB>2005-03-05</DOB><" +
           sex + ">F</" + sex +
           ">"
           "<BasicDetails><NCyearActual>6</NCyearActual><Languages><Type><LanguageType>F</LanguageType>"
           "<Language>ENG</Language></Type></Languages>"
           "</BasicDetails>"
           "<SENhistory><SEN><StartDate>2009-09-01</StartDate><SENprovision>S</SENprovision>"
           "<SENneeds><SENneed><SENtypeRank>1</SENtypeRank><SENtype>MLD</SENtype></SENneed>"
           "<SENneed><SENtypeRank>2</SENtypeRank><SENtype>SLCN</SENtype></SENneed></SENneeds></SEN></SENhistory>"
           "<SchoolHistory><School><LEA>999</LEA><Estab>1234</Estab><EntryDate>2008-09-01</EntryDate></School>"
           "</SchoolHistory>"
           "<FSMhistory><FSMinstance><FSMstartDate>2010-09-01</FSMstartDate></FSMinstance></FSMhistory></Pupil>"
           "<Pupil><UPN>B456</UPN><Surname>Jones</Surname><" +
           sex + ">M</" + sex + "></Pupil></CTFpupilData></CTfile>";
}

TEST(XmlRecordSets, CtfPupilsOfEitherVersionWithTheirHistories) {
    const RecordMapping mapping = shipped("CtfPupilData.xtr");
    const int pupils = mapping.setIndex("taXmlPupilData");
    const auto &set = mapping.sets()[static_cast<std::size_t>(pupils)];
    for (const bool modern : {false, true}) {
        SCOPED_TRACE(modern ? "CTF 19" : "CTF 12.1");
        const XmlRecordSets sets = XmlRecordSets::parse(ctfPupils(modern), mapping);
        const auto &rows = sets.top(pupils);
        // An ASSERT, because the rows are indexed directly from here on.
        ASSERT_EQ(rows.size(), 2u);
        const XmlRecord &smith = rows[0];
        // The element is Surname and the lookup is SURNAME: field names are found whatever their
        // case, as the next line shows with "gender".
        EXPECT_EQ(smith.values[static_cast<std::size_t>(set.fieldIndex("SURNAME"))], "Smith");
        EXPECT_EQ(smith.values[static_cast<std::size_t>(set.fieldIndex("gender"))], "F");
        EXPECT_EQ(smith.values[static_cast<std::size_t>(set.fieldIndex("Forename"))], "Zoë");
        EXPECT_EQ(smith.values[static_cast<std::size_t>(set.fieldIndex("NCyearActual"))], "6");
        EXPECT_EQ(smith.values[static_cast<std::size_t>(set.fieldIndex("Language"))], "ENG");
        // Neither pupil has this element. An absent item reads as an empty string, so the record
        // still has a value at the field's index.
        EXPECT_EQ(smith.values[static_cast<std::size_t>(set.fieldIndex("InCare"))], "");
        EXPECT_EQ(rows[1].values[static_cast<std::size_t>(set.fieldIndex("Gender"))], "M");

        const auto &sen = sets.detailsOf(smith, mapping.setIndex("taXmlSenData"));
        ASSERT_EQ(sen.size(), 1u);
        // The record has no EndDate, and its place is held by an empty string so that the
        // provision stays in the third column.
        EXPECT_EQ(sen[0].values, (std::vector<std::string>{"2009-09-01", "", "S"}));
        const auto &needs = sets.detailsOf(smith, mapping.setIndex("taXmlSenNeedsData"));
        ASSERT_EQ(needs.size(), 2u);
        // Needs are asked for from the pupil, not from the provision record, and carry the dates
        // of the record around them. The second need so becomes start 2009-09-01, no end, rank 2,
        // SLCN.
        EXPECT_EQ(needs[1].values, (std::vector<std::string>{"2009-09-01", "", "2", "SLCN"}));
        EXPECT_EQ(sets.detailsOf(smith, mapping.setIndex("taXmlSchoolHistory")).size(), 1u);
        EXPECT_EQ(sets.detailsOf(smith, mapping.setIndex("taXmlFsmHistory")).size(), 1u);
        // Details belong to their own master: the second pupil has no SEN history and gets an
        // empty list, not the rows of the first.
        EXPECT_TRUE(sets.detailsOf(rows[1], mapping.setIndex("taXmlSenData")).empty());
    }
}

// Where CTF versions put each item the pupil reader takes: every alternative of the shipped
// mapping file, one pupil per position, read back.
TEST(XmlRecordSets, CtfPupilItemsAtEachPositionTheVersionsUse) {
    const RecordMapping mapping = shipped("CtfPupilData.xtr");
    const int pupils = mapping.setIndex("taXmlPupilData"), needSet = mapping.setIndex("taXmlSenNeedsData");
    const auto &set = mapping.sets()[static_cast<std::size_t>(pupils)];
    const auto value = [&set](const XmlRecord &r, const char *field) {
        return r.values[static_cast<std::size_t>(set.fieldIndex(field))];
    };
    // The body is placed straight after the UPN of a single pupil, and one field is then read
    // back. A new position in the mapping file can be covered by adding a row to the table.
    struct Case {
        const char *name;
        std::string body;  // inside <Pupil>
        const char *field, *expected;
    };
    // The home language stands before the first language here. Taking the first Type would give
    // POL; the condition on LanguageType has to pass over it and give ARAA.
    const std::string homeFirst = "<BasicDetails><Languages><Type><LanguageType>H</LanguageType><Language>POL</Language>"
                                  "</Type><Type><LanguageType>F</LanguageType><Language>ARAA</Language></Type>"
                                  "</Languages></BasicDetails>";
    // A pupil with a home language alone gets an empty Language, as type H does not stand in for a
    // missing type F. The three InCare cases put the same item at three depths, and the text is
    // handed on as written, "true" or "1".
    const Case cases[] = {
        {"<Gender>", "<Gender>F</Gender>", "Gender", "F"},
        {"<Sex>", "<Sex>M</Sex>", "Gender", "M"},
        {"<SEX>", "<SEX>M</SEX>", "Gender", "M"},
        {"<gender>", "<gender>F</gender>", "Gender", "F"},
        {"home language listed first", homeFirst, "Language", "ARAA"},
        {"only a home language", "<BasicDetails><Languages><Type><LanguageType>H</LanguageType><Language>POL</Language>"
                                 "</Type></Languages></BasicDetails>",
         "Language", ""},
        {"<FirstLanguage>", "<BasicDetails><FirstLanguage>TUR</FirstLanguage></BasicDetails>", "Language", "TUR"},
        {"LookedAfter/InCare", "<LookedAfter><InCare>true</InCare><CareAuthority>999</CareAuthority></LookedAfter>",
         "InCare", "true"},
        {"BasicDetails/InCare", "<BasicDetails><InCare>true</InCare></BasicDetails>", "InCare", "true"},
        {"Pupil/InCare", "<InCare>1</InCare>", "InCare", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const XmlRecordSets sets = XmlRecordSets::parse(
            "<CTfile><CTFpupilData><Pupil><UPN>A1</UPN>" + c.body + "</Pupil></CTFpupilData></CTfile>", mapping);
        ASSERT_EQ(sets.top(pupils).size(), 1u);
        EXPECT_EQ(value(sets.top(pupils)[0], c.field), c.expected);
    }

    // Needs under a provision record take its dates; needs beside the records take their own.
    const XmlRecordSets sets = XmlRecordSets::parse(
        "<CTfile><CTFpupilData><Pupil><UPN>A1</UPN><SENhistory>"
        "<SEN><StartDate>2009-09-01</StartDate><EndDate>2010-07-20</EndDate><SENprovision>S</SENprovision>"
        "<SENneeds><SENneed><SENtypeRank>1</SENtypeRank><SENtype>MLD</SENtype></SENneed></SENneeds></SEN>"
        "<SEN><StartDate>2010-09-01</StartDate><SENprovision>K</SENprovision></SEN>"
        "<SENneeds><SENneed><SENtypeRank>1</SENtypeRank><SENtype>SLCN</SENtype></SENneed>"
        "<SENneed><NeedStartDate>2010-09-01</NeedStartDate><SENtypeRank>2</SENtypeRank><SENtype>ASD</SENtype>"
        "</SENneed></SENneeds></SENhistory></Pupil></CTFpupilData></CTfile>",
        mapping);
    // The values are copied out so that the whole list, including its order and length, is
    // compared at once.
    std::vector<std::vector<std::string>> needs;
    for (const XmlRecord &n : sets.detailsOf(sets.top(pupils)[0], needSet)) needs.push_back(n.values);
    // MLD sits inside the first SEN and takes both its dates. SLCN sits beside the records with no
    // date of its own, so both stay empty and no date is borrowed from a neighbour. ASD brings its
    // own NeedStartDate. The second SEN has no needs and adds no row.
    EXPECT_EQ(needs, (std::vector<std::vector<std::string>>{{"2009-09-01", "2010-07-20", "1", "MLD"},
                                                             {"", "", "1", "SLCN"},
                                                             {"2010-09-01", "", "2", "ASD"}}));
}

TEST(XmlRecordSets, ConditionsAnyCaseAndSetAlternatives) {
    // The mapping packs the path syntax into four fields: a condition in brackets, a tilde for
    // names in any case, a bar between alternatives and @ for attributes. D is nested in R and has
    // two alternatives for the set itself.
    const RecordMapping mapping = RecordMapping::parse(
        "set R /root/r\nfield Code t[k=F]/v 4\nfield Any ~name|~@ID\n"
        "set D in R a/d|b/d\nfield V @v\n",
        "test.xtr");
    const XmlRecordSets sets = XmlRecordSets::parse(
        "<x:root xmlns:x='urn:y'><x:r id='7'><t><k>H</k><v>one</v></t><t><k> F </k><v>two</v></t>"
        "<b><d v='3'/></b><a><d v='1'/><d v='2'/></a></x:r>"
        "<r><NAME>Ann</NAME><t><v>no k</v></t></r></x:root>",
        mapping);
    // The prefix is dropped from the root's name. Records match the same way: x:r and the plain r
    // both count as /root/r.
    EXPECT_EQ(sets.rootName(), "root");
    ASSERT_EQ(sets.top(0).size(), 2u);
    // In the first record the t with k=H is passed over, and " F " meets the condition once its
    // blanks are trimmed, giving "two". There is no name element, so the second alternative finds
    // the attribute id through ~@ID and gives "7".
    EXPECT_EQ(sets.top(0)[0].values, (std::vector<std::string>{"two", "7"}));
    // A t without any k fails the condition, so its "no k" is not taken as a fallback. NAME is
    // found by ~name.
    EXPECT_EQ(sets.top(0)[1].values, (std::vector<std::string>{"", "Ann"}));
    std::string ds;
    for (const XmlRecord &d : sets.detailsOf(sets.top(0)[0], 1)) ds += d.values[0];
    // The b element comes before a in the file, yet its 3 comes last, because the mapping lists
    // a/d before b/d.
    EXPECT_EQ(ds, "123");  // each alternative in turn, in file order within it
}

// A format that never declares a document type refuses one where it stands, before its entities.
TEST(XmlRecordSets, ADocumentTypeIsRefusedWhereTheFormatNeverHasOne) {
    const RecordMapping mapping = RecordMapping::parse("set R /root\nfield Text t\n", "test.xtr");
    // The text given here names the format in the error message. The rules are optional: other
    // tests parse without them, and a document type is then let through.
    const XmlDocumentRules ctf{.refuseDtdIn = "a Common Transfer File"};
    // The three forms are a bare declaration, one with an internal entity that points to a file,
    // and one with an external identifier. All must fail at the declaration itself.
    for (const std::string &dtd : {std::string("<!DOCTYPE root>"),
                                  std::string("<!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"),
                                  std::string("<!DOCTYPE root SYSTEM \"http://example.invalid/ctf.dtd\">")}) {
        SCOPED_TRACE(dtd);
        const std::string xml = "<?xml version=\"1.0\"?>\n" + dtd + "<root><t>a&x;b</t></root>";
        try {
            XmlRecordSets::parse(xml, mapping, {}, ctf);
            ADD_FAILURE() << "accepted";
        } catch (const ImportError &e) {
            // rfind with position 0 tests for a prefix. The text stops before the column number,
            // which is left open.
            EXPECT_EQ(std::string(e.what()).rfind("A document type declaration is not accepted in a Common Transfer "
                                                  "File (line 2, column ",
                                                  0),
                      0u)
                << e.what();
        }
    }
    // The same rules accept a document without a declaration, so the refusals above come from the
    // document type and nothing else.
    EXPECT_NO_THROW(XmlRecordSets::parse("<root><t>a</t></root>", mapping, {}, ctf));
}

TEST(XmlRecordSets, ViewsFilterAndSortAsText) {
    const RecordMapping mapping = RecordMapping::parse(
        "set R /root/r\nfield Name @n\nfield Method m\n", "test.xtr");
    const XmlRecordSets sets = XmlRecordSets::parse(
        "<root><r n='b'><m>TA</m></r><r n='a'><m>TT</m></r><r n='c'><m>TA</m></r><r n='a2'><m>TA</m></r></root>",
        mapping);
    // The view is given a pointer to the rows, so the record sets must outlive it.
    RecordSetView view(mapping.sets()[0], &sets.top(0));
    const auto names = [&view] {
        std::string s;
        for (std::size_t i = 0; i < view.rowCount(); ++i) s += view.text(i, 0) + " ";
        return s;
    };
    // With no index set the rows stand in file order.
    EXPECT_EQ(names(), "b a c a2 ");
    EXPECT_TRUE(view.setIndexName("NAME__IdxA"));
    // Plain text order: "a" is a prefix of "a2" and so comes before it.
    EXPECT_EQ(names(), "a a2 b c ");
    EXPECT_TRUE(view.setIndexName("Name__IdxD"));
    EXPECT_EQ(names(), "c b a2 a ");
    // The filter removes the TT row and leaves the descending index in force, so "c b a2 a"
    // becomes "c b a2". Its field name is matched in any case too.
    view.setFilter({{"method", "TA"}});
    EXPECT_EQ(names(), "c b a2 ");
    // A name with an unknown field is refused, and the index already set stays in place.
    EXPECT_FALSE(view.setIndexName("Nothing__IdxA"));
    EXPECT_EQ(view.indexName(), "Name__IdxD");
    view.clearIndex();
    // Clearing the index brings back file order but keeps the filter, so the TT row is still
    // missing.
    EXPECT_EQ(names(), "b c a2 ");
}

TEST(XmlRecordSets, BrokenAndHostileXmlIsRefusedQuicklyWithLineAndColumn) {
    const RecordMapping mapping = shipped("CtfPupilData.xtr");
    const std::string good = ctfPupils(true);
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE CTfile [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    // Nine entities, b to j, each hold ten references to the letter before. Expanding &j; in full
    // would give ten to the ninth copies of the text of a, far too much to finish within the time
    // limit below.
    for (char e = 'b'; e <= 'j'; ++e) {
        bomb += "<!ENTITY ";
        bomb += e;
        bomb += " \"";
        for (int i = 0; i < 10; ++i) bomb += std::string("&") + char(e - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><CTfile><CTFpupilData><Pupil><UPN>&j;</UPN></Pupil></CTFpupilData></CTfile>";
    struct Case {
        const char *name;
        // A std::string and not a char pointer, because the binary case starts with a zero byte
        // and needs its explicit length of 4; as a C string it would be empty and repeat the case
        // above it.
        std::string bytes;
        // Just the line is fixed, and the column is left open. An empty input must report a
        // position as well.
        const char *message;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "(line 1, column "},
        {"entity bomb", bomb, "(line 1, column "},
        {"not XML", "UPN,SURNAME\r\nA1,Smith\r\n", "(line 1, column "},
        {"empty", "", "(line 1, column "},
        {"binary", std::string("\x00\x01\x02\x03", 4), "(line 1, column "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        try {
            XmlRecordSets::parse(c.bytes, mapping);
            ADD_FAILURE() << "accepted";
        } catch (const ImportError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Measured after the catch, so the time covers the parsing and the raising of the error.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(XmlRecordSets, NothingOutsideTheFileIsRead) {
    const RecordMapping mapping = RecordMapping::parse("set R /root\nfield Text t\n", "test.xtr");
    // Parsed without rules, so the document type is accepted and the external entity is met in the
    // text.
    const XmlRecordSets sets = XmlRecordSets::parse(
        "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><root><t>a&x;b</t></root>",
        mapping);
    ASSERT_EQ(sets.top(0).size(), 1u);
    // The entity adds nothing between "a" and "b". Content of the named file would show up between
    // the two letters.
    EXPECT_EQ(sets.top(0)[0].values[0], "ab");
}

TEST(XmlRecordSets, MappingFilesThatCannotBeReadSayWhere) {
    // Lines are counted from 1 and the message names the one at fault. A file of comments alone
    // has no such line, so its message gives none. "field X" followed by "field x" is a duplicate,
    // since field names ignore case.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"field A a\n", "line 1: a field comes before any set"},
        {"set A /a\nset B in C b\n", "line 2: the master set 'C' is not declared above"},
        {"set A /a\nfield X x 0\n", "line 2: the width '0' is not a positive number"},
        {"# only a comment\n", "declares no record set"},
        {"set A /a\nfield X x\nfield x y\n", "line 3: the field 'x' is declared twice"},
        {"set A a\n", "line 1: a set is"},
        {"select A\n", "line 1: 'select' is neither"},
    };
    for (const auto &c : cases) {
        try {
            RecordMapping::parse(c.text, "m.xtr");
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ImportError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // The name passed to parse must be in the message too, so that the user knows which
            // mapping file to open.
            EXPECT_NE(std::string(e.what()).find("m.xtr"), std::string::npos) << e.what();
        }
    }
    // Loads the four mapping files for real, so a syntax slip in one of them fails here by name.
    for (const char *name : {"CtfPupilData.xtr", "CtfAssessmentData.xtr", "BSquared.xtr", "BareOnline.xtr"})
        EXPECT_NO_THROW(shipped(name)) << name;
}

}  // namespace
}  // namespace tarlo::imports
