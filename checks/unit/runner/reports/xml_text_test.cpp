/*
 * Checks how arbitrary bytes are made fit for XML, as CDATA sections in element text and as
 * escaped text in attributes.
 */
#include "reports/xml_text.hpp"

#include <string>

#include <gtest/gtest.h>

namespace vctest {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

class Cdata : public ::testing::TestWithParam<TextCase> {};
TEST_P(Cdata, SplitsSectionsAndDropsEmptyOnes) {
    EXPECT_EQ(cdata_sections(GetParam().input), GetParam().expected);
}
// An end mark is cut before its last character, so that no section closes early. U+FFFE and U+FFFF
// are valid UTF-8 but forbidden in XML and are replaced. In the last row C3 opens a two-byte
// character that the bracket cannot complete, so C3 alone is replaced and the end mark is still
// found.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cdata,
    ::testing::Values(TextCase{"", ""}, TextCase{"abc", "<![CDATA[abc]]>"},
                      TextCase{"a\n", "<![CDATA[a]]>&#xA;"}, TextCase{"\n\n", "&#xA;&#xA;"},
                      TextCase{"\na", "&#xA;<![CDATA[a]]>"},
                      TextCase{"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
                      TextCase{"]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
                      TextCase{"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
                      TextCase{"]]]>", "<![CDATA[]]]]]><![CDATA[>]]>"},
                      TextCase{"tab\tcr\rbell\a", "<![CDATA[tab\tcr\rbell\xEF\xBF\xBD]]>"},
                      TextCase{"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD\xF0\x9F\x98\x80",
                               "<![CDATA[\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80]]>"},
                      TextCase{"bad \xFF\xC3]]>",
                               "<![CDATA[bad \xEF\xBF\xBD\xEF\xBF\xBD]]]]><![CDATA[>]]>"}));

TEST(XmlAttribute, EscapesMarkupQuotesAndLineEnds) {
    EXPECT_EQ(xml_attribute("a&b<c>d\"e'f\ng"), "a&amp;b&lt;c&gt;d&quot;e&apos;f&#xA;g");
}

TEST(XmlAttribute, ReplacesWhatXmlForbidsAndBytesThatAreNoUtf8) {
    // C0 AF is an overlong form of the slash and not valid UTF-8; its bytes are replaced one by
    // one, so FF C0 AF gives three replacement characters.
    EXPECT_EQ(xml_attribute("\x01\xEF\xBF\xBF \xFF\xC0\xAF \xC3\xA9"),
              "\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xC3\xA9");
}

}  // namespace
}  // namespace vctest
