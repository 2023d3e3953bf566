#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vc_bench {

// What a figure must reach, or nothing for a figure shown for information.
struct Goal {
    enum class Kind { none, at_most, below, at_least };

    Kind kind = Kind::none;
    double limit = 0;
    std::string not_applicable_because{};  // non-empty: the goal does not apply on this machine

    static Goal none() { return {}; }
    static Goal at_most(double limit) { return {Kind::at_most, limit}; }
    static Goal below(double limit) { return {Kind::below, limit}; }
    static Goal at_least(double limit) { return {Kind::at_least, limit}; }

    bool met_by(double value) const;
};

// One line of the report: a measured figure, what it is set against, the
// value the goal judges (a ratio or a size) and the goal. A figure that could
// not be measured here has no value and a goal that does not apply.
struct Figure {
    std::string what;
    std::string measured;
    std::string against;  // empty when the value stands alone
    std::optional<double> value;
    std::string unit;  // "x" for ratios, " MiB" for sizes
    Goal goal{};
};

// The figures of one run, printed as a table with a verdict per goal: PASS or
// MISS, or no verdict when goals are not judged (a smoke run) or do not apply.
class Report {
  public:
    explicit Report(bool judged) : judged_(judged) {}

    void add(Figure figure) { figures_.push_back(std::move(figure)); }
    void print(std::ostream& out) const;
    // True unless a judged goal that applies was missed.
    bool goals_met() const;

  private:
    std::string verdict(const Figure& figure) const;

    bool judged_;
    std::vector<Figure> figures_;
};

// "0.652 ms", "1.49x", "2.4 MiB": a fixed number of decimals.
std::string fixed(double value, int decimals, const std::string& unit);

// "0.652 ms".
std::string milliseconds(double value);

// A row that compares a median with its yardstick's median, both in milliseconds.
Figure ratio_figure(std::string what, double measured_ms, std::string against, double against_ms,
                    Goal goal);

}  // namespace vc_bench
