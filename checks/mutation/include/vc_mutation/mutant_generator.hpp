#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "vc_mutation/mutant.hpp"

namespace vc_mutation {

// The folder whose *.cpp files are mutated, relative to the source root.
inline constexpr std::string_view kMutatedFolder = "vesk/src";

// Every candidate mutant of one clang-formatted C++ source file, ordered by offset and
// then operator, keyed with `path`. Comments, literals and preprocessor lines are never
// changed. A binary operator has a blank on each side in this style, which tells
// `a < b` from `std::vector<int>` and `a && b` from `T&& x`.
[[nodiscard]] std::vector<Mutant> generate_mutants(std::string_view path, std::string_view source);

// Every candidate of every kMutatedFolder/*.cpp under `source_root`, ordered by path,
// offset and operator. Throws std::system_error naming a file or folder it cannot read.
[[nodiscard]] std::vector<Mutant> tree_candidates(const std::filesystem::path& source_root);

}  // namespace vc_mutation
