#include "vc_mutation/child_run.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

#include <vc_process/child_process.hpp>
#include <vc_testkit/child_run.hpp>

#include "vc_mutation/interruption.hpp"
#include "vc_mutation/orphan_sweep.hpp"

namespace vc_mutation {
namespace {

// Enough of a build log or a test report to find the first failure in.
constexpr std::size_t kCapturedBytes = 16 * 1024 * 1024;

// The largest file a child may write; the biggest the build writes, a statically linked
// test program with debug information, is far below it.
constexpr rlim_t kFileSizeLimit = rlim_t{4} * 1024 * 1024 * 1024;

// How long what a run leaves behind may take to end.
constexpr std::chrono::milliseconds kOrphanLimit{5000};

}  // namespace

std::vector<std::string> scrubbed_environment(const std::filesystem::path& home,
                                              const std::filesystem::path& temporary) {
    const char* path = std::getenv("PATH");
    return vc_testkit::exact_environment({
        {"PATH", path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"},
        {"HOME", home.string()},
        {"TMPDIR", temporary.string()},
    });
}

std::optional<std::filesystem::path> find_on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view directories = path != nullptr ? path : "";
    while (!directories.empty()) {
        const auto colon = directories.find(':');
        const std::string_view directory = directories.substr(0, colon);
        directories.remove_prefix(colon == std::string_view::npos ? directories.size() : colon + 1);
        if (directory.empty()) {
            continue;
        }
        const std::filesystem::path candidate = std::filesystem::path(directory) / program;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool ChildRun::succeeded() const noexcept {
    return !communication.timed_out && communication.status.exit_code() == 0;
}

std::string ChildRun::failure() const {
    if (communication.timed_out) {
        return "timed out after " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) +
               " s";
    }
    return vc_testkit::status_text(communication.status);
}

ChildRunner::ChildRunner(std::vector<std::string> environment)
    : environment_(std::move(environment)) {
    adopt_orphans();
    // Children inherit the limit: a mutant that writes without end (a write loop that
    // never advances) is ended by SIGXFSZ instead of filling the disk.
    rlimit file_size{};
    const bool known = ::getrlimit(RLIMIT_FSIZE, &file_size) == 0;
    file_size.rlim_cur = std::min(file_size.rlim_cur, kFileSizeLimit);
    file_size.rlim_max = std::min(file_size.rlim_max, kFileSizeLimit);
    if (!known || ::setrlimit(RLIMIT_FSIZE, &file_size) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot limit the size of the files children write");
    }
}

ChildRun ChildRunner::run(const ChildRequest& request) const {
    throw_if_interrupted();
    const auto output = request.capture ? vc_process::ChildStream::pipe()
                                        : vc_process::ChildStream::from(STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    vc_process::ChildProcess child = vc_process::ChildProcess::spawn(vc_process::Command{
        .executable = request.executable,
        .arguments = request.arguments,
        .environment = environment_,
        .input = vc_process::ChildStream::file("/dev/null"),
        .output = output,
        .errors = output,
        .working_directory = request.working_directory,
        .own_process_group = true,
        .end_with_parent = true,
    });
    vc_process::Communication communication = [&] {
        const WatchedChild watched(child.pid());
        return vc_testkit::finish_child(child, request.time_limit, {}, kCapturedBytes);
    }();
    // A run that was killed leaves what it started in other process groups (ninja puts
    // each command in one of its own), and a mutant may leave a tool running: none of it
    // may run on into the next run.
    end_orphans(kOrphanLimit);
    throw_if_interrupted();
    return ChildRun{std::move(communication), std::chrono::steady_clock::now() - start};
}

}  // namespace vc_mutation
