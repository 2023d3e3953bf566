#include "variant_support.hpp"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <iostream>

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
    return argc == 2 + operands && std::string_view(argv[1]) == command;
}

int run_hook_with_exit_codes(int argc, char** argv,
                             const std::function<int(vesk::HookOutcome)>& exit_code) {
    if (!is_command(argc, argv, "hook-idle", 0)) {
        return run_as_built(argc, argv);
    }
    std::signal(SIGPIPE, SIG_IGN);
    const vesk::Components components = vesk::make_default_components();
    vesk::Diagnostics diagnostics(std::cerr, "vesk hook-idle: ");
    return exit_code(vesk::run_hook_idle(components, STDIN_FILENO, diagnostics));
}

CerrCapture::CerrCapture() : previous_(std::cerr.rdbuf(buffer_.rdbuf())) {}

CerrCapture::~CerrCapture() { std::cerr.rdbuf(previous_); }

std::string without_semver(std::string text) {
    constexpr std::string_view kWord = "semver";
    constexpr std::string_view kReplacement = "version";
    const auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    std::size_t at = 0;
    while (at + kWord.size() <= text.size()) {
        const bool match =
            std::equal(kWord.begin(), kWord.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                       [&](char expected, char seen) { return expected == lower(seen); });
        if (match) {
            text.replace(at, kWord.size(), kReplacement);
            at += kReplacement.size();
        } else {
            ++at;
        }
    }
    return text;
}

}  // namespace vc_faults
