#pragma once

#include <vctest/test_descriptor.hpp>

namespace vc_suite {

// Every test defined in tests/ (VCTEST_INTEGRATION_TEST at the start of a
// line), sorted by name in ascending byte order. The list is generated from
// the sources at build time, so a test needs no registration of its own.
vctest::Registry registry();

}  // namespace vc_suite
