#pragma once

namespace vc_testkit {

// How many cores this process may run on (its affinity mask), at least 1.
[[nodiscard]] unsigned usable_cores();

}  // namespace vc_testkit
