#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vc_golden {

// One row of the golden table: a command line run against one of the
// executables, and how its output is checked.
struct GoldenCase {
    std::string name;
    std::string program;  // symbolic: the executable's name, also passed as argv[0]
    std::set<std::string> flags;
    std::map<std::string, std::string> environment;
    std::vector<std::string> arguments;

    bool has(const std::string& flag) const { return flags.contains(flag); }
};

// Reads the table: one case per line, "name | program | flags | environment |
// arguments", flags separated by commas, environment entries NAME=VALUE and
// arguments separated by blanks; "@KEY@" in a value or argument is replaced
// from `substitutions`. Blank lines and lines starting with '#' are skipped.
std::vector<GoldenCase> read_case_table(const std::filesystem::path& table,
                                        const std::map<std::string, std::string>& substitutions);

}  // namespace vc_golden
