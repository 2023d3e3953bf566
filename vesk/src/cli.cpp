#include "vesk/cli.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "vesk/current_version.hpp"
#include "vesk/exit_codes.hpp"
#include "vesk/hook_idle.hpp"
#include "vesk/version_remind.hpp"

namespace vesk {
namespace {

// A host may start the hook with a standard stream closed. The next file the tool opened
// would take that descriptor and receive what is meant for the stream (notes written
// into the lock file or the sentinel), so each closed one is filled with /dev/null first.
void fill_closed_standard_streams() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open(2) takes the lowest free descriptor: this one, as those below are open.
            // It stays open for the life of the process, as a standard stream does.
            static_cast<void>(::open("/dev/null", O_RDWR));
        }
    }
}

constexpr std::string_view kHookIdle = "hook-idle";
constexpr std::string_view kVersionRemind = "version-remind";

constexpr std::string_view kToolHelp =
    "vesk: version-changelog notices for Claude Code sessions\n"
    "Usage: vesk [OPTIONS] SUBCOMMAND\n"
    "\n"
    "Options:\n"
    "  -h,--help                   Print this help message and exit\n"
    "  --version                   Display program version information and exit\n"
    "\n"
    "Subcommands:\n"
    "  hook-idle                   Claude Code Stop hook: reads the hook input on stdin and "
    "queues a version-change notice in the session's perch when the version changed. Always "
    "exits 0 and prints nothing on stdout.\n"
    "  version-remind              Record VERSION as the last seen version (rollbacks "
    "allowed).\n"
    "\n";

constexpr std::string_view kVersionRemindHelp =
    "Record VERSION as the last seen version (rollbacks allowed).\n"
    "Usage: vesk version-remind [OPTIONS] VERSION\n"
    "\n"
    "Positionals:\n"
    "  VERSION TEXT REQUIRED       a semver version, e.g. 1.10.9\n"
    "\n"
    "Options:\n"
    "  -h,--help                   Print this help message and exit\n"
    "\n";

using Arguments = std::span<const char* const>;

bool is_help(std::string_view argument) { return argument == "-h" || argument == "--help"; }

bool contains(Arguments arguments, std::string_view wanted) {
    return std::ranges::any_of(arguments, [&](std::string_view a) { return a == wanted; });
}

// An option is '-' followed by anything but a digit: "-", "-1" and "-1.2.3" are values,
// which version-remind then refuses as semver.
bool is_option(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-' && (argument[1] < '0' || argument[1] > '9');
}

int print(int fd, std::string_view text, int exit_code) {
    static_cast<void>(write_to_descriptor(fd, text));
    return exit_code;
}

int usage_error(std::string_view error, std::string_view help) {
    return print(STDERR_FILENO, "ERROR: " + std::string(error) + "\n" + std::string(help),
                 exit_code::kUsage);
}

int not_expected(std::string_view scope, const std::vector<std::string_view>& arguments) {
    std::string error(scope);
    error += arguments.size() == 1 ? ": The following argument was not expected:"
                                   : ": The following arguments were not expected:";
    for (const std::string_view argument : arguments) {
        error += ' ';
        error += argument;
    }
    return usage_error(error, kVersionRemindHelp);
}

// Claude Code runs `vesk hook-idle` at the end of every turn, and for a Stop hook a
// non-zero status or text on stdout changes what the host does next. So whatever else the
// command line holds, the hook runs, noting what it ignored, and exits 0.
int run_hook_command(Arguments arguments, std::size_t command_index, const Components& components) {
    Diagnostics diagnostics(STDERR_FILENO, "vesk hook-idle: ");
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (index != command_index) {
            diagnostics.note("ignoring argument " + quote_for_note(arguments[index]));
        }
    }
    run_hook_idle(components, STDIN_FILENO, diagnostics);
    return exit_code::kSuccess;
}

// `vesk [OPTIONS] version-remind [-h|--help] [--] VERSION`; `before` holds the options in
// front of the command, `after` what follows it.
int run_version_remind_command(Arguments before, Arguments after, const Components& components) {
    std::vector<std::string_view> values;
    std::vector<std::string_view> unknown_options;
    bool help = std::ranges::any_of(before, is_help);
    bool options_ended = false;
    for (const std::string_view argument : after) {
        if (options_ended || !is_option(argument)) {
            values.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (is_help(argument)) {
            help = true;
        } else {
            unknown_options.push_back(argument);
        }
    }
    if (help) {
        return print(STDOUT_FILENO, kVersionRemindHelp, exit_code::kSuccess);
    }
    if (values.empty()) {
        return usage_error("RequiredError: VERSION is required", kVersionRemindHelp);
    }
    std::vector<std::string_view> unknown_before;
    std::ranges::remove_copy_if(before, std::back_inserter(unknown_before), is_help);
    if (!unknown_before.empty()) {
        return not_expected("vesk", unknown_before);
    }
    unknown_options.insert(unknown_options.end(), values.begin() + 1, values.end());
    if (!unknown_options.empty()) {
        return not_expected(kVersionRemind, unknown_options);
    }
    Diagnostics diagnostics(STDERR_FILENO, "vesk version-remind: ");
    return run_version_remind(components, values.front(), diagnostics);
}

}  // namespace

// Parsed by hand and answered with write(2), without a command-line library or iostreams:
// the host starts the hook at the end of every turn, and their set-up was most of its
// start-up time.
int run_cli(int argc, const char* const* argv, const Components& components) {
    fill_closed_standard_streams();
    // A write must not kill the tool: to a reader that went away (SIGPIPE) or past the
    // file-size limit (SIGXFSZ), it fails instead, and the failure is noted or ignored.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const Arguments arguments(argv + (argc > 0 ? 1 : 0),
                              argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    // The command is the first argument that is not an option.
    const auto command = std::ranges::find_if(
        arguments, [](std::string_view argument) { return !argument.starts_with('-'); });
    const Arguments before(arguments.begin(), command);
    if (command != arguments.end()) {
        const std::string_view name = *command;
        if (name == kHookIdle) {
            return run_hook_command(arguments, before.size(), components);
        }
        if (name != kVersionRemind) {
            return print(STDERR_FILENO,
                         "vesk: unknown command " + quote_for_note(name) +
                             "; the commands are hook-idle and version-remind (see vesk --help)\n",
                         exit_code::kUsage);
        }
    }
    if (contains(before, "--version")) {
        return print(STDOUT_FILENO, "vesk " + builtin_version().text() + "\n", exit_code::kSuccess);
    }
    if (command != arguments.end()) {
        return run_version_remind_command(before, Arguments(command + 1, arguments.end()),
                                          components);
    }
    if (std::ranges::any_of(before, is_help)) {
        return print(STDOUT_FILENO, kToolHelp, exit_code::kSuccess);
    }
    return usage_error("RequiredError: A subcommand is required", kToolHelp);
}

}  // namespace vesk
