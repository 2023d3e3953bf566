/*
 * Checks json_escape against exact strings, because JSON allows several spellings of one
 * character.
 */
#include "reports/json_line.hpp"

#include <string>

#include <gtest/gtest.h>

namespace vctest {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

class JsonEscape : public ::testing::TestWithParam<TextCase> {};
TEST_P(JsonEscape, EscapesExactly) {
    EXPECT_EQ(json_escape(GetParam().input), GetParam().expected);
}
// The NUL row builds its string by length, since a plain literal would end at the NUL and come out
// empty. Delete is escaped, while two-byte UTF-8 and the slash pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonEscape,
    ::testing::Values(TextCase{"plain", "plain"}, TextCase{"\"", "\\\""}, TextCase{"\\", "\\\\"},
                      TextCase{"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
                      TextCase{std::string(1, '\0'), "\\u0000"}, TextCase{"\x1b[0m", "\\u001b[0m"},
                      TextCase{"\x7f", "\\u007f"}, TextCase{"\xC3\xA9 / <>", "\xC3\xA9 / <>"}));

}  // namespace
}  // namespace vctest
