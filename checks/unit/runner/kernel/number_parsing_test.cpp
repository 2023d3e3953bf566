/*
 * Checks that parse_unsigned gives either a value or the exact reason for refusing. Both halves
 * are compared for each row, so a success must leave the error empty and a refusal must leave no
 * value.
 */
#include "kernel/number_parsing.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vctest {
namespace {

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
// 18446744073709551615 is the largest 64-bit unsigned value, so the row after it is one too many
// and must be refused, not wrapped to 0. A sign, a trailing space and the x of a hex prefix count
// as invalid digits.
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

}  // namespace
}  // namespace vctest
