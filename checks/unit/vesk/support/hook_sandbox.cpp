/*
 * Lays out the files and variables that one hook turn reads, then runs the turn inside the test
 * process on the fixture's shared components and diagnostics. Whatever a test prepares must be in
 * place before it calls run, and repeated turns see the files left by earlier ones.
 */
#include "support/hook_sandbox.hpp"

#include <memory>
#include <utility>

#include <fcntl.h>

#include "support/map_environment.hpp"
#include "vesk/file_descriptor.hpp"

namespace vesk::testing {

Variables HookSandbox::standard_environment() const {
    return {{"KVR_HOME", root_.path().string()},
            {"CLAUDE_PLUGIN_ROOT", root_.path().string()},
            {"HOME", root_.path().string()},
            {"KVR_OVERRIDE_PKG_VERSION", "1.10.10"}};
}

void HookSandbox::use_environment(Variables variables) {
    components_.environment = std::make_unique<MapEnvironment>(std::move(variables));
}

HookOutcome HookSandbox::run(std::string_view document) {
    // The input sits in a directory apart from root_, so it never appears among the files the hook
    // is pointed at. Each turn overwrites it.
    const auto input = input_dir_.path() / "input.json";
    write_file(input, document);
    const FileDescriptor fd = FileDescriptor::open(input, O_RDONLY);
    return run_hook_idle(components_, fd.get(), diagnostics_);
}

void HookSandbox::make_perch(std::string_view id, std::string_view session,
                             std::string_view mode) const {
    write_perch(veskery(), id, session, mode);
}

void HookSandbox::write_changelog(std::string_view text) const {
    write_file(root_.path() / "CHANGELOG.md", text);
}

void HookSandbox::write_sentinel(std::string_view contents) const {
    write_file(sentinel(), contents);
}

std::optional<std::string> HookSandbox::sentinel_text() const { return read_file(sentinel()); }

}  // namespace vesk::testing
