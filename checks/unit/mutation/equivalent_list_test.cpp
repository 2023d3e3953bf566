/*
 * Pins down how a list of excused mutants is read from text and matched against generated mutants.
 * Parsing turns text into entries of key, reason and line number, and throws std::invalid_argument
 * for a malformed line, its message starting with the given file name and the line. The staleness
 * tests then pass generated mutants to the list and get back the entries whose keys match none of
 * them. The last test does the same with the list and sources on disk, so editing a listed source
 * line makes it fail until the list follows.
 */
#include "vc_mutation/equivalent_list.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

#include "vc_mutation/mutant_generator.hpp"

namespace vc_mutation {
namespace {

TEST(EquivalentListParse, ReadsEntriesAndSkipsCommentsAndBlankLines) {
    const EquivalentList list = EquivalentList::parse(
        "# why each is equivalent\n"
        "\n"
        "vesk/src/a.cpp|relational-swap|12|if (a < b) { | a is never b here\n"
        "   # an indented comment\n"
        "vesk/src/b.cpp|call-removed|5|open(O_RDONLY | O_CLOEXEC);#2 | the flag is the default\n",
        "equivalent.txt");
    ASSERT_EQ(list.entries().size(), 2U);
    EXPECT_EQ(list.entries()[0].key, "vesk/src/a.cpp|relational-swap|12|if (a < b) {");
    EXPECT_EQ(list.entries()[0].reason, "a is never b here");
    EXPECT_EQ(list.entries()[0].line, 3U);
    EXPECT_EQ(list.entries()[1].key, "vesk/src/b.cpp|call-removed|5|open(O_RDONLY | O_CLOEXEC);#2")
        << "a line text may hold ' | ': the reason starts after the last one";
    EXPECT_EQ(list.entries()[1].line, 5U);
    EXPECT_NE(list.find("vesk/src/a.cpp|relational-swap|12|if (a < b) {"), nullptr);
    // A lookup needs the whole key. Leaving off the final " {" already finds nothing, and the
    // result is then a null pointer.
    EXPECT_EQ(list.find("vesk/src/a.cpp|relational-swap|12|if (a < b)"), nullptr);
}

struct MalformedCase {
    std::string description;
    std::string text;
    std::string message;  // what the error must hold
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.description; }

class EquivalentListMalformed : public ::testing::TestWithParam<MalformedCase> {};

// An exception of another type is not caught here and fails the test too, so callers can rely on
// std::invalid_argument. The message is searched for as a substring, which leaves room for more
// text around it.
TEST_P(EquivalentListMalformed, IsRefusedNamingTheLine) {
    try {
        static_cast<void>(EquivalentList::parse(GetParam().text, "list.txt"));
        FAIL() << "accepted: " << GetParam().text;
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

constexpr std::string_view kGood = "vesk/src/a.cpp|if-negated|9|if (a) { | a is always set\n";

INSTANTIATE_TEST_SUITE_P(
    Table, EquivalentListMalformed,
    ::testing::Values(
        MalformedCase{"no separator",
                      std::string(kGood) + "# note\nvesk/src/a.cpp|if-negated|9|x\n",
                      "list.txt:3: expected '<key> | <reason>'"},
        MalformedCase{"no reason", "vesk/src/a.cpp|if-negated|9|x | \n",
                      "list.txt:1: expected '<key> | <reason>'"},
        MalformedCase{"a key of too few fields", "vesk/src/a.cpp|if-negated|9 | why\n",
                      "list.txt:1: the key is not <path>|<operator>|<column>|<line text>"},
        MalformedCase{"an unknown operator", "\n\nvesk/src/a.cpp|negate|9|x | why\n",
                      "list.txt:3: no mutation operator is named 'negate'"},
        MalformedCase{"a column that is no number", "vesk/src/a.cpp|if-negated|nine|x | why\n",
                      "list.txt:1: the column 'nine' is not a positive number"},
        MalformedCase{"column 0", "vesk/src/a.cpp|if-negated|0|x | why\n",
                      "list.txt:1: the column '0' is not a positive number"},
        MalformedCase{"a key listed twice", std::string(kGood) + "\n" + std::string(kGood),
                      "list.txt:3: the key is listed already on line 1"}),
    [](const auto& row) { return vc_testkit::case_name(row.index, row.param.description); });

TEST(EquivalentListStaleness, NamesTheEntriesNoCandidateHas) {
    const std::vector<Mutant> mutants = generate_mutants("vesk/src/a.cpp",
                                                         "bool f(int a) {\n"
                                                         "    return a < 1;\n"
                                                         "}\n");
    // In "    return a < 1;" the operator stands in column 14, so the first entry matches. The
    // second differs in the line text, the third asks for a second occurrence of a line that
    // occurs once, and both come back as stale in list order.
    const EquivalentList list = EquivalentList::parse(
        "vesk/src/a.cpp|relational-swap|14|return a < 1; | the live one\n"
        "vesk/src/a.cpp|relational-swap|14|return a < 2; | the line has changed\n"
        "vesk/src/a.cpp|relational-swap|14|return a < 1;#2 | there is no second one\n",
        "list.txt");
    const std::vector<EquivalentEntry> stale = list.stale_entries(mutants);
    ASSERT_EQ(stale.size(), 2U);
    EXPECT_EQ(stale[0].line, 2U);
    EXPECT_EQ(stale[1].line, 3U);
}

// The checked-in list must name mutants of the checked-in sources: an entry whose line
// has changed says nothing any more and must be rewritten or dropped.
TEST(CheckedInEquivalentList, EveryEntryNamesACandidateOfTheSources) {
    const std::filesystem::path root = VC_SOURCE_DIR;
    const EquivalentList list =
        EquivalentList::load(root / "checks" / "mutation" / "equivalent.txt");
    for (const EquivalentEntry& stale : list.stale_entries(tree_candidates(root))) {
        // ADD_FAILURE does not stop the loop, so one run reports all stale entries with their
        // lines.
        ADD_FAILURE() << "checks/mutation/equivalent.txt:" << stale.line
                      << ": no mutant of vesk/src has the key " << stale.key;
    }
}

}  // namespace
}  // namespace vc_mutation
