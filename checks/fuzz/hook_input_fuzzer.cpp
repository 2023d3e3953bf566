// The Stop-hook document comes from the host: any bytes must either parse or be refused
// with InvalidHookInput, never crash, hang or throw anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "vesk/hook_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    const vesk::JsonHookInputParser parser;
    try {
        static_cast<void>(parser.parse(document));
    } catch (const vesk::InvalidHookInput& refused) {
        vc_fuzz::require(
            std::string_view(refused.what()).starts_with("hook input") ||
                std::string_view(refused.what()).find(" in hook input ") != std::string_view::npos,
            "a refusal that does not name the hook input");
    }
    return 0;
}
