#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vesk/components.hpp"
#include "vesk/file_descriptor.hpp"
#include "vesk/hook_idle.hpp"

// What the variant executables share: running the real command line with one collaborator
// swapped, and the few pieces that act around it.
namespace vc_faults {

// The real command line with the default components, after `change` swapped one of them.
int run_with(int argc, char** argv, const std::function<void(vesk::Components&)>& change);

// The real command line with the default components.
int run_as_built(int argc, char** argv);

// True when the command line is `vesk <command>` followed by exactly `operands` operands.
[[nodiscard]] bool is_command(int argc, char** argv, std::string_view command, int operands);

// `vesk hook-idle` with the default components, ending with the code `exit_code` gives
// its outcome; any other command line goes to the real one.
int run_hook_with_exit_codes(int argc, char** argv,
                             const std::function<int(vesk::HookOutcome)>& exit_code);

// Collects what is written to standard error while it lives, through std::cerr or straight
// to descriptor 2 as the tool writes; puts the real standard error back at its end.
class CerrCapture {
  public:
    CerrCapture();
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;
    ~CerrCapture();

    [[nodiscard]] std::string text() const;

  private:
    vesk::FileDescriptor captured_;
    vesk::FileDescriptor saved_;
};

// `text` with every "semver", in any letter case, replaced by "version".
[[nodiscard]] std::string without_semver(std::string text);

}  // namespace vc_faults
