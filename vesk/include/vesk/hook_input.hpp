#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vesk {

// The part of Claude Code's Stop-hook input that the tool acts on.
struct HookInput {
    std::optional<std::string> session_id;  // absent also when the input's is empty
    bool stop_hook_active = false;          // the host is already continuing because of a Stop hook
};

class InvalidHookInput : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class HookInputParser {
  public:
    virtual ~HookInputParser() = default;
    // Throws InvalidHookInput, naming the problem, when the document cannot be trusted.
    [[nodiscard]] virtual HookInput parse(std::string_view document) const = 0;
};

// A JSON object; `session_id` must be a string and `stop_hook_active` a boolean when
// present; an empty `session_id` counts as none. Other members are ignored.
class JsonHookInputParser final : public HookInputParser {
  public:
    [[nodiscard]] HookInput parse(std::string_view document) const override;
};

}  // namespace vesk
