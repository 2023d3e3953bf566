# The runner reports where a check failed through std::source_location; a
# compiler or standard library without it cannot build the suite.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-std=c++20")
check_cxx_source_compiles([[
#include <source_location>
int main() { return static_cast<int>(std::source_location::current().line()); }
]] VC_HAVE_SOURCE_LOCATION)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT VC_HAVE_SOURCE_LOCATION)
  message(FATAL_ERROR
    "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} with this standard library has no "
    "std::source_location, which the suite needs: use GCC 12 or later, or clang 16 or later.")
endif()
