/*
 * Lays out a temporary home for a hook run, builds the commands that run in it, and checks
 * afterwards what the run did to it. The constructor writes the home and flushes it to disk;
 * hook_idle and durable_floor then only describe a command, which the caller runs before calling
 * one of the require methods. Those judge by two things, the sentinel's content and whether the
 * spool exists.
 */
#include "hook_sandbox.hpp"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <vc_process/environment.hpp>
#include <vc_process/file_descriptor.hpp>
#include <vc_testkit/file_io.hpp>
#include <vc_testkit/sandbox_layout.hpp>

namespace vc_bench {
namespace {

constexpr std::string_view kPerchId = "bench-vesk";
// The session named here must equal the one written into the perch by the constructor; they are
// separate literals.
constexpr std::string_view kHookInput = R"({"session_id":"bench-session"})";

// A hook runs in a home that has long been on disk; flushing the new sandbox first keeps
// its write-back out of the tool's timed run.
void flush_to_disk(const std::filesystem::path& path) {
    // Read-only is enough for fsync and is the mode in which a directory can be opened too.
    const vc_process::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open()) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    }
    if (::fsync(file.get()) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot flush " + path.string());
    }
}

}  // namespace

HookSandbox::HookSandbox(std::string_view recorded_version)
    : written_sentinel_(vc_testkit::sentinel_text(recorded_version)) {
    const std::filesystem::path perch = vc_testkit::perch_path(root_.path(), kPerchId);
    const std::filesystem::path changelog = vc_testkit::changelog_path(root_.path());
    vc_testkit::write_perch(perch, {kPerchId, "bench-session", 1});
    vc_testkit::write_file(changelog, vc_common::kFullChangelogText);
    vc_testkit::write_file(sentinel(), written_sentinel_);
    vc_testkit::write_file(root_.path() / "hook-input.json", kHookInput);
    // Files come before the directories that hold them, since flushing a file does not by itself
    // make its directory entry durable. A listed path that does not exist makes the constructor
    // throw.
    for (const std::filesystem::path& written :
         {perch / "ready", perch / "info.json", changelog, sentinel(), perch, perch.parent_path(),
          root_.path(), root_.path().parent_path()}) {
        flush_to_disk(written);
    }
}

Invocation HookSandbox::hook_idle(const std::filesystem::path& vesk,
                                  std::vector<std::string> base_environment) const {
    vc_process::Environment environment(base_environment);
    // The tool is told the current version whatever the sentinel records, so recorded_version
    // alone decides which path it takes.
    for (const auto& [name, value] : vc_testkit::hook_environment(root_.path(), kCurrentVersion)) {
        environment.set(name, value);
    }
    return Invocation{
        vesk, {"hook-idle"}, std::move(environment).entries(), root_.path() / "hook-input.json"};
}

// Good for one run per sandbox: with --fresh the program creates a directory and links the spool
// to its name, and both fail if the name exists.
Invocation HookSandbox::durable_floor(const std::filesystem::path& program,
                                      std::vector<std::string> base_environment) const {
    return Invocation{
        program, {"--fresh", spool().string(), sentinel().string()}, std::move(base_environment)};
}

// Compares content, so rewriting the sentinel with the same bytes passes.
void HookSandbox::require_untouched() const {
    if (vc_testkit::read_existing_file(sentinel()) != written_sentinel_) {
        throw std::runtime_error("hook-idle changed the sentinel " + sentinel().string() +
                                 " on the path where nothing changes");
    }
    if (std::filesystem::exists(spool())) {
        throw std::runtime_error("hook-idle created " + spool().string() +
                                 " on the path where nothing changes");
    }
}

// The spool's rows are not read; its existence stands for the notice.
void HookSandbox::require_emitted() const {
    if (!std::filesystem::exists(spool())) {
        throw std::runtime_error("hook-idle queued no notice: " + spool().string() + " is missing");
    }
    if (vc_testkit::read_existing_file(sentinel()) != vc_testkit::sentinel_text(kCurrentVersion)) {
        throw std::runtime_error("hook-idle did not record " + std::string(kCurrentVersion) +
                                 " in " + sentinel().string());
    }
}

std::filesystem::path HookSandbox::sentinel() const {
    return vc_testkit::sentinel_path(root_.path());
}

std::filesystem::path HookSandbox::spool() const {
    return vc_testkit::spool_path(root_.path(), kPerchId);
}

}  // namespace vc_bench
