#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesk::testing {

struct SpoolRow {
    long long id = 0;
    std::string from_id;
    std::optional<std::string> to_id;
    std::optional<std::string> transition;
    std::string body;
    std::optional<std::string> created_at;
};

// Every row of `messages` in id order, read straight through SQLite. Throws when the file
// cannot be read as a spool.
[[nodiscard]] std::vector<SpoolRow> read_spool_rows(const std::filesystem::path& spool);

// Column 0 of every row the query yields, as text ("" for NULL).
[[nodiscard]] std::vector<std::string> query_column(const std::filesystem::path& spool,
                                                    const std::string& sql);

// Runs SQL against the file (creating it), for laying out spools that the tool finds.
void execute_sql(const std::filesystem::path& spool, const std::string& sql);

}  // namespace vesk::testing
