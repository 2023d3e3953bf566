#pragma once

// The variants of vesk, one function each, compiled in variant_table.cpp. The executable
// vesk-faults (variant_main.cpp) calls the one its name picks when started through the link
// vesk-fault-<name>. Fault variants carry one fault each; benign variants differ from the
// real tool only where its contract leaves a choice. The names are those of
// checks/faults/variants.def.

namespace vc_faults::variants {

#define VC_FAULT_VARIANT(name) int name(int argc, char** argv);
#define VC_BENIGN_VARIANT(name) int name(int argc, char** argv);
#include "variants.def"
#undef VC_FAULT_VARIANT
#undef VC_BENIGN_VARIANT

}  // namespace vc_faults::variants
