#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vc_testkit {

// A name for a row of a parameterized test table, for the 4th argument of
// INSTANTIATE_TEST_SUITE_P: the row's index, then the description with every
// run of characters other than ASCII letters and digits as one underscore,
// cut at 48 characters. The index keeps names unique within a table and the
// same from build to build; the description makes them readable.
[[nodiscard]] std::string case_name(std::size_t index, std::string_view description);

}  // namespace vc_testkit
