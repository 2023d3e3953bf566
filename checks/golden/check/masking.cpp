/*
 * Turns the parts of a test run's output that vary between runs into fixed placeholders, so that
 * two outputs can be compared as plain text. mask_output sends the text through a chain of regex
 * substitutions, each working on the result of the one before, and runs the line-based mask_frames
 * last. mask_check_columns is a separate pass that mask_output does not call.
 */
#include "masking.hpp"

#include <regex>
#include <sstream>

namespace vc_golden {
namespace {

std::string replace(const std::string& text, const char* pattern, const char* replacement) {
    return std::regex_replace(text, std::regex(pattern), replacement);
}

// Consecutive frame lines (" 3# function at file:line") become one "<frames>".
std::string mask_frames(const std::string& text) {
    const std::regex frame(R"(^ *[0-9]+# .*$)");
    std::istringstream in(text);
    std::string out;
    std::string line;
    bool in_frames = false;
    while (std::getline(in, line)) {
        const bool is_frame = std::regex_match(line, frame);
        // Later frames of a run are dropped together with their newlines; the first one has
        // already left the placeholder.
        if (is_frame && in_frames) {
            continue;
        }
        in_frames = is_frame;
        out += is_frame ? std::string("<frames>") : line;
        // getline reaches the end of input only on a last line without a newline, so the result
        // ends in a newline just when the text did.
        if (!in.eof()) {
            out += '\n';
        }
    }
    return out;
}

}  // namespace

std::string mask_output(const std::string& text, const MaskOptions& options) {
    std::string masked = replace(text, R"re(finished in [0-9]+\.[0-9]+s)re", "finished in <t>s");
    // The outer angle brackets belong to the output: " <0.12s>" becomes " <<t>s>".
    masked = replace(masked, R"re( <[0-9]+\.[0-9]+s>)re", " <<t>s>");
    masked = replace(masked, R"re("exec_time": [0-9.]+)re", "\"exec_time\": <t>");
    masked = replace(masked, R"re( time="[0-9.]+")re", " time=\"<t>\"");
    if (options.seeds) {
        masked = replace(masked, R"re(\(shuffle seed: [0-9]+\))re", "(shuffle seed: <seed>)");
        masked = replace(masked, R"re("shuffle_seed": [0-9]+)re", "\"shuffle_seed\": <seed>");
    }
    if (options.locations) {
        masked =
            replace(masked, R"re((tests/[A-Za-z0-9_./]+\.cpp):[0-9]+:[0-9]+)re", "$1:<line>:<col>");
        masked = replace(masked, R"re("(start_line|start_col|end_line|end_col)": [0-9]+)re",
                         "\"$1\": <n>");
    }
    if (options.sandboxes) {
        // What follows the directory's name is kept: "/tmp/vc-sandbox-Ab1/out" becomes
        // "<sandbox>/out".
        masked = replace(masked, R"re(/[^ ]*/vc-sandbox-[A-Za-z0-9]+)re", "<sandbox>");
    }
    if (options.backtraces) {
        masked = mask_frames(masked);
    }
    return masked;
}

// The line number sits inside the captured group and survives: " failed at a.cpp:12:7:" becomes "
// failed at a.cpp:12:<col>:".
std::string mask_check_columns(const std::string& text) {
    // A check's column is the compiler's to choose: GCC and clang point at
    // different tokens of the same call.
    return replace(text, R"re(((?: failed at |message=")[A-Za-z0-9_./]+\.cpp:[0-9]+):[0-9]+:)re",
                   "$1:<col>:");
}

}  // namespace vc_golden
