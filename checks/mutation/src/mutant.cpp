/*
 * Holds the names of the mutation operators and the basic steps on a mutant: splicing its
 * replacement into the source and forming the key that identifies it. base_key writes
 * `path|operator|column|line text`, and number_repeated_keys then tells apart equal keys within
 * one file.
 */
#include "vc_mutation/mutant.hpp"

#include <array>
#include <map>
#include <stdexcept>
#include <utility>

#include "vc_mutation/text_lines.hpp"

namespace vc_mutation {
namespace {

// The names go into the keys, so renaming one stops stored keys from matching.
constexpr std::array<std::pair<Operator, std::string_view>, 8> kOperatorNames{{
    {Operator::relational_swap, "relational-swap"},
    {Operator::if_negated, "if-negated"},
    {Operator::logical_swap, "logical-swap"},
    {Operator::constant_plus_one, "constant-plus-one"},
    {Operator::constant_minus_one, "constant-minus-one"},
    {Operator::call_removed, "call-removed"},
    {Operator::early_return, "early-return"},
    {Operator::return_bool_swap, "return-bool-swap"},
}};

}  // namespace

std::string_view operator_name(Operator kind) {
    for (const auto& [candidate, name] : kOperatorNames) {
        if (candidate == kind) {
            return name;
        }
    }
    throw std::invalid_argument("unknown mutation operator");
}

std::optional<Operator> operator_named(std::string_view name) {
    for (const auto& [kind, candidate] : kOperatorNames) {
        if (candidate == name) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string apply_mutant(const Mutant& mutant, std::string_view source) {
    // Testing the offset first keeps the subtraction from wrapping, and no sum of offset and
    // length is formed that could overflow.
    if (mutant.offset > source.size() || mutant.length > source.size() - mutant.offset) {
        throw std::out_of_range("mutant " + mutant.key + " lies past the end of its source (" +
                                std::to_string(source.size()) + " bytes)");
    }
    std::string mutated(source.substr(0, mutant.offset));
    mutated += mutant.replacement;
    mutated += source.substr(mutant.offset + mutant.length);
    return mutated;
}

// The line number is left out, so a key survives edits that move its line up or down.
std::string base_key(std::string_view path, Operator kind, std::size_t column,
                     std::string_view line_text) {
    std::string key(path);
    key += '|';
    key += operator_name(kind);
    key += '|';
    key += std::to_string(column);
    key += '|';
    key += trimmed(line_text);
    return key;
}

void number_repeated_keys(std::vector<Mutant>& mutants_of_one_file) {
    std::map<std::string, std::size_t, std::less<>> seen;
    for (Mutant& mutant : mutants_of_one_file) {
        // A new count starts at 0, so the first mutant keeps its key and later ones get "#2", "#3"
        // in vector order.
        const std::size_t count = ++seen[mutant.key];
        if (count > 1) {
            mutant.key += "#" + std::to_string(count);
        }
    }
}

}  // namespace vc_mutation
