// JSON escaping, CDATA splitting, lenient decoding, numbers, times and colour.

#include <string>

#include <gtest/gtest.h>

#include "console_colour.hpp"
#include "json_line.hpp"
#include "number_parsing.hpp"
#include "shuffle.hpp"
#include "text_decoding.hpp"
#include "time_format.hpp"
#include "time_limits.hpp"
#include "xml_text.hpp"

namespace vctest {
namespace {

using namespace std::chrono_literals;

struct TextCase {
    std::string input;
    std::string expected;
};

class JsonEscape : public ::testing::TestWithParam<TextCase> {};
TEST_P(JsonEscape, EscapesExactly) {
    EXPECT_EQ(json_escape(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonEscape,
    ::testing::Values(TextCase{"plain", "plain"}, TextCase{"\"", "\\\""}, TextCase{"\\", "\\\\"},
                      TextCase{"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
                      TextCase{std::string(1, '\0'), "\\u0000"}, TextCase{"\x1b[0m", "\\u001b[0m"},
                      TextCase{"\x7f", "\\u007f"}, TextCase{"\xC3\xA9 / <>", "\xC3\xA9 / <>"}));

class Cdata : public ::testing::TestWithParam<TextCase> {};
TEST_P(Cdata, SplitsSectionsAndDropsEmptyOnes) {
    EXPECT_EQ(cdata_sections(GetParam().input), GetParam().expected);
}
// For "]]]>" the first section holds "]]]" and the second ">", so the three characters that would
// end a section early do not meet inside one. The "<?" of a declaration is split in the same way,
// between its two characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cdata,
    ::testing::Values(TextCase{"", ""}, TextCase{"abc", "<![CDATA[abc]]>"},
                      TextCase{"a\n", "<![CDATA[a]]>&#xA;"}, TextCase{"\n\n", "&#xA;&#xA;"},
                      TextCase{"\na", "&#xA;<![CDATA[a]]>"},
                      TextCase{"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
                      TextCase{"]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
                      TextCase{"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
                      TextCase{"]]]>", "<![CDATA[]]]]]><![CDATA[>]]>"},
                      TextCase{"tab\tcr\rbell\a", "<![CDATA[tab\tcr\rbell\xEF\xBF\xBD]]>"}));

TEST(XmlAttribute, EscapesMarkupQuotesAndLineEnds) {
    // The line end has to be a character reference, since an XML parser turns a literal one inside
    // an attribute into a space. Ampersands that the escaping itself adds must not be escaped
    // again.
    EXPECT_EQ(xml_attribute("a&b<c>d\"e'f\ng"), "a&amp;b&lt;c&gt;d&quot;e&apos;f&#xA;g");
}

class LossyDecoding : public ::testing::TestWithParam<TextCase> {};
TEST_P(LossyDecoding, ReplacesEachMaximalInvalidSubpart) {
    EXPECT_EQ(decode_utf8_lossy(GetParam().input), GetParam().expected);
}
// The UTF-8 bytes of U+FFFD; the number of copies in a row is the number of invalid subparts
// expected.
const std::string replacement = "\xEF\xBF\xBD";
// After ED a second byte may run only from 80 to 9F, and after F4 only from 80 to 8F. So in ED A0
// 80 the lead stands alone and both continuation bytes are invalid by themselves: three
// replacements for three bytes.
INSTANTIATE_TEST_SUITE_P(
    Bytes, LossyDecoding,
    ::testing::Values(TextCase{"ascii", "ascii"}, TextCase{"\xC3\xA9", "\xC3\xA9"},
                      TextCase{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                      TextCase{"\xff", replacement}, TextCase{"a\x80z", "a" + replacement + "z"},
                      // A truncated three-byte sequence is one maximal subpart.
                      TextCase{"\xE2\x82z", replacement + "z"}, TextCase{"\xE2\x82", replacement},
                      // Overlong and surrogate leads stop after the lead.
                      TextCase{"\xC0\xAF", replacement + replacement},
                      TextCase{"\xED\xA0\x80", replacement + replacement + replacement},
                      TextCase{"\xF4\x90\x80\x80",
                               replacement + replacement + replacement + replacement}));

// A row expects either a value with an empty error or no value with the exact message.
struct NumberCase {
    std::string text;
    std::optional<std::uint64_t> value;
    std::string error;
};
class UnsignedNumbers : public ::testing::TestWithParam<NumberCase> {};
TEST_P(UnsignedNumbers, ParseOrGiveTheReason) {
    const ParsedUnsigned parsed = parse_unsigned(GetParam().text);
    EXPECT_EQ(parsed.value, GetParam().value);
    EXPECT_EQ(parsed.error, GetParam().error);
}
// 18446744073709551615 is the largest 64-bit value, and one more must be reported as too large,
// not as a bad digit. Signs, blanks and hex prefixes are refused, not skipped.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnsignedNumbers,
    ::testing::Values(NumberCase{"0", 0, ""}, NumberCase{"42", 42, ""},
                      NumberCase{"18446744073709551615", 18446744073709551615ULL, ""},
                      NumberCase{"18446744073709551616", std::nullopt,
                                 "number too large to fit in target type"},
                      NumberCase{"", std::nullopt, "cannot parse integer from empty string"},
                      NumberCase{"-1", std::nullopt, "invalid digit found in string"},
                      NumberCase{"1 ", std::nullopt, "invalid digit found in string"},
                      NumberCase{"0x10", std::nullopt, "invalid digit found in string"}));

TEST(TimeThresholds, ParseWarnAndCritical) {
    const auto parsed = parse_time_threshold("10,20");
    // A failed parse stops the test here, before the lines below dereference an empty optional.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->warn, 10ms);
    EXPECT_EQ(parsed->critical, 20ms);
    // Equal limits are accepted; it takes a warn value above the critical one, as in "20,10", to
    // be refused.
    EXPECT_TRUE(parse_time_threshold("20,20"));
    for (const std::string_view bad :
         {"", "10", "20,10", "a,b", "10,", ",10", "10,20,30", " 10,20"}) {
        EXPECT_FALSE(parse_time_threshold(bad)) << bad;
    }
}

// The comparison is with the critical limit and is strict: an integration test of 1000 ms is
// within its limit, although past the 500 ms warning, and 1001 ms is over.
TEST(TimeThresholds, KindsHaveTheirOwnDefaults) {
    const TimeLimits limits;
    EXPECT_EQ(limits.for_kind(TestKind::integration).warn, 500ms);
    EXPECT_EQ(limits.for_kind(TestKind::integration).critical, 1000ms);
    EXPECT_FALSE(limits.exceeded(TestKind::integration, 1000ms));
    EXPECT_TRUE(limits.exceeded(TestKind::integration, 1001ms));
    EXPECT_TRUE(limits.exceeded(TestKind::unit, 101ms));
    EXPECT_TRUE(limits.exceeded(TestKind::unclassified, 101ms));
    EXPECT_FALSE(limits.exceeded(TestKind::doctest, 1000ms));
}

// fixed_seconds keeps the requested number of decimals, even for zero. seconds_number drops
// trailing zeros and avoids exponents, so 12 microseconds reads 0.000012 and not 1.2e-05.
TEST(TimeFormat, FixedAndShortestSeconds) {
    EXPECT_EQ(fixed_seconds(0ns, 2), "0.00");
    EXPECT_EQ(fixed_seconds(1234567us, 2), "1.23");
    EXPECT_EQ(fixed_seconds(1235ms, 3), "1.235");
    EXPECT_EQ(seconds_number(1500ms), "1.5");
    EXPECT_EQ(seconds_number(12us), "0.000012");
    EXPECT_EQ(seconds_number(0ns), "0");
}

struct ColourCase {
    ColourChoice choice;
    bool capture;
    TerminalFacts terminal;
    bool expected;
};
class ColourDecision : public ::testing::TestWithParam<ColourCase> {};
TEST_P(ColourDecision, FollowsTheChoiceAndTheTerminal) {
    EXPECT_EQ(colour_enabled(GetParam().choice, GetParam().capture, GetParam().terminal),
              GetParam().expected);
}
// The first row is the one automatic case that gives colour, and each of the next four changes a
// single input of it, which is enough to turn colour off. The last two show that always and never
// override both the capture flag and the terminal.
INSTANTIATE_TEST_SUITE_P(
    Choices, ColourDecision,
    ::testing::Values(ColourCase{ColourChoice::automatic, true, {true, false, false}, true},
                      ColourCase{ColourChoice::automatic, false, {true, false, false}, false},
                      ColourCase{ColourChoice::automatic, true, {false, false, false}, false},
                      ColourCase{ColourChoice::automatic, true, {true, true, false}, false},
                      ColourCase{ColourChoice::automatic, true, {true, false, true}, false},
                      ColourCase{ColourChoice::always, false, {false, true, true}, true},
                      ColourCase{ColourChoice::never, true, {true, false, false}, false}));

// The codes 32, 31 and 33 are the ANSI foreground colours, and code 0 resets them so that later
// text stays plain. When disabled, the text comes back without even the reset.
TEST(Paint, WrapsInAnsiEscapesOnlyWhenEnabled) {
    EXPECT_EQ(paint("ok", Colour::green, true), "\x1b[32mok\x1b[0m");
    EXPECT_EQ(paint("FAILED", Colour::red, true), "\x1b[31mFAILED\x1b[0m");
    EXPECT_EQ(paint("ignored", Colour::yellow, true), "\x1b[33mignored\x1b[0m");
    EXPECT_EQ(paint("ok", Colour::green, false), "ok");
}

TEST(SplitMix64, ProducesTheReferenceSequence) {
    // Each call advances the state, so the three expectations hold in this order alone.
    SplitMix64 random(0);
    EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(random.next(), 0x06C45D188009454FULL);
}

TEST(SplitMix64, BelowStaysInRange) {
    SplitMix64 random(99);
    // A bound of 1 leaves 0 as the sole legal result. The list mixes powers of two with bounds
    // that do not divide the 64-bit range evenly.
    for (std::uint64_t bound : {1ULL, 2ULL, 3ULL, 7ULL, 1000ULL}) {
        for (int i = 0; i < 100; ++i) {
            EXPECT_LT(random.below(bound), bound);
        }
    }
}

// A seed must give the same order in every version of the runner, so the
// order for one seed is pinned.
TEST(Shuffle, PinnedOrderForASeed) {
    // The items equal their starting positions, so the expected list reads as the permutation
    // itself: the item from position 4 comes first.
    std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7};
    shuffle_in_place(items, 2024);
    EXPECT_EQ(items, (std::vector<int>{4, 7, 1, 2, 6, 3, 0, 5}));
}

}  // namespace
}  // namespace vctest
