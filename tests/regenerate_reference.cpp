// Rewrites the reference notice file from what the built vesk renders for the
// one-step upgrade scenario:
// version_changelog_regenerate_reference <output path>.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include <vctest/check.hpp>

#include "captured_run.hpp"
#include "file_io.hpp"
#include "reference_scenario.hpp"
#include "sandbox_pass.hpp"
#include "spool.hpp"
#include "stream_excerpt.hpp"

namespace {

constexpr std::string_view kUsage = "usage: version_changelog_regenerate_reference <output path>\n";
constexpr std::string_view kHelp =
    "Rewrites the reference notice file at <output path> from what the vesk\n"
    "beside this program (or VESK_BIN) renders for the one-step upgrade\n"
    "scenario. A path that begins with '-' is written as ./-name.\n";

}  // namespace

// Exits with 0 after writing the file or the help, 1 when a check in the scenario fails, 2 on
// wrong usage and 101 when the help cannot be written.
int main(int argc, char** argv) {
    using namespace vc_suite;
    // One rule for every write: a reader that has gone makes it fail.
    std::signal(SIGPIPE, SIG_IGN);
    // Stays empty unless there is exactly one argument, so argv[1] is not read when absent; the
    // count itself is tested further down.
    const std::string_view argument = argc == 2 ? std::string_view(argv[1]) : std::string_view();
    if (argument == "-h" || argument == "--help") {
        // The flush makes a write error show in the stream state before it is tested.
        std::cout << kUsage << kHelp << std::flush;
        if (!std::cout) {
            std::cerr << "version_changelog_regenerate_reference: cannot write the help: "
                      << std::strerror(errno) << '\n';
            return 101;
        }
        return 0;
    }
    // A mistyped option such as "-x" is refused here instead of becoming a file name, while "./-x"
    // passes.
    if (argc != 2 || argument.starts_with('-')) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        SandboxPass pass("1.10.10");
        const CapturedRun run = run_reference_hook(pass.root());
        // This check and the next come before write_file, which truncates its target, so a failed
        // hook run or a missing notice leaves an existing reference file as it was.
        vctest::check(run.status.success(), "vesk hook-idle failed: " + run.status.text() +
                                                " stderr=" + stream_excerpt(run.stderr_text()));
        const Text notice = vctest::require_value(
            latest_version_change_body(pass.root(), kReferencePerchId),
            "vesk queued no version-change notice; stderr=" + stream_excerpt(run.stderr_text()));
        // The file holds the notice body plus one closing newline.
        write_file(argv[1], notice + "\n");
        std::cout << "wrote " << argv[1] << '\n';
        return 0;
    } catch (const vctest::TestFailure& failure) {
        std::cerr << "version_changelog_regenerate_reference: " << failure.message() << '\n';
        return 1;
    }
}
