/*
 * Builds a throwaway home on disk for one `vesk hook-idle` scenario and checks what the program
 * left there. The constructor lays out a perch, a changelog, a sentinel and the hook's input, then
 * flushes them; hook_idle() describes a run against that home for the caller to execute.
 * Afterwards the caller picks the check that fits: require_untouched() for a turn that should
 * change nothing, require_emitted() for one that should queue a notice. Both checks rely on the
 * constructor leaving the spool absent.
 */
#include "hook_sandbox.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "environment.hpp"
#include "vc_process/file_descriptor.hpp"

namespace vc_bench {
namespace {

constexpr std::string_view kChangelog =
    "# Changelog\n\n"
    "## [1.10.10] - 2026-05-16\n\n- Multi-step test entry for 1.10.10.\n\n"
    "## [1.10.9] - 2026-05-15\n\n- Entry for 1.10.9.\n\n"
    "## [1.10.8] - 2026-05-14\n\n- Entry for 1.10.8.\n\n"
    "## [1.10.7] - 2026-05-13\n\n- Entry for 1.10.7.\n\n"
    "## [1.10.6] - 2026-05-12\n\n- Entry for 1.10.6.\n\n"
    "## [1.10.5] - 2026-05-11\n\n- Entry for 1.10.5.\n";

// Names the perch directory and also appears as `vesk_id` in kPerchInfo, so the two have to change
// together. The durable floor program addresses its row to the same id.
constexpr std::string_view kPerchId = "bench-vesk";
constexpr std::string_view kPerchInfo =
    R"({"vesk_id":"bench-vesk","started":"2026-05-17 00:00:00 PDT","pid":1,"parent_pid":1,)"
    R"("mode":"listen","session_id":"bench-session","state":"listener","project_history":[]})";
// The session id equals the one in kPerchInfo, which is what links this input to the sandbox's
// perch.
constexpr std::string_view kHookInput = R"({"session_id":"bench-session"})";

void write_file(const std::filesystem::path& path, std::string_view contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closed before the test because the stream buffers: a full disk may show only when the last
    // bytes are flushed, and close() records that failure in the stream state.
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A missing file throws here, so it is not mistaken for an empty one in the comparisons below.
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A hook runs in a home that has long been on disk; flushing the new sandbox first keeps
// its write-back out of the tool's timed run.
void flush_to_disk(const std::filesystem::path& path) {
    // Read-only is enough for fsync, and it is the mode in which a directory can be opened too;
    // the constructor passes both kinds.
    const vc_process::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open()) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    }
    if (::fsync(file.get()) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot flush " + path.string());
    }
}

// For 1.10.10 this gives {"version":"1.10.10"}, byte for byte what the durable floor program
// writes. The checks compare whole contents, so an added space or newline counts as a difference.
// The version is inserted without JSON escaping.
std::string sentinel_text(std::string_view version) {
    return R"({"version":")" + std::string(version) + R"("})";
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = (tmpdir != nullptr && *tmpdir != '\0' ? std::filesystem::path(tmpdir)
                                                                : std::filesystem::path("/tmp")) /
                          "vesk-bench-XXXXXX";
    // mkdtemp replaces the X characters inside the buffer it is given, hence the mutable string;
    // afterwards `pattern` holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot create a directory like " + pattern);
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // The error_code overload reports a failed removal through its argument instead of throwing a
    // filesystem_error out of a destructor.
    std::filesystem::remove_all(path_, ignored);
}

HookSandbox::HookSandbox(std::string_view recorded_version)
    : written_sentinel_(sentinel_text(recorded_version)) {
    const std::filesystem::path perch = root_.path() / "veskery" / kPerchId;
    std::filesystem::create_directories(perch);
    write_file(perch / "ready", "");
    write_file(perch / "info.json", kPerchInfo);
    write_file(root_.path() / "CHANGELOG.md", kChangelog);
    write_file(sentinel(), written_sentinel_);
    write_file(root_.path() / "hook-input.json", kHookInput);
    // Contents come first, then the directories from the innermost outwards, because a file's own
    // fsync need not make its directory entry durable. The last one, the parent of the root, holds
    // the entry of the sandbox itself.
    for (const std::filesystem::path& written :
         {perch / "ready", perch / "info.json", root_.path() / "CHANGELOG.md", sentinel(), perch,
          perch.parent_path(), root_.path(), root_.path().parent_path()}) {
        flush_to_disk(written);
    }
}

Invocation HookSandbox::hook_idle(const std::filesystem::path& vesk,
                                  std::vector<std::string> base_environment) const {
    const std::string home = root_.path().string();
    // All four variables point at the sandbox, so values inherited from the driver's environment
    // cannot lead the program to another home.
    for (const std::string_view name : {"KVR_HOME", "CLAUDE_PLUGIN_ROOT", "HOME", "USERPROFILE"}) {
        set_variable(base_environment, name, home);
    }
    // require_emitted() expects this same version in the sentinel after the run.
    set_variable(base_environment, "KVR_OVERRIDE_PKG_VERSION", kCurrentVersion);
    set_variable(base_environment, "KVR_TRAMPOLINE_GUARD", "1");
    return Invocation{
        vesk, {"hook-idle"}, std::move(base_environment), root_.path() / "hook-input.json"};
}

void HookSandbox::require_untouched() const {
    // Compares bytes rather than timestamps with the text the constructor wrote.
    if (read_file(sentinel()) != written_sentinel_) {
        throw std::runtime_error("hook-idle changed the sentinel " + sentinel().string() +
                                 " on the path where nothing changes");
    }
    if (std::filesystem::exists(spool())) {
        throw std::runtime_error("hook-idle created " + spool().string() +
                                 " on the path where nothing changes");
    }
}

void HookSandbox::require_emitted() const {
    // The constructor creates no spool, so its presence means that something made it since.
    if (!std::filesystem::exists(spool())) {
        throw std::runtime_error("hook-idle queued no notice: " + spool().string() + " is missing");
    }
    if (read_file(sentinel()) != sentinel_text(kCurrentVersion)) {
        throw std::runtime_error("hook-idle did not record " + std::string(kCurrentVersion) +
                                 " in " + sentinel().string());
    }
}

std::filesystem::path HookSandbox::sentinel() const {
    return root_.path() / "last-seen-version.json";
}

std::filesystem::path HookSandbox::spool() const {
    return root_.path() / "veskery" / kPerchId / "spool.db";
}

}  // namespace vc_bench
