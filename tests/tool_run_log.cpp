/*
 * Watches the sandbox around each tool run through one pointer per thread. before_tool_run takes a
 * listing and, if asked, a copy; keep_whole_output stores a long stream while the run is still in
 * progress; note_tool_run turns the listing into a change list and appends the record. The number
 * of a run is runs_.size() + 1 until note_tool_run pushes it, so calls must keep that order for
 * one run's files to share a directory. On a thread without a log, runs are still reported as
 * failure context, but without sandbox changes.
 */
#include "tool_run_log.hpp"

#include <atomic>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vctest/failure_context.hpp>

#include "file_io.hpp"
#include "shell_word.hpp"

namespace vc_suite {
namespace {

thread_local ToolRunLog* current_log = nullptr;

// Copies the tree under `from` into the existing directory `to`, links as
// links, and gives every copy the modification time of its original.
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to,
               std::error_code& error) {
    std::filesystem::copy(
        from, to,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
        error);
    if (error) {
        return;
    }
    // Times are set in a second walk, after the whole tree is copied, because creating an entry
    // updates the modification time of its parent directory.
    std::filesystem::recursive_directory_iterator entries(from, error);
    for (const std::filesystem::recursive_directory_iterator end; !error && entries != end;
         entries.increment(error)) {
        struct stat info {};
        // lstat here and AT_SYMLINK_NOFOLLOW below make a link carry its own times instead of
        // touching its target.
        if (::lstat(entries->path().c_str(), &info) != 0) {
            continue;
        }
        const std::filesystem::path copy = to / entries->path().lexically_relative(from);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::utimensat(AT_FDCWD, copy.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

}  // namespace

ToolRunLog::ToolRunLog(std::filesystem::path sandbox_root,
                       std::optional<std::filesystem::path> state_directory)
    : sandbox_root_(std::move(sandbox_root)), state_directory_(std::move(state_directory)) {
    current_log = this;
}

// The pointer is cleared, not restored to an earlier log, which is why logs on one thread must not
// nest.
ToolRunLog::~ToolRunLog() { current_log = nullptr; }

void before_tool_run() {
    ToolRunLog* log = current_log;
    if (log == nullptr) {
        return;
    }
    log->listing_before_ = list_sandbox(log->sandbox_root_);
    // Reset before any early return, so a run without a copy cannot inherit the path of an earlier
    // one.
    log->state_before_.reset();
    if (!log->state_directory_) {
        return;
    }
    const std::filesystem::path state =
        *log->state_directory_ / ("run-" + std::to_string(log->runs_.size() + 1)) / "sandbox";
    std::error_code error;
    std::filesystem::create_directories(state, error);
    if (!error) {
        copy_tree(log->sandbox_root_, state, error);
    }
    if (error) {
        vctest::add_failure_context("the sandbox as vesk run " +
                                    std::to_string(log->runs_.size() + 1) +
                                    " met it could not be kept in " + shell_word(state.native()) +
                                    ": " + error.message() + "\n");
        return;
    }
    log->state_before_ = state;
}

std::optional<std::filesystem::path> keep_whole_output(std::string_view bytes,
                                                       std::string_view stream) noexcept {
    try {
        // The counter is shared by all threads and the process id separates processes, giving
        // names such as vesk-run-4711-1.stdout.
        static std::atomic<unsigned long> kept{0};
        std::filesystem::path path;
        const char* outputs = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
        ToolRunLog* log = current_log;
        if (outputs != nullptr && *outputs != '\0') {
            path = std::filesystem::path(outputs) /
                   ("vesk-run-" + std::to_string(::getpid()) + "-" + std::to_string(++kept) + "." +
                    std::string(stream));
        } else if (log != nullptr && log->state_directory_) {
            path = *log->state_directory_ / ("run-" + std::to_string(log->runs_.size() + 1)) /
                   std::string(stream);
            std::error_code error;
            std::filesystem::create_directories(path.parent_path(), error);
        } else {
            return std::nullopt;
        }
        if (write_new_file(path, bytes, 0644)) {
            return std::nullopt;
        }
        return path;
    } catch (...) {
        return std::nullopt;
    }
}

void note_tool_run(ToolRunRecord record) {
    ToolRunLog* log = current_log;
    // The listing is absent when before_tool_run did not precede this run; sandbox_changes is then
    // left as the caller set it.
    if (log != nullptr && log->listing_before_) {
        record.sandbox_changes =
            sandbox_changes(*log->listing_before_, list_sandbox(log->sandbox_root_));
    }
    vctest::add_failure_context(describe_tool_run(record));
    if (log != nullptr) {
        log->runs_.push_back(std::move(record));
        // One entry is pushed per run, empty or not, so kept_states_ and runs_ stay aligned by
        // index.
        log->kept_states_.push_back(std::exchange(log->state_before_, std::nullopt));
        log->listing_before_.reset();
    }
}

}  // namespace vc_suite
