/*
 * Checks the strict parser for semantic versions and the order it gives them. One table feeds
 * SemVer::parse with valid and invalid texts and demands that a valid one comes back unchanged
 * from text(). The precedence tests build their values through version(), and most hand a sorted
 * list to expect_ascending(), which compares its members pairwise.
 */
#include "vesk/semver.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

namespace vesk {
namespace {

struct ValidityCase {
    std::string text;
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup; PrintToString escapes control bytes, so a
// row such as "1.2.3\n" stays on one line.
void PrintTo(const ValidityCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.text) << (c.valid ? " valid" : " invalid");
}

class SemVerValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(SemVerValidity, AcceptsExactlyStrictSemver) {
    const auto& [text, valid] = GetParam();
    const auto parsed = SemVer::parse(text);
    EXPECT_EQ(parsed.has_value(), valid) << "'" << text << "'";
    if (parsed) {
        EXPECT_EQ(parsed->text(), text);
    }
}

// The last row gives the length 6 so that the string keeps a trailing NUL after the five bytes of
// "1.2.3"; without it the constructor would stop at the NUL and test a valid version. Leading
// zeros are barred in numeric prerelease identifiers, hence alpha.01 fails, but build.01 and 0A
// pass.
INSTANTIATE_TEST_SUITE_P(
    Table, SemVerValidity,
    ::testing::Values(
        ValidityCase{"1.10.10", true}, ValidityCase{"0.0.0", true},
        ValidityCase{"1.2.3-rc.1", true}, ValidityCase{"1.2.3+build", true},
        ValidityCase{"1.2.3+build.01", true}, ValidityCase{"1.2.3-0A.is.legal", true},
        ValidityCase{"1.2.3-alpha-1.0", true}, ValidityCase{"1.0.0-x.7.z.92+exp.sha.5114f85", true},
        ValidityCase{"1.2.3----RC-SNAPSHOT.12.9.1--.12+788", true},
        ValidityCase{"99999999999999999999999.999999999999999999.99999999999", true},
        ValidityCase{"not-a-version", false}, ValidityCase{"1.10", false}, ValidityCase{"1", false},
        ValidityCase{"1.2.3.4", false}, ValidityCase{"01.2.3", false},
        ValidityCase{"1.02.3", false}, ValidityCase{"1.2.03", false},
        ValidityCase{"1.2.3-alpha.01", false}, ValidityCase{"v1.2.3", false},
        ValidityCase{"", false}, ValidityCase{"1.2.3-", false}, ValidityCase{"1.2.3+", false},
        ValidityCase{"1.2.3-a..b", false}, ValidityCase{"1.2.3+a..b", false},
        ValidityCase{"1.2.3-alpha_beta", false}, ValidityCase{"1.2.3+a+b", false},
        ValidityCase{" 1.2.3", false}, ValidityCase{"1.2.3\n", false},
        ValidityCase{"1.2.-3", false}, ValidityCase{"-1.2.3", false}, ValidityCase{"1..3", false},
        ValidityCase{"1.2.3-\xce\xb1", false}, ValidityCase{"$(echo pwned)", false},
        ValidityCase{std::string("1.2.3\0", 6), false}),
    [](const auto& row) {
        return vc_testkit::case_name(row.index,
                                     row.param.text + (row.param.valid ? " valid" : " invalid"));
    });

// Throws on a text that doesn't parse, so a typo in a test list fails that test with the text
// named instead of dereferencing an empty optional.
SemVer version(const std::string& text) {
    auto parsed = SemVer::parse(text);
    if (!parsed) {
        throw std::invalid_argument(text + " should parse");
    }
    return *parsed;
}

// Each entry has higher precedence than the one before it.
void expect_ascending(const std::vector<std::string>& texts) {
    // Takes all pairs rather than neighbours, which also catches an order that isn't transitive: 8
    // texts give 8 * 7 / 2 = 28 pairs, each compared both ways round.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            EXPECT_TRUE(compare_precedence(version(texts[i]), version(texts[j])) < 0)
                << texts[i] << " < " << texts[j];
            EXPECT_TRUE(compare_precedence(version(texts[j]), version(texts[i])) > 0)
                << texts[j] << " > " << texts[i];
        }
    }
}

TEST(SemVerPrecedence, FollowsTheSemverOrgExampleChain) {
    expect_ascending({"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"});
}

TEST(SemVerPrecedence, ComparesNumbersNumericallyNotAsText) {
    expect_ascending({"1.9.0", "1.10.0", "1.10.5", "1.10.9", "1.10.10", "2.0.0", "10.0.0"});
}

TEST(SemVerPrecedence, ComparesNumbersBeyondSixtyFourBits) {
    // The first major number is 2^64 - 1, so the second no longer fits an unsigned 64-bit integer
    // and would wrap to 0, below its predecessor.
    expect_ascending(
        {"18446744073709551615.0.0", "18446744073709551616.0.0", "99999999999999999999999.0.0"});
}

TEST(SemVerPrecedence, RanksNumericIdentifiersBelowAlphanumericOnes) {
    // As text "10" would sort before "2"; one letter makes 1a alphanumeric, which puts it above
    // 10.
    expect_ascending({"1.0.0-2", "1.0.0-10", "1.0.0-1a", "1.0.0-a"});
}

TEST(SemVerPrecedence, IgnoresBuildMetadata) {
    const SemVer left = version("1.10.10+build.1");
    const SemVer right = version("1.10.10+build.2");
    EXPECT_TRUE(same_precedence(left, right));
    EXPECT_TRUE(same_precedence(left, version("1.10.10")));
    // Equal precedence doesn't mean equal text: the build part is still kept in text().
    EXPECT_NE(left.text(), right.text());
}

}  // namespace
}  // namespace vesk
