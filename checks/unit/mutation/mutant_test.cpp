/*
 * Checks how a mutant is spliced into source text, how operators map to names and back, and how
 * keys are built and numbered. The splice tests use mutant_at, where only the byte range and the
 * replacement vary, on short strings given beside them. Keys are covered in two steps: base_key
 * forms the text, and number_repeated_keys then separates mutants that ended up with the same one.
 */
#include "vc_mutation/mutant.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vc_mutation {
namespace {

Mutant mutant_at(std::size_t offset, std::size_t length, std::string replacement) {
    return Mutant{.path = "vesk/src/a.cpp",
                  .kind = Operator::relational_swap,
                  .offset = offset,
                  .length = length,
                  .replacement = std::move(replacement),
                  .line = 1,
                  .column = offset + 1,
                  .key = "vesk/src/a.cpp|relational-swap|1|x",
                  .original_line = {},
                  .changed_line = {}};
}

TEST(ApplyMutant, ReplacesExactlyItsBytes) {
    EXPECT_EQ(apply_mutant(mutant_at(2, 1, "<="), "a < b"), "a <= b");
    // Length 0 makes this an insertion: offset 5 is the closing brace of "f() {}", so the new text
    // goes in front of it and no byte is lost.
    EXPECT_EQ(apply_mutant(mutant_at(5, 0, " return;"), "f() {}"), "f() { return;}");
    EXPECT_EQ(apply_mutant(mutant_at(0, 5, ""), "g(1);\n"), "\n");
}

TEST(ApplyMutant, RefusesBytesPastTheEnd) {
    EXPECT_THROW(static_cast<void>(apply_mutant(mutant_at(4, 2, "x"), "abcde")), std::out_of_range);
    // Offset 6 is refused even with length 0, while offset 5, the size of the text, is still valid
    // and appends.
    EXPECT_THROW(static_cast<void>(apply_mutant(mutant_at(6, 0, "x"), "abcde")), std::out_of_range);
    EXPECT_EQ(apply_mutant(mutant_at(5, 0, "x"), "abcde"), "abcdex");
}

TEST(OperatorNames, RoundTripAndAreDistinct) {
    const std::vector<Operator> all{Operator::relational_swap,    Operator::if_negated,
                                    Operator::logical_swap,       Operator::constant_plus_one,
                                    Operator::constant_minus_one, Operator::call_removed,
                                    Operator::early_return,       Operator::return_bool_swap};
    std::vector<std::string_view> names;
    for (const Operator kind : all) {
        const std::string_view name = operator_name(kind);
        EXPECT_EQ(operator_named(name), kind) << name;
        EXPECT_EQ(name.find('|'), std::string_view::npos)
            << "a name may not hold the key's separator";
        // Counted before the push, so a name is compared with the earlier ones and not with
        // itself.
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
        names.push_back(name);
    }
    EXPECT_EQ(operator_named("relational"), std::nullopt);
    EXPECT_EQ(operator_named(""), std::nullopt);
}

TEST(BaseKey, TrimsTheLineAndJoinsTheFields) {
    EXPECT_EQ(base_key("vesk/src/a.cpp", Operator::if_negated, 9, "\t    if (a) {  \r"),
              "vesk/src/a.cpp|if-negated|9|if (a) {");
}

TEST(NumberRepeatedKeys, CountsEachKeyOnItsOwn) {
    std::vector<Mutant> mutants;
    for (const std::string key : {"a", "b", "a", "a", "b", "c"}) {
        Mutant mutant = mutant_at(0, 0, "");
        mutant.key = key;
        mutants.push_back(mutant);
    }
    number_repeated_keys(mutants);
    std::vector<std::string> keys;
    for (const Mutant& mutant : mutants) {
        keys.push_back(mutant.key);
    }
    // The first holder keeps its bare key and later ones get their ordinal: the third "a" sits at
    // index 3 and becomes "a#3", while order stays as given.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "a#2", "a#3", "b#2", "c"}));
}

}  // namespace
}  // namespace vc_mutation
