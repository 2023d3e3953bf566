#pragma once

#include <memory>
#include <string>

#include "run_memory.hpp"
#include "vesk/environment.hpp"
#include "vesk/hook_input.hpp"
#include "vesk/perch.hpp"

// Faults in what the hook takes from its surroundings: the environment, the hook input and
// the perch it resolves for the session.
namespace vc_faults {

// The real environment with one variable never seen.
class HidingEnvironment final : public vesk::Environment {
  public:
    HidingEnvironment(std::unique_ptr<const vesk::Environment> inner, std::string hidden)
        : inner_(std::move(inner)), hidden_(std::move(hidden)) {}
    [[nodiscard]] std::optional<std::string> get(std::string_view name) const override;

  private:
    std::unique_ptr<const vesk::Environment> inner_;
    std::string hidden_;
};

// Loses stop_hook_active; with a memory, remembers it there for a later, too late, check.
class StopFlagDroppingParser final : public vesk::HookInputParser {
  public:
    StopFlagDroppingParser(std::unique_ptr<const vesk::HookInputParser> inner,
                           std::shared_ptr<RunMemory> memory)
        : inner_(std::move(inner)), memory_(std::move(memory)) {}
    [[nodiscard]] vesk::HookInput parse(std::string_view document) const override;

  private:
    std::unique_ptr<const vesk::HookInputParser> inner_;
    std::shared_ptr<RunMemory> memory_;
};

// Treats an input without session_id as the session "", so the hook goes on looking for a perch.
class SessionlessInputParser final : public vesk::HookInputParser {
  public:
    explicit SessionlessInputParser(std::unique_ptr<const vesk::HookInputParser> inner)
        : inner_(std::move(inner)) {}
    [[nodiscard]] vesk::HookInput parse(std::string_view document) const override;

  private:
    std::unique_ptr<const vesk::HookInputParser> inner_;
};

// When no perch names the session, makes up the perch "fallback" in veskery.
class FallbackPerchResolver final : public vesk::PerchResolver {
  public:
    explicit FallbackPerchResolver(std::unique_ptr<const vesk::PerchResolver> inner)
        : inner_(std::move(inner)) {}
    [[nodiscard]] std::optional<vesk::Perch> resolve(const std::filesystem::path& veskery,
                                                     std::string_view session_id,
                                                     vesk::Diagnostics& diagnostics) const override;

  private:
    std::unique_ptr<const vesk::PerchResolver> inner_;
};

// When no perch names the session, records the current version anyway.
class RecordingWithoutPerchResolver final : public vesk::PerchResolver {
  public:
    explicit RecordingWithoutPerchResolver(std::unique_ptr<const vesk::PerchResolver> inner)
        : inner_(std::move(inner)) {}
    [[nodiscard]] std::optional<vesk::Perch> resolve(const std::filesystem::path& veskery,
                                                     std::string_view session_id,
                                                     vesk::Diagnostics& diagnostics) const override;

  private:
    std::unique_ptr<const vesk::PerchResolver> inner_;
};

}  // namespace vc_faults
