#pragma once

#include <vc_common/temporary_directory.hpp>

namespace vesk::testing {

using TempDir = vc_common::TemporaryDirectory;

}  // namespace vesk::testing
