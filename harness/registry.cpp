#include "registry.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

// suite_tests.inc is generated at build time: one VC_SUITE_TEST(name) line per
// test defined in tests/, sorted by name.
namespace vc_suite {

#define VC_SUITE_TEST(name) extern const vctest::TestDescriptor name##_descriptor;
#include "suite_tests.inc"
#undef VC_SUITE_TEST

namespace {

constexpr std::array kAllTests{
#define VC_SUITE_TEST(name) &name##_descriptor,
#include "suite_tests.inc"
#undef VC_SUITE_TEST
};

constexpr std::array kAllNames{
#define VC_SUITE_TEST(name) std::string_view(#name),
#include "suite_tests.inc"
#undef VC_SUITE_TEST
};

static_assert(std::ranges::adjacent_find(kAllNames, std::ranges::greater_equal{}) ==
                  kAllNames.end(),
              "the registry's tests must be sorted by name in ascending byte order, each once");

}  // namespace

vctest::Registry registry() { return kAllTests; }

}  // namespace vc_suite
