/*
 * Checks that case_name builds a test name from a row's index and a description, using only
 * letters, digits and underscores.
 */
#include <string>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

namespace vc_testkit {
namespace {

TEST(CaseName, KeepsLettersAndDigitsAndJoinsTheRestWithOneUnderscore) {
    EXPECT_EQ(case_name(0, "1.10.10"), "0_1_10_10");
    EXPECT_EQ(case_name(7, "  {\"session_id\":\"s\"} "), "7_session_id_s");
    EXPECT_EQ(case_name(3, "$(echo pwned)"), "3_echo_pwned");
}

TEST(CaseName, IsTheIndexAloneForADescriptionWithoutLettersOrDigits) {
    EXPECT_EQ(case_name(2, ""), "2");
    // The length is given because the bytes include a NUL, at which a plain literal would end.
    EXPECT_EQ(case_name(12, std::string("\xff\xfe\x00 ", 4)), "12");
}

TEST(CaseName, CutsLongDescriptions) {
    EXPECT_EQ(case_name(1, std::string(100, 'a') + "tail"), "1_" + std::string(48, 'a'));
}

TEST(CaseName, RowsThatDescribeAlikeStayApart) {
    EXPECT_NE(case_name(4, "1.2.3-"), case_name(5, "1.2.3+"));
}

}  // namespace
}  // namespace vc_testkit
