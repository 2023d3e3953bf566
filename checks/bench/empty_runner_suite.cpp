// Ten thousand tests that do nothing, for timing the runner's own cost per
// test. The registry is built at compile time: one name table, one body.
#include <array>
#include <cstddef>
#include <string_view>

#include <vctest/runner.hpp>

namespace {

constexpr std::size_t kTestCount = 10'000;
constexpr std::string_view kNamePrefix = "empty_test_";
constexpr std::size_t kDigits = 5;
constexpr std::size_t kNameLength = kNamePrefix.size() + kDigits;

using Name = std::array<char, kNameLength>;

// "empty_test_00000".
consteval Name make_first_name() {
    Name name{};
    for (std::size_t at = 0; at < kNamePrefix.size(); ++at) {
        name[at] = kNamePrefix[at];
    }
    for (std::size_t at = kNamePrefix.size(); at < kNameLength; ++at) {
        name[at] = '0';
    }
    return name;
}

constexpr Name kFirstName = make_first_name();

// "empty_test_00000" to "empty_test_09999": ascending byte order, as the
// runner's registries are. Each name starts as a copy of the first, which
// keeps the evaluation within clang's constexpr step limit.
consteval std::array<Name, kTestCount> make_names() {
    std::array<Name, kTestCount> names{};
    for (std::size_t index = 0; index < kTestCount; ++index) {
        Name name = kFirstName;
        std::size_t rest = index;
        for (std::size_t digit = kDigits; digit > 0; --digit) {
            name[kNamePrefix.size() + digit - 1] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        names[index] = name;
    }
    return names;
}

constexpr std::array<Name, kTestCount> kNames = make_names();

void empty_body() {}

consteval std::array<vctest::TestDescriptor, kTestCount> make_descriptors() {
    std::array<vctest::TestDescriptor, kTestCount> descriptors{};
    for (std::size_t index = 0; index < kTestCount; ++index) {
        descriptors[index].name = std::string_view(kNames[index].data(), kNameLength);
        descriptors[index].kind = vctest::TestKind::integration;
        descriptors[index].body = &empty_body;
    }
    return descriptors;
}

constexpr std::array<vctest::TestDescriptor, kTestCount> kDescriptors = make_descriptors();

consteval std::array<const vctest::TestDescriptor*, kTestCount> make_registry() {
    std::array<const vctest::TestDescriptor*, kTestCount> registry{};
    for (std::size_t index = 0; index < kTestCount; ++index) {
        registry[index] = &kDescriptors[index];
    }
    return registry;
}

constexpr std::array<const vctest::TestDescriptor*, kTestCount> kRegistry = make_registry();

}  // namespace

int main(int argc, char** argv) { return vctest::run_main(argc, argv, kRegistry); }
