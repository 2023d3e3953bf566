#pragma once

#include <optional>

namespace vc_process {

// How a reaped child ended, from the status waitpid reported.
class WaitStatus {
  public:
    explicit WaitStatus(int raw) noexcept : raw_(raw) {}

    [[nodiscard]] int raw() const noexcept { return raw_; }
    // The exit code, when the child exited.
    [[nodiscard]] std::optional<int> exit_code() const noexcept;
    // The signal that ended the child, when one did.
    [[nodiscard]] std::optional<int> signal() const noexcept;

  private:
    int raw_;
};

}  // namespace vc_process
