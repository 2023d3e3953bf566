#pragma once

#include <vctest/test_descriptor.hpp>

namespace vc_suite {

// The sixteen test descriptors, sorted by name in ascending byte order.
vctest::Registry registry();

}  // namespace vc_suite
