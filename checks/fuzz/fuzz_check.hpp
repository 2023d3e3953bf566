#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vc_fuzz {

// A property the code under test broke: report it and abort, which libFuzzer records
// as a crash with the input that caused it.
inline void require(bool holds, std::string_view property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(property.size()),
                     property.data());
        std::abort();
    }
}

}  // namespace vc_fuzz
