#pragma once

#include <ostream>
#include <span>

#include "kernel/report_style.hpp"
#include "selection/selection.hpp"

namespace vctest {

// --list: "<name>: test" per selected test; the pretty form adds the count
// line, the JSON form is the discovery events.
void write_list(std::ostream& out, std::span<const SelectedTest> tests, ReportFormat format);

}  // namespace vctest
