#pragma once

#include <string>

namespace vc_golden {

struct MaskOptions {
    bool seeds = false;
    bool locations = false;
    bool backtraces = false;
    bool sandboxes = false;
};

// Replaces what changes from run to run: durations always; with the options,
// shuffle seeds, source lines and columns of the suite's tests, stack frames
// and the suite's sandbox directories.
std::string mask_output(const std::string& text, const MaskOptions& options);

// Replaces the column of every failed check's location ("file.cpp:line:col"):
// compilers disagree on the column a default std::source_location argument
// reports, so expected and actual output are compared without it.
std::string mask_check_columns(const std::string& text);

}  // namespace vc_golden
