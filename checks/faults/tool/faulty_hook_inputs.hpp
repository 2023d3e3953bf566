#pragma once

#include <memory>
#include <string>

#include "decorator.hpp"
#include "run_memory.hpp"
#include "vesk/environment.hpp"
#include "vesk/hook_input.hpp"
#include "vesk/perch.hpp"

// Faults in what the hook takes from its surroundings: the environment, the hook input and
// the perch it resolves for the session.
namespace vc_faults {

// The real environment with one variable never seen.
class HidingEnvironment final : public Decorator<vesk::Environment> {
  public:
    HidingEnvironment(std::unique_ptr<const vesk::Environment> inner, std::string hidden)
        : Decorator(std::move(inner)), hidden_(std::move(hidden)) {}
    [[nodiscard]] std::optional<std::string> get(std::string_view name) const override;

  private:
    std::string hidden_;
};

// Loses stop_hook_active; with a memory, remembers it there for a later, too late, check.
class StopFlagDroppingParser final : public Decorator<vesk::HookInputParser> {
  public:
    StopFlagDroppingParser(std::unique_ptr<const vesk::HookInputParser> inner,
                           std::shared_ptr<RunMemory> memory)
        : Decorator(std::move(inner)), memory_(std::move(memory)) {}
    [[nodiscard]] vesk::HookInput parse(std::string_view document) const override;

  private:
    std::shared_ptr<RunMemory> memory_;
};

// Treats an input without session_id as the session "", so the hook goes on looking for a perch.
class SessionlessInputParser final : public Decorator<vesk::HookInputParser> {
  public:
    using Decorator::Decorator;
    [[nodiscard]] vesk::HookInput parse(std::string_view document) const override;
};

// When no perch names the session, makes up the perch "fallback" in veskery.
class FallbackPerchResolver final : public Decorator<vesk::PerchResolver> {
  public:
    using Decorator::Decorator;
    [[nodiscard]] std::optional<vesk::Perch> resolve(const std::filesystem::path& veskery,
                                                     std::string_view session_id,
                                                     vesk::Diagnostics& diagnostics) const override;
};

// When no perch names the session, records the current version anyway.
class RecordingWithoutPerchResolver final : public Decorator<vesk::PerchResolver> {
  public:
    using Decorator::Decorator;
    [[nodiscard]] std::optional<vesk::Perch> resolve(const std::filesystem::path& veskery,
                                                     std::string_view session_id,
                                                     vesk::Diagnostics& diagnostics) const override;
};

}  // namespace vc_faults
