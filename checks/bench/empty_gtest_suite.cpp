// Ten thousand GoogleTest tests that do nothing, the yardstick for the
// runner's own cost per test. They are registered at start-up, one name each,
// the way GoogleTest registers TEST() definitions.
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr int kTestCount = 10'000;

class EmptyTest : public testing::Test {
  public:
    void TestBody() override {}
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int index = 0; index < kTestCount; ++index) {
        char name[sizeof("empty_test_00000")];
        std::snprintf(name, sizeof name, "empty_test_%05d", index);
        // GoogleTest takes ownership of what the factory returns.
        testing::RegisterTest(
            "EmptyTests", name, nullptr, nullptr, __FILE__, __LINE__,
            []() -> testing::Test* { return std::make_unique<EmptyTest>().release(); });
    }
    return RUN_ALL_TESTS();
}
