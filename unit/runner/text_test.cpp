/*
 * Checks lossy UTF-8 decoding against a table of byte strings. Valid text must come back
 * unchanged, and invalid bytes must turn into the right number of replacement characters.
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
// U+FFFD encoded in UTF-8.
const std::string replacement = "\xEF\xBF\xBD";
// In the last row F1 80 80, E1 80 and C2 are three cut-off sequences and give one replacement
// each, while the stray 80 after b and the 80 and BF after c count singly. The letters there are
// written as hex escapes because an escape takes in every hex digit that follows: `\x80c` would be
// read as one number.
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

}  // namespace
}  // namespace vctest
