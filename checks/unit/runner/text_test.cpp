/*
 * Checks UTF-8 decoding at two levels: decode_utf8_lossy over whole strings, and decode_utf8_step
 * for one step at a given offset. Both tables expect one replacement character for each maximal
 * invalid subpart, not one per byte or per broken sequence. The step cases also pin the length of
 * a bad subpart, which tells a caller where to go on.
 */
#include <string>

#include <gtest/gtest.h>

#include <vctest/text.hpp>

namespace vctest {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

class LossyDecoding : public ::testing::TestWithParam<TextCase> {};
TEST_P(LossyDecoding, ReplacesEachMaximalInvalidSubpart) {
    EXPECT_EQ(decode_utf8_lossy(GetParam().input), GetParam().expected);
}
// The three UTF-8 bytes of U+FFFD, the character that the step cases expect as the code point of
// an invalid step.
const std::string replacement = "\xEF\xBF\xBD";
// In the last case F1 80 80, E1 80 and C2 are each a cut-off sequence and give one replacement
// apiece before "b". F4 90 80 80 gives four: F4 allows no second byte above 8F, so the lead stands
// alone and each later byte is a stray continuation.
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
                               replacement + replacement + replacement + replacement},
                      // The Unicode standard's own example of maximal subparts.
                      TextCase{"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                               "a" + replacement + replacement + replacement + "b" + replacement +
                                   "c" + replacement + replacement + "d"}));

struct StepCase {
    std::string name;
    std::string bytes;
    std::size_t at;
    Utf8Step expected;
};

class DecodingStep : public ::testing::TestWithParam<StepCase> {};
TEST_P(DecodingStep, GivesTheCodePointOrTheInvalidSubpart) {
    const Utf8Step step = decode_utf8_step(GetParam().bytes, GetParam().at);
    // Three separate checks, so a failure shows which part of the step is wrong.
    EXPECT_EQ(step.code_point, GetParam().expected.code_point);
    EXPECT_EQ(step.length, GetParam().expected.length);
    EXPECT_EQ(step.valid, GetParam().expected.valid);
}
// For an invalid step the length covers just the bad bytes: E2 82 followed by "z" gives 2, so the
// "z" is left for the next step.
INSTANTIATE_TEST_SUITE_P(
    Bytes, DecodingStep,
    ::testing::Values(StepCase{"ascii", "az", 1, {U'z', 1, true}},
                      StepCase{"two_bytes", "\xC3\xA9", 0, {U'\u00E9', 2, true}},
                      StepCase{"three_bytes", "x\xE2\x80\xA8", 1, {U'\u2028', 3, true}},
                      StepCase{"four_bytes", "\xF0\x9F\x98\x80", 0, {U'\U0001F600', 4, true}},
                      StepCase{"kelvin_sign", "\xE2\x84\xAA", 0, {U'\u212A', 3, true}},
                      StepCase{"lone_continuation", "\x80", 0, {U'\uFFFD', 1, false}},
                      StepCase{"truncated_at_the_end", "\xF0\x9F\x98", 0, {U'\uFFFD', 3, false}},
                      StepCase{"cut_by_a_wrong_byte", "\xE2\x82z", 0, {U'\uFFFD', 2, false}},
                      StepCase{"surrogate", "\xED\xA0\x80", 0, {U'\uFFFD', 1, false}},
                      StepCase{"beyond_the_last_code_point", "\xF4\x90", 0, {U'\uFFFD', 1, false}}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace vctest
