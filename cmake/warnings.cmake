# Our own targets link vc_warnings; third-party headers are untouched.
add_library(vc_warnings INTERFACE)
target_compile_options(vc_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  # GCC 12 reports false overlaps in inlined std::string copies at -O2 and above
  # (GCC bug 105329).
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
  $<$<BOOL:${VC_WARNINGS_AS_ERRORS}>:-Werror>)

# Source positions (std::source_location, __FILE__) read relative to the project
# root, so reports and listings name files the way a developer opens them.
add_library(vc_relative_source_paths INTERFACE)
target_compile_options(vc_relative_source_paths INTERFACE
  "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
