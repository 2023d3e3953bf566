#pragma once

#include <string_view>

#include <vctest/test_descriptor.hpp>

namespace vctest::testing {

// A descriptor for a fake test with the given body.
constexpr TestDescriptor fake_test(
    std::string_view name, TestBody body = [] {}) {
    TestDescriptor descriptor;
    descriptor.name = name;
    descriptor.source = SourcePosition{"checks/unit/runner/fake.cpp", 1, 4, 1,
                                       4 + static_cast<unsigned>(name.size())};
    descriptor.body = body;
    return descriptor;
}

}  // namespace vctest::testing
