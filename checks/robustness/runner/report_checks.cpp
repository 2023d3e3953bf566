/*
 * Checks a report held in memory and returns the trouble as text, empty for none, so a test can
 * compare with "" and have the reason printed on failure.
 */
#include "report_checks.hpp"

#include <fstream>

#include <nlohmann/json.hpp>

#include <vc_common/temporary_directory.hpp>
#include <vc_testkit/file_io.hpp>

#include "program_run.hpp"

namespace vc_robustness {

std::string xml_problems(std::string_view document) {
    const vc_common::TemporaryDirectory directory("vc-report");
    const auto file = directory.path() / "report.xml";
    vc_testkit::write_file(file, document);
    const ProgramOutcome lint =
        run_program({.executable = VC_XMLLINT_PATH, .arguments = {"--noout", file.string()}});
    return lint.exit_code == 0 ? std::string() : lint.err + lint.out;
}

std::string json_line_problems(std::string_view output) {
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        const std::string_view line = output.substr(start, end - start);
        if (!line.empty() && !nlohmann::json::accept(line)) {
            return std::string(line);
        }
        // A last line without its newline gives npos: substr cuts the oversized count at the end
        // of the text, and start moves to size() to end the loop.
        start = end == std::string_view::npos ? output.size() : end + 1;
    }
    return {};
}

}  // namespace vc_robustness
