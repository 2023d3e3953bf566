#pragma once

namespace vc_testkit {

// Whether this program runs under AddressSanitizer. Its runtime, and clang's
// dynamic-type checks with it, open descriptors of their own to check memory,
// so under it a check that leaves no descriptor free stops in the runtime.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kBuiltWithAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif

}  // namespace vc_testkit
