/*
 * Builds the throwaway home directory a vesk run is tested in, and runs the built vesk. A Sandbox
 * creates its directory on construction, the layout methods fill it, and environment() points the
 * place variables at it for the caller to pass to run_vesk; destruction removes the tree. The file
 * helpers differ on failure: writing throws with the path in the message, reading returns nothing.
 */
#include "sandbox.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vc_process/errno_error.hpp>
#include <vc_process/file_descriptor.hpp>

#ifndef VC_VESK_PATH
#error "the build must define VC_VESK_PATH"
#endif

namespace vc_robustness {

// The version goes in unescaped, so it must hold no quotes or backslashes.
std::string sentinel_text(std::string_view version) {
    return R"({"version":")" + std::string(version) + R"("})";
}

std::string perch_record(std::string_view perch_id, std::string_view session_id) {
    // Both pid fields name this test process, which is alive for as long as the test runs.
    const std::string pid = std::to_string(::getpid());
    return R"({"vesk_id":")" + std::string(perch_id) +
           R"(","started":"2026-05-17 00:00:00 PDT","pid":)" + pid + R"(,"parent_pid":)" + pid +
           R"(,"mode":"listen","session_id":")" + std::string(session_id) +
           R"(","state":"listener","project_history":[]})";
}

void write_file(const std::filesystem::path& path, std::string_view contents) {
    vc_process::FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.is_open()) {
        vc_process::throw_errno("cannot create " + path.string());
    }
    try {
        file.write_all(contents);
    } catch (const std::system_error& error) {
        // Keeps the error code and adds the path, which the descriptor's own error cannot know.
        throw std::system_error(error.code(), "cannot write " + path.string());
    }
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO planted at the path must not hang the test.
    vc_process::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    // Checks the opened descriptor, not the path, so the file examined is the file read. A missing
    // file, a directory or a FIFO gives nothing, while an empty regular file gives an empty
    // string.
    if (!file.is_open() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    try {
        return file.read_to_end();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

Sandbox::Sandbox() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vesk-robustness-XXXXXX").string();
    // mkdtemp fills in the X's in place, so `pattern` holds the real name afterwards. If this
    // throws, the destructor does not run, as there is nothing to remove.
    if (::mkdtemp(pattern.data()) == nullptr) {
        vc_process::throw_errno("cannot create a sandbox directory from " + pattern);
    }
    root_ = pattern;
}

Sandbox::~Sandbox() {
    // A case may have locked a directory (chmod 000); open each up before the iterator
    // descends into it, or a removal without root would fail.
    std::error_code walk_error;
    // Error codes are used throughout because a destructor must not throw. A failed walk just
    // stops, and the removal is still tried.
    for (std::filesystem::recursive_directory_iterator entry(root_, walk_error), end;
         !walk_error && entry != end; entry.increment(walk_error)) {
        std::error_code ignored;
        // Symbolic links are left out because changing permissions follows them and could alter a
        // directory outside the sandbox.
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
            std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void Sandbox::make_perch(std::string_view perch_id, std::string_view session_id) const {
    const auto dir = perch_dir(perch_id);
    // Creates missing parents and accepts an existing directory, so a perch can be laid out again
    // and its two files are overwritten.
    std::filesystem::create_directories(dir);
    write_file(dir / "ready", "");
    write_file(dir / "info.json", perch_record(perch_id, session_id));
}

void Sandbox::lay_out_mismatch() const {
    make_perch();
    write_file(changelog(), kSixEntryChangelog);
    // Together with the 1.10.10 from environment(), the old version here is what makes the
    // mismatch.
    write_file(sentinel(), sentinel_text(kOldVersion));
}

Environment Sandbox::environment() const {
    const std::string root = root_.string();
    // Built from nothing instead of copied from this process, so settings of the machine such as
    // PATH are not in it.
    Environment environment{
        {"KVR_HOME", root},
        {"CLAUDE_PLUGIN_ROOT", root},
        {"HOME", root},
        {"USERPROFILE", root},
        {"KVR_OVERRIDE_PKG_VERSION", std::string(kCurrentVersion)},
        {"KVR_TRAMPOLINE_GUARD", "1"},
    };
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        // An unset option stays absent instead of being passed as an empty value.
        if (const char* value = std::getenv(name)) {
            environment.emplace(name, value);
        }
    }
    return environment;
}

std::vector<std::string> vesk_argv(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), VC_VESK_PATH);
    return arguments;
}

ChildOutcome run_vesk(const std::vector<std::string>& arguments, const Environment& environment,
                      std::string_view input, ClosedStreams closed) {
    vc_process::ChildProcess child = start_child(vesk_argv(arguments), environment, closed);
    return finish_child(child, input);
}

}  // namespace vc_robustness
