/*
 * Holds two lists of variants against each other: the one in variants.def, turned into data by
 * macros, and the one that expectations() gives. One test goes from the listed variants to the
 * expectations and the other goes back, so a name missing from either side, or present twice,
 * fails. The control is the one name allowed to be expected without being listed.
 */
#include "expectations.hpp"

#include <map>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vc_faults {
namespace {

struct ListedVariant {
    std::string_view name;
    VariantKind kind;
};

// Each entry of variants.def expands to one initializer with its trailing comma;
// VC_FAULT_VARIANT(x) becomes ListedVariant{"x", VariantKind::fault}, inside the vector below.
#define VC_FAULT_VARIANT(name) ListedVariant{#name, VariantKind::fault},
#define VC_BENIGN_VARIANT(name) ListedVariant{#name, VariantKind::benign},
const std::vector<ListedVariant> listed_variants{
#include "variants.def"
};
#undef VC_FAULT_VARIANT
#undef VC_BENIGN_VARIANT

// The real tool, run as a control beside the variants; it has no variant executable.
constexpr std::string_view kControl = "as_built";

std::string_view kind_name(VariantKind kind) {
    return kind == VariantKind::fault ? "fault" : "benign";
}

TEST(ExpectationsTest, EveryListedVariantHasExactlyOneExpectationOfItsKind) {
    std::map<std::string_view, std::vector<VariantKind>> expected_kinds;
    for (const Expectation& expectation : expectations()) {
        expected_kinds[expectation.variant].push_back(expectation.kind);
    }
    for (const ListedVariant& variant : listed_variants) {
        SCOPED_TRACE(variant.name);
        const auto found = expected_kinds.find(variant.name);
        ASSERT_NE(found, expected_kinds.end()) << "listed in variants.def, but no expectation";
        ASSERT_EQ(found->second.size(), 1U) << "more than one expectation";
        EXPECT_EQ(kind_name(found->second.front()), kind_name(variant.kind));
    }
}

TEST(ExpectationsTest, EveryExpectationButTheControlIsAListedVariant) {
    std::map<std::string_view, int> listed;
    for (const ListedVariant& variant : listed_variants) {
        ++listed[variant.name];
    }
    for (const Expectation& expectation : expectations()) {
        if (expectation.variant == kControl) {
            EXPECT_EQ(expectation.kind, VariantKind::benign);
            EXPECT_TRUE(expectation.failures.empty());
            continue;
        }
        // operator[] inserts a zero for an unknown name, so an unlisted variant reads as 0 and a
        // repeated one as 2 or more.
        EXPECT_EQ(listed[expectation.variant], 1)
            << expectation.variant << " is expected, but listed in variants.def "
            << listed[expectation.variant] << " times";
    }
}

}  // namespace
}  // namespace vc_faults
