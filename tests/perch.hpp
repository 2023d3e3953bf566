#pragma once

#include <filesystem>
#include <source_location>
#include <string_view>

namespace vc_suite {

// home / "veskery" / vesk_id; touches nothing.
std::filesystem::path perch_dir(const std::filesystem::path& home, std::string_view vesk_id);

// A listening perch for session "test-session": directory (with parents),
// an empty `ready` and the compact `info.json` record.
void make_perch(const std::filesystem::path& home, std::string_view vesk_id,
                std::source_location where = std::source_location::current());

// A live perch for session "test-session-live" and, once it is complete, its
// psyche perch "<live_id>-psyche" for session "test-session-psyche".
void make_perch_pair(const std::filesystem::path& home, std::string_view live_id,
                     std::source_location where = std::source_location::current());

}  // namespace vc_suite
