// CHANGELOG.md is the plugin author's free text. Whatever it holds, the parser yields
// only well-formed release headings, and the step count between two versions is at
// least 1, the same in both directions, and grows with the span it covers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "vesk/changelog.hpp"
#include "vesk/semver.hpp"
#include "vesk/step_counter.hpp"

namespace {

// The length test comes first, so positions 4 and 7 exist when they are read. Only the shape is
// checked, not the calendar: 2024-99-99 passes, 2024-1-05 fails on its length of 9.
bool is_iso_date_shape(std::string_view date) {
    return date.size() == 10 && date[4] == '-' && date[7] == '-' &&
           std::all_of(date.begin(), date.end(),
                       [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

// Four fixed versions come first, so pairs and triples exist even when the changelog yields no
// entry. At most six entries follow, which caps the list at 10 versions and the triple loop of the
// fuzz target at 1000 rounds, however long the input is.
std::vector<vesk::SemVer> versions_to_compare(const std::vector<vesk::ChangelogEntry>& entries) {
    std::vector<vesk::SemVer> versions;
    for (const char* text : {"0.0.0", "1.10.9", "1.10.10", "1.10.10-rc.1"}) {
        // The result is dereferenced unchecked, so each literal in this list must be valid semver.
        // 1.10.9 and 1.10.10 order differently as numbers than as text, and the rc.1 pre-release
        // precedes its release.
        versions.push_back(*vesk::SemVer::parse(text));
    }
    for (std::size_t i = 0; i < entries.size() && i < 6; ++i) {
        versions.push_back(entries[i].version);
    }
    return versions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<vesk::ChangelogEntry> entries = vesk::parse_changelog(text);
    for (const auto& entry : entries) {
        vc_fuzz::require(is_iso_date_shape(entry.date), "a release date that is not YYYY-MM-DD");
        vc_fuzz::require(vesk::SemVer::parse(entry.version.text()).has_value(),
                         "a release version that is not semver");
        // Searching for the exact text catches a version that was normalised or pieced together
        // rather than read from the input.
        vc_fuzz::require(text.find(entry.version.text()) != std::string_view::npos,
                         "a release version that is not in the text");
    }

    const vesk::ChangelogStepCounter counter;
    const auto versions = versions_to_compare(entries);
    for (const auto& a : versions) {
        vc_fuzz::require(counter.count(entries, a, a) >= 1, "a step count below 1");
        for (const auto& b : versions) {
            const auto order = compare_precedence(a, b);
            vc_fuzz::require((order < 0) == (compare_precedence(b, a) > 0),
                             "precedence is not antisymmetric");
            const auto steps = counter.count(entries, a, b);
            vc_fuzz::require(steps >= 1, "a step count below 1");
            // With no entries the bound must still be 1, because the check above demands at least
            // one step.
            vc_fuzz::require(steps <= std::max<std::size_t>(entries.size(), 1),
                             "more steps than releases");
            vc_fuzz::require(steps == counter.count(entries, b, a),
                             "an upgrade and its downgrade differ in steps");
            for (const auto& c : versions) {
                // Only strictly rising triples form adjacent spans. With 2 and 3 steps, the whole
                // may be 3 to 5. Equality would be too strict: two spans of the minimum 1 may make
                // a whole of 1.
                if (order < 0 && compare_precedence(b, c) < 0) {
                    // (a, c] holds (a, b] and (b, c], and no more than both together.
                    const auto whole = counter.count(entries, a, c);
                    const auto first = steps;
                    const auto second = counter.count(entries, b, c);
                    vc_fuzz::require(whole >= std::max(first, second) && whole <= first + second,
                                     "step counts do not add up over adjacent spans");
                }
            }
        }
    }
    return 0;
}
