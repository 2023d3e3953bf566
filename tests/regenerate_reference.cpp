// Rewrites the reference notice file from what the built vesk renders for the
// one-step upgrade scenario:
// version_changelog_regenerate_reference <output path>.

#include <iostream>
#include <string>

#include <vctest/check.hpp>

#include "captured_run.hpp"
#include "file_io.hpp"
#include "reference_scenario.hpp"
#include "sandbox_pass.hpp"
#include "spool.hpp"
#include "stream_excerpt.hpp"

int main(int argc, char** argv) {
    using namespace vc_suite;
    if (argc != 2) {
        std::cerr << "usage: version_changelog_regenerate_reference <output path>\n";
        return 2;
    }
    try {
        SandboxPass pass("1.10.10");
        const CapturedRun run = run_reference_hook(pass.root());
        vctest::check(run.status.success(), "vesk hook-idle failed: " + run.status.text() +
                                                " stderr=" + stream_excerpt(run.stderr_text()));
        const Text notice = vctest::require_value(
            latest_version_change_body(pass.root(), kReferencePerchId),
            "vesk queued no version-change notice; stderr=" + stream_excerpt(run.stderr_text()));
        write_file(argv[1], notice + "\n");
        std::cout << "wrote " << argv[1] << '\n';
        return 0;
    } catch (const vctest::TestFailure& failure) {
        std::cerr << "version_changelog_regenerate_reference: " << failure.message() << '\n';
        return 1;
    }
}
