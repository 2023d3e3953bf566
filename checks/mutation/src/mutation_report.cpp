/*
 * Turns a list of judged mutants into counts, a plain-text report and a JSON document. tally_of
 * counts the results by verdict, and both print_report and report_json start from that tally, so
 * their figures agree for the same results. The text report then lists the mutants group by group,
 * while the JSON keeps them in one array. print_listing stands apart: it shows a sample before any
 * verdict exists, with place and change worded by the same helpers as the report. Nothing here
 * keeps state between calls.
 */
#include "vc_mutation/mutation_report.hpp"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace vc_mutation {
namespace {

// An empty whole yields no value instead of a division by zero, so callers can tell "nothing to
// score" from a score of 0. The casts keep the fraction: 2 of 3 gives 66.66..., where integer
// division would give 0.
std::optional<double> percentage(std::size_t part, std::size_t whole) {
    if (whole == 0) {
        return std::nullopt;
    }
    return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

std::string score_line(std::size_t killed, std::size_t judged, std::optional<double> score) {
    // The buffer starts as the text for a missing score and is overwritten only when there is one.
    // With 2 of 3 the line reads "killed 2 of 3 (66.7%)", with 0 of 0 it reads "killed 0 of 0
    // (n/a)".
    char percent[32] = "n/a";
    if (score) {
        std::snprintf(percent, sizeof percent, "%.1f%%", *score);
    }
    return "killed " + std::to_string(killed) + " of " + std::to_string(judged) + " (" + percent +
           ")";
}

void print_section(std::ostream& out, std::string_view heading,
                   const std::vector<MutantResult>& results, Verdict verdict) {
    out << heading << ":\n";
    // Pointers spare copying the results; they stay valid because the caller's vector is not
    // changed during the call.
    std::vector<const MutantResult*> group;
    for (const MutantResult& result : results) {
        if (result.judgement.verdict == verdict) {
            group.push_back(&result);
        }
    }
    // Ordering by path, then offset, then kind makes the listing independent of the order in which
    // results arrive. Offset is compared as a number, so 9 comes before 10.
    std::sort(group.begin(), group.end(), [](const MutantResult* left, const MutantResult* right) {
        return std::tie(left->mutant.path, left->mutant.offset, left->mutant.kind) <
               std::tie(right->mutant.path, right->mutant.offset, right->mutant.kind);
    });
    for (const MutantResult* entry : group) {
        const MutantResult& result = *entry;
        out << "  " << mutant_place(result.mutant) << ": " << mutant_change(result.mutant);
        // The bracketed remark depends on the verdict: the killing test for mutants killed by
        // tests, the detail for stillborn and equivalent ones. Survivors get none, and an empty
        // text drops the brackets too.
        if (verdict == Verdict::killed_by_tests && !result.judgement.killing_test.empty()) {
            out << " (by " << result.judgement.killing_test << ")";
        } else if ((verdict == Verdict::stillborn || verdict == Verdict::equivalent) &&
                   !result.judgement.detail.empty()) {
            out << " (" << result.judgement.detail << ")";
        }
        out << '\n';
    }
}

// A missing score becomes JSON null, which readers must handle apart from 0. Both branches are
// spelled as json because the conditional operator needs a common type.
nlohmann::json score_json(std::optional<double> score) {
    return score ? nlohmann::json(*score) : nlohmann::json(nullptr);
}

}  // namespace

std::optional<double> Tally::suite_score() const { return percentage(killed_by_suite, judged()); }

// Kills by the suite count here as well, over the same denominator as suite_score. With 6 killed
// by the suite, 2 by tests and 10 judged, the scores are 60 and 80.
std::optional<double> Tally::all_tests_score() const {
    return percentage(killed_by_suite + killed_by_tests, judged());
}

Tally tally_of(const std::vector<MutantResult>& results) {
    Tally tally;
    tally.sampled = results.size();
    for (const MutantResult& result : results) {
        // There is no default branch: a verdict added to the enum needs its own case and counter,
        // or it would show up in sampled alone.
        switch (result.judgement.verdict) {
            case Verdict::killed_by_suite:
                ++tally.killed_by_suite;
                break;
            case Verdict::killed_by_tests:
                ++tally.killed_by_tests;
                break;
            case Verdict::survived:
                ++tally.survived;
                break;
            case Verdict::stillborn:
                ++tally.stillborn;
                break;
            case Verdict::equivalent:
                ++tally.equivalent;
                break;
        }
    }
    return tally;
}

std::string mutant_place(const Mutant& mutant) {
    return mutant.path + ":" + std::to_string(mutant.line) + " " +
           std::string(operator_name(mutant.kind));
}

std::string mutant_change(const Mutant& mutant) {
    return "`" + mutant.original_line + "` -> `" + mutant.changed_line + "`";
}

// The two killed verdicts leave the switch to share the ending below, which names the killing test
// or, when that is empty, falls back to the detail. The other verdicts return at once.
std::string verdict_text(const Judgement& judgement) {
    std::string text;
    switch (judgement.verdict) {
        case Verdict::killed_by_suite:
            text = "killed by suite";
            break;
        case Verdict::killed_by_tests:
            text = "killed by tests";
            break;
        case Verdict::survived:
            return "survived";
        case Verdict::stillborn:
            return "stillborn (" + judgement.detail + ")";
        case Verdict::equivalent:
            return "equivalent (" + judgement.detail + ")";
    }
    return text + " (" +
           (judgement.killing_test.empty() ? judgement.detail : judgement.killing_test) + ")";
}

void print_listing(std::ostream& out, const std::vector<Mutant>& sample,
                   const EquivalentList& equivalents, std::size_t candidates, std::uint64_t seed) {
    out << "mutants: " << sample.size() << " sampled of " << candidates << " candidates (seed "
        << seed << ")\n";
    for (const Mutant& mutant : sample) {
        out << mutant_place(mutant) << ": " << mutant_change(mutant) << '\n';
        out << "  key " << mutant.key << '\n';
        // A null entry means the key is not in the list of equivalents, and the mutant then gets
        // no third line.
        if (const EquivalentEntry* entry = equivalents.find(mutant.key)) {
            out << "  equivalent: " << entry->reason << '\n';
        }
    }
}

void print_report(std::ostream& out, const std::vector<MutantResult>& results) {
    const Tally tally = tally_of(results);
    out << "mutants: " << tally.sampled << " sampled, " << tally.stillborn << " stillborn, "
        << tally.equivalent << " equivalent, " << tally.judged() << " judged\n";
    out << "suite alone:  "
        << score_line(tally.killed_by_suite, tally.judged(), tally.suite_score()) << '\n';
    out << "all tests:    "
        << score_line(tally.killed_by_suite + tally.killed_by_tests, tally.judged(),
                      tally.all_tests_score())
        << '\n';
    // Mutants killed by the suite have no section and appear only in the counts above. A heading
    // is printed even when its group is empty.
    print_section(out, "survivors", results, Verdict::survived);
    print_section(out, "killed by other tests only", results, Verdict::killed_by_tests);
    print_section(out, "stillborn", results, Verdict::stillborn);
    print_section(out, "equivalent", results, Verdict::equivalent);
}

nlohmann::json report_json(const std::vector<MutantResult>& results, const RunFacts& facts) {
    const Tally tally = tally_of(results);
    // An explicit array makes an empty run serialise as [] and not as null.
    nlohmann::json mutants = nlohmann::json::array();
    // Entries keep the order of the results, unlike the sorted text sections. An empty killing
    // test is written as null, an empty detail as an empty string.
    for (const MutantResult& result : results) {
        const Mutant& mutant = result.mutant;
        nlohmann::json entry{
            {"key", mutant.key},
            {"path", mutant.path},
            {"line", mutant.line},
            {"column", mutant.column},
            {"operator", operator_name(mutant.kind)},
            {"original_line", mutant.original_line},
            {"changed_line", mutant.changed_line},
            {"verdict", verdict_name(result.judgement.verdict)},
            {"killing_test", result.judgement.killing_test.empty()
                                 ? nlohmann::json(nullptr)
                                 : nlohmann::json(result.judgement.killing_test)},
            {"detail", result.judgement.detail},
        };
        mutants.push_back(std::move(entry));
    }
    return nlohmann::json{
        {"seed", facts.seed},
        {"candidates", facts.candidates},
        {"sampled", tally.sampled},
        {"stillborn", tally.stillborn},
        {"equivalent", tally.equivalent},
        {"judged", tally.judged()},
        {"killed_by_suite", tally.killed_by_suite},
        {"killed_by_tests", tally.killed_by_tests},
        {"survived", tally.survived},
        {"suite_score", score_json(tally.suite_score())},
        {"all_tests_score", score_json(tally.all_tests_score())},
        {"mutants", std::move(mutants)},
    };
}

}  // namespace vc_mutation
