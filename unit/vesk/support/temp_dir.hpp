#pragma once

#include <vc_testkit/temporary_directory.hpp>

namespace vesk::testing {

using TempDir = vc_testkit::TemporaryDirectory;

}  // namespace vesk::testing
