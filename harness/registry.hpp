#pragma once

#include <vctest/test_descriptor.hpp>

namespace version_changelog {

// The sixteen test descriptors, sorted by name in ascending byte order.
vctest::Registry registry();

}  // namespace version_changelog
