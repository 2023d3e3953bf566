#include "sandbox_pass.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

#include <vctest/failure_context.hpp>

namespace vc_suite {
namespace {

bool keep_sandbox_requested() {
    const char* value = std::getenv("VCTEST_KEEP_SANDBOX");
    return value != nullptr && std::string_view(value) != "0";
}

// Runs while the failure unwinds, so nothing here may throw: a script that
// cannot be written is named as missing instead.
std::string write_rerun_scripts(const std::filesystem::path& root,
                                const std::vector<ToolRunRecord>& runs) {
    std::string text;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const std::filesystem::path script =
            root / ("rerun-vesk-" + std::to_string(index + 1) + ".sh");
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << rerun_script(runs[index]);
        out.close();
        text += out ? "rerun vesk run " + std::to_string(index + 1) + ": sh " + script.string()
                    : "cannot write " + script.string();
        text += '\n';
    }
    return text;
}

}  // namespace

SandboxPass::~SandboxPass() noexcept(false) {
    if (std::uncaught_exceptions() <= uncaught_on_entry_ || !keep_sandbox_requested()) {
        return;
    }
    try {
        std::string note = "sandbox kept: " + sandbox_.path().string() + "\n";
        note += write_rerun_scripts(sandbox_.path(), runs_.runs());
        vctest::add_failure_context(std::move(note));
    } catch (...) {
        // Out of memory while unwinding: keep the sandbox all the same.
    }
    sandbox_.keep();
}

}  // namespace vc_suite
