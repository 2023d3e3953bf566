#include "vesk/cli.hpp"

#include <cerrno>
#include <csignal>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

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

// Claude Code runs `vesk hook-idle` at the end of every turn, and for a Stop hook a
// non-zero status or text on stdout changes what the host does next. So whatever else the
// command line holds, the hook runs, noting what it ignored, and exits 0.
int run_hook_command(int argc, const char* const* argv, int command_index,
                     const Components& components) {
    Diagnostics diagnostics(std::cerr, "vesk hook-idle: ");
    for (int index = 1; index < argc; ++index) {
        if (index != command_index) {
            diagnostics.note("ignoring argument " + quote_for_note(argv[index]));
        }
    }
    run_hook_idle(components, STDIN_FILENO, diagnostics);
    return exit_code::kSuccess;
}

}  // namespace

int run_cli(int argc, const char* const* argv, const Components& components) {
    fill_closed_standard_streams();
    // A write must not kill the tool: to a reader that went away (SIGPIPE) or past the
    // file-size limit (SIGXFSZ), it fails instead, and the failure is noted or ignored.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // The command is the first argument that is not an option.
    int command_index = 1;
    while (command_index < argc && std::string_view(argv[command_index]).starts_with('-')) {
        ++command_index;
    }
    if (command_index < argc) {
        const std::string_view command = argv[command_index];
        if (command == kHookIdle) {
            return run_hook_command(argc, argv, command_index, components);
        }
        if (command != kVersionRemind) {
            std::cerr << "vesk: unknown command " << quote_for_note(command)
                      << "; the commands are hook-idle and version-remind (see vesk --help)\n";
            return exit_code::kUsage;
        }
    }

    CLI::App app{"vesk: version-changelog notices for Claude Code sessions", "vesk"};
    app.set_version_flag("--version", "vesk " + builtin_version().text());
    app.require_subcommand(1);
    app.failure_message(CLI::FailureMessage::help);

    app.add_subcommand(
        std::string(kHookIdle),
        "Claude Code Stop hook: reads the hook input on stdin and queues a version-change notice "
        "in the "
        "session's perch when the version changed. Always exits 0 and prints nothing on stdout.");
    CLI::App* version_remind =
        app.add_subcommand(std::string(kVersionRemind),
                           "Record VERSION as the last seen version (rollbacks allowed).");
    std::string version_text;
    version_remind->add_option("VERSION", version_text, "a semver version, e.g. 1.10.9")
        ->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == exit_code::kSuccess ? exit_code::kSuccess : exit_code::kUsage;
    }

    // hook-idle never gets here, so the command parsed is version-remind.
    Diagnostics diagnostics(std::cerr, "vesk version-remind: ");
    return run_version_remind(components, version_text, diagnostics);
}

}  // namespace vesk
