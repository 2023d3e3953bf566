#pragma once

// The variants of vesk, one function each. A variant executable is variant_main.cpp built
// with VESK_VARIANT naming one of them, so it runs exactly that variant and nothing
// decides at run time. The bodies are compiled once, in variant_table.cpp. Fault variants carry one
// fault each; benign variants differ from the real tool only where its contract leaves a choice.
// The names are those of faults/variants.def.

namespace vc_faults::variants {

#define VC_FAULT_VARIANT(name) int name(int argc, char** argv);
#define VC_BENIGN_VARIANT(name) int name(int argc, char** argv);
#include "variants.def"
#undef VC_FAULT_VARIANT
#undef VC_BENIGN_VARIANT

}  // namespace vc_faults::variants
