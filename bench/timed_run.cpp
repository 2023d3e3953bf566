#include "timed_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace bench {
namespace {

// posix_spawn's file actions, destroyed on every path.
class FileActions {
public:
    FileActions() {
        if (const int error = posix_spawn_file_actions_init(&actions_)) {
            throw std::system_error(error, std::generic_category(), "cannot prepare child streams");
        }
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }

    void open(int fd, const std::filesystem::path& path, int flags) {
        if (const int error = posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0)) {
            throw std::system_error(error, std::generic_category(), "cannot attach " + path.string());
        }
    }
    const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

bool RunOutcome::exited_zero() const noexcept { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0; }

std::string RunOutcome::status_text() const {
    if (WIFEXITED(wait_status)) return "exit status " + std::to_string(WEXITSTATUS(wait_status));
    if (WIFSIGNALED(wait_status)) return "signal " + std::to_string(WTERMSIG(wait_status));
    return "wait status " + std::to_string(wait_status);
}

RunOutcome run_timed(const Invocation& invocation) {
    FileActions actions;
    actions.open(STDIN_FILENO, invocation.standard_input, O_RDONLY);
    actions.open(STDOUT_FILENO, "/dev/null", O_WRONLY);
    actions.open(STDERR_FILENO, "/dev/null", O_WRONLY);

    std::vector<std::string> argument_texts{invocation.executable.string()};
    argument_texts.insert(argument_texts.end(), invocation.arguments.begin(), invocation.arguments.end());
    std::vector<std::string> environment_texts = invocation.environment;
    const std::vector<char*> argv = pointers_to(argument_texts);
    const std::vector<char*> envp = pointers_to(environment_texts);

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (const int error = posix_spawn(&pid, invocation.executable.c_str(), actions.get(), nullptr, argv.data(),
                                      envp.data())) {
        throw std::system_error(error, std::generic_category(), "cannot start " + invocation.executable.string());
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot wait for " + invocation.executable.string());
        }
    }
    const auto ended = std::chrono::steady_clock::now();
    return RunOutcome{ended - started, usage.ru_maxrss, status};
}

RunOutcome run_expecting_success(const Invocation& invocation, const std::string& what) {
    RunOutcome outcome = run_timed(invocation);
    if (!outcome.exited_zero()) {
        throw std::runtime_error(what + " (" + invocation.executable.string() + ") ended with " +
                                 outcome.status_text());
    }
    return outcome;
}

}  // namespace bench
