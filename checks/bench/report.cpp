/*
 * Turns measured figures into a text table and one overall yes or no. print() goes over the
 * figures twice, first for the column widths and then for the rows, and takes the last column from
 * verdict(). goals_met() makes the same exemptions as verdict(), so a row reads MISS exactly when
 * it makes goals_met() false; a change to one must be made in the other.
 */
#include "report.hpp"

#include <algorithm>
#include <cstdio>
#include <iomanip>

namespace vc_bench {
namespace {

std::string goal_text(const Figure& figure) {
    // A ratio limit of 1.5 reads "1.50x", while a limit of 20 with unit " MiB" reads "20 MiB".
    const std::string limit = fixed(figure.goal.limit, figure.unit == "x" ? 2 : 0, figure.unit);
    switch (figure.goal.kind) {
        case Goal::Kind::at_most:
            return "<= " + limit;
        case Goal::Kind::below:
            return "< " + limit;
        case Goal::Kind::at_least:
            return ">= " + limit;
        case Goal::Kind::none:
            break;
    }
    return "-";
}

}  // namespace

bool Goal::met_by(double value) const {
    switch (kind) {
        case Kind::at_most:
            return value <= limit;
        case Kind::below:
            return value < limit;
        case Kind::at_least:
            return value >= limit;
        case Kind::none:
            break;
    }
    return true;
}

std::string fixed(double value, int decimals, const std::string& unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text + unit;
}

std::string milliseconds(double value) { return fixed(value, 3, " ms"); }

Figure ratio_figure(std::string what, double measured_ms, std::string against, double against_ms,
                    Goal goal) {
    // 3 ms against 2 ms gives the value 1.5, so a value below 1 means the measured side was
    // faster.
    return Figure{std::move(what),
                  milliseconds(measured_ms),
                  std::move(against) + " " + milliseconds(against_ms),
                  measured_ms / against_ms,
                  "x",
                  std::move(goal)};
}

std::string Report::verdict(const Figure& figure) const {
    if (figure.goal.kind == Goal::Kind::none) {
        return "";
    }
    // Tested before judged_, so a goal that does not apply states its reason in a smoke run too.
    if (!figure.goal.not_applicable_because.empty()) {
        return "does not apply: " + figure.goal.not_applicable_because;
    }
    if (!judged_) {
        return "not judged";
    }
    // A figure without a value misses a goal that applies.
    return figure.value && figure.goal.met_by(*figure.value) ? "PASS" : "MISS";
}

void Report::print(std::ostream& out) const {
    std::size_t what_width = 0;
    std::size_t against_width = 0;
    for (const Figure& figure : figures_) {
        what_width = std::max(what_width, figure.what.size());
        against_width = std::max(against_width, figure.against.size());
    }
    const auto column = [&](const std::string& text, std::size_t width) {
        // The width holds for one output only and must be set for each cell, while std::left stays
        // set on the stream.
        out << std::left << std::setw(static_cast<int>(width)) << text << "  ";
    };
    column("benchmark", what_width);
    column("measured", 11);
    column("against", against_width);
    column("ratio/size", 10);
    column("goal", 10);
    out << "verdict\n";
    for (const Figure& figure : figures_) {
        column(figure.what, what_width);
        column(figure.measured, 11);
        column(figure.against, against_width);
        column(figure.value ? fixed(*figure.value, figure.unit == "x" ? 3 : 1, figure.unit) : "-",
               10);
        column(goal_text(figure), 10);
        out << verdict(figure) << '\n';
    }
}

bool Report::goals_met() const {
    if (!judged_) {
        return true;
    }
    return std::all_of(figures_.begin(), figures_.end(), [](const Figure& figure) {
        return figure.goal.kind == Goal::Kind::none ||
               !figure.goal.not_applicable_because.empty() ||
               (figure.value && figure.goal.met_by(*figure.value));
    });
}

}  // namespace vc_bench
