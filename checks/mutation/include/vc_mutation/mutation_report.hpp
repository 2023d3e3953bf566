#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vc_mutation/equivalent_list.hpp"
#include "vc_mutation/judge.hpp"
#include "vc_mutation/mutant.hpp"

namespace vc_mutation {

struct MutantResult {
    Mutant mutant;
    Judgement judgement;
};

// The counts of a run. Stillborn and equivalent mutants are in neither score.
struct Tally {
    std::size_t sampled = 0;
    std::size_t stillborn = 0;
    std::size_t equivalent = 0;
    std::size_t killed_by_suite = 0;
    std::size_t killed_by_tests = 0;  // let live by the suite, killed by another test
    std::size_t survived = 0;

    [[nodiscard]] std::size_t judged() const noexcept {
        return killed_by_suite + killed_by_tests + survived;
    }
    // Percentages of the judged mutants; nothing when none was judged.
    [[nodiscard]] std::optional<double> suite_score() const;
    [[nodiscard]] std::optional<double> all_tests_score() const;
};

[[nodiscard]] Tally tally_of(const std::vector<MutantResult>& results);

// "vesk/src/semver.cpp:42 relational-swap".
[[nodiscard]] std::string mutant_place(const Mutant& mutant);
// "`if (a < b)` -> `if (a <= b)`".
[[nodiscard]] std::string mutant_change(const Mutant& mutant);
// What the progress line ends with: "killed by suite (test)", "survived", ...
[[nodiscard]] std::string verdict_text(const Judgement& judgement);

// The sampled mutants without judging them: place, change and key of each, and the
// reason of those the list calls equivalent.
void print_listing(std::ostream& out, const std::vector<Mutant>& sample,
                   const EquivalentList& equivalents, std::size_t candidates, std::uint64_t seed);

// The counts, both scores, then the survivors, the mutants only other tests killed,
// the stillborn and the equivalent ones, one a line in the order of the sources.
void print_report(std::ostream& out, const std::vector<MutantResult>& results);

struct RunFacts {
    std::uint64_t seed;
    std::size_t candidates;
};

// The run as JSON: the counts, the scores and every mutant with its key, place,
// operator, lines, verdict and killing test.
[[nodiscard]] nlohmann::json report_json(const std::vector<MutantResult>& results,
                                         const RunFacts& facts);

}  // namespace vc_mutation
