#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc_mutation {

// The kinds of one-change mutation; each name appears in keys and reports.
enum class Operator {
    relational_swap,     // < and <=, > and >=, == and != exchanged
    if_negated,          // if (c) becomes if (!(c))
    logical_swap,        // && and || exchanged
    constant_plus_one,   // an integer literal made one larger
    constant_minus_one,  // an integer literal made one smaller
    call_removed,        // an expression statement that is a call, deleted
    early_return,        // return; or return {}; first in a function body
    return_bool_swap,    // return true; and return false; exchanged
};

[[nodiscard]] std::string_view operator_name(Operator kind);
// The operator of that name, or nothing for a name no operator has.
[[nodiscard]] std::optional<Operator> operator_named(std::string_view name);

// One mutant: the bytes [offset, offset + length) of one source file replaced.
struct Mutant {
    std::string path;  // relative to the source root, e.g. vesk/src/semver.cpp
    Operator kind;
    std::size_t offset;
    std::size_t length;
    std::string replacement;
    std::size_t line;    // 1-based, of `offset`
    std::size_t column;  // 1-based byte column of `offset` in its line
    // Stable while the rest of the file changes: path|operator|column|line text,
    // with #2, #3 appended when the same key repeats in one file.
    std::string key;
    std::string original_line;  // the lines the change touches, each trimmed, joined by a space
    std::string changed_line;   // the same lines after the change
};

// `source` with the mutant's change made. Throws std::out_of_range when the
// mutant's bytes lie past the end of `source`.
[[nodiscard]] std::string apply_mutant(const Mutant& mutant, std::string_view source);

// path|operator|column|trimmed line, without the repetition suffix.
[[nodiscard]] std::string base_key(std::string_view path, Operator kind, std::size_t column,
                                   std::string_view line_text);

// Appends #2, #3 and so on to the key of the second and later mutant whose key (a base
// key) repeats among the mutants of one file, in the order given.
void number_repeated_keys(std::vector<Mutant>& mutants_of_one_file);

}  // namespace vc_mutation
