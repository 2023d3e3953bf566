/*
 * Runs the real command line in-process, untouched or with collaborators swapped beforehand, and
 * supplies helpers that act around it. A swap works on a fresh set of defaults before the command
 * starts, while hook exit codes are replaced by calling the hook routine directly. Standard error
 * can be diverted to an in-memory file, so that a caller can edit or drop what the command said.
 */
#include "variant_support.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <iostream>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "vesk/cli.hpp"
#include "vesk/diagnostics.hpp"

namespace vc_faults {

int run_with(int argc, char** argv, const std::function<void(vesk::Components&)>& change) {
    vesk::Components components = vesk::make_default_components();
    change(components);
    return vesk::run_cli(argc, argv, components);
}

int run_as_built(int argc, char** argv) {
    return vesk::run_cli(argc, argv, vesk::make_default_components());
}

bool is_command(int argc, char** argv, std::string_view command, int operands) {
    // The count is compared first, so argv[1] is read only when it exists; one operand means argc
    // 3.
    return argc == 2 + operands && std::string_view(argv[1]) == command;
}

int run_hook_with_exit_codes(int argc, char** argv,
                             const std::function<int(vesk::HookOutcome)>& exit_code) {
    if (!is_command(argc, argv, "hook-idle", 0)) {
        return run_as_built(argc, argv);
    }
    // Writing to a closed pipe now fails with EPIPE instead of killing the process, so `exit_code`
    // still decides the ending.
    std::signal(SIGPIPE, SIG_IGN);
    const vesk::Components components = vesk::make_default_components();
    vesk::Diagnostics diagnostics(STDERR_FILENO, "vesk hook-idle: ");
    return exit_code(vesk::run_hook_idle(components, STDIN_FILENO, diagnostics));
}

CerrCapture::CerrCapture()
    : captured_(::memfd_create("stderr", MFD_CLOEXEC)),
      saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
    if (!captured_.is_open() || !saved_.is_open() || ::dup2(captured_.get(), STDERR_FILENO) == -1) {
        vesk::throw_errno("cannot capture standard error");
    }
}

CerrCapture::~CerrCapture() { static_cast<void>(::dup2(saved_.get(), STDERR_FILENO)); }

std::string CerrCapture::text() const {
    std::string text;
    std::array<char, 4096> chunk{};
    for (off_t offset = 0;;) {
        // Descriptor 2 shares its file offset with captured_; pread leaves that offset alone, so
        // later writes still append.
        const ssize_t got = ::pread(captured_.get(), chunk.data(), chunk.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            vesk::throw_errno("cannot read the captured standard error");
        }
        if (got == 0) {
            return text;
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
        offset += got;
    }
}

std::string without_semver(std::string text) {
    constexpr std::string_view kWord = "semver";
    constexpr std::string_view kReplacement = "version";
    const auto lower = [](char c) {
        // std::tolower is undefined for negative values, which a plain char may hold.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    std::size_t at = 0;
    while (at + kWord.size() <= text.size()) {
        const bool match =
            std::equal(kWord.begin(), kWord.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                       [&](char expected, char seen) { return expected == lower(seen); });
        if (match) {
            text.replace(at, kWord.size(), kReplacement);
            // Steps over all 7 inserted letters, so the replacement is not scanned again.
            at += kReplacement.size();
        } else {
            ++at;
        }
    }
    return text;
}

}  // namespace vc_faults
