// The sentinel file may hold anything a crash, a user or another tool left there. Any
// bytes give a reading; a recorded version is valid semver and survives a rewrite.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz_check.hpp"
#include "vesk/semver.hpp"
#include "vesk/sentinel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    const vesk::SentinelReading reading = vesk::parse_sentinel(contents);
    vc_fuzz::require(!std::holds_alternative<vesk::SentinelAbsent>(reading),
                     "contents read as an absent sentinel");

    if (const auto* unusable = std::get_if<vesk::SentinelUnusable>(&reading)) {
        vc_fuzz::require(!unusable->reason.empty(), "an unusable sentinel without a reason");
        return 0;
    }
    const auto& recorded = std::get<vesk::SentinelRecorded>(reading);
    const auto reparsed = vesk::SemVer::parse(recorded.version.text());
    vc_fuzz::require(reparsed.has_value(), "a recorded version that is not semver");
    vc_fuzz::require(recorded.version.text().find_first_of("\"\\<>\r\n") == std::string::npos,
                     "a recorded version with characters a notice or JSON would have to escape");

    // What the tool writes back reads as the same version.
    const auto rewritten = vesk::parse_sentinel(vesk::format_sentinel(recorded.version));
    const auto* round_trip = std::get_if<vesk::SentinelRecorded>(&rewritten);
    vc_fuzz::require(round_trip != nullptr && round_trip->version.text() == recorded.version.text(),
                     "a rewritten sentinel does not read back as the same version");
    return 0;
}
