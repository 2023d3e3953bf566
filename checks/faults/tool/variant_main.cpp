// Every variant of vesk in one executable. It runs the variant its own name picks: started
// as vesk-fault-<name> (a link the build makes per variant), it calls the function <name>
// of variant_table.hpp and nothing else decides at run time.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "variant_table.hpp"

namespace {

struct Variant {
    std::string_view name;
    int (*run)(int argc, char** argv);
};

constexpr Variant kVariants[] = {
#define VC_FAULT_VARIANT(name) {#name, &vc_faults::variants::name},
#define VC_BENIGN_VARIANT(name) {#name, &vc_faults::variants::name},
#include "variants.def"
#undef VC_FAULT_VARIANT
#undef VC_BENIGN_VARIANT
};

constexpr std::string_view kLinkPrefix = "vesk-fault-";
constexpr int kUsageExit = 64;
constexpr int kFailureExit = 70;

}  // namespace

int main(int argc, char** argv) {
    const std::string started_as =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string();
    const std::string_view name = std::string_view(started_as).starts_with(kLinkPrefix)
                                      ? std::string_view(started_as).substr(kLinkPrefix.size())
                                      : std::string_view();
    for (const Variant& variant : kVariants) {
        if (variant.name != name) {
            continue;
        }
        try {
            return variant.run(argc, argv);
        } catch (const std::exception& error) {
            std::cerr << "vesk variant " << name << ": " << error.what() << '\n';
        }
        return kFailureExit;
    }
    std::cerr << "vesk-faults: started as '" << started_as << "', which names no variant: start "
              << "it through a link " << kLinkPrefix << "<variant> (checks/faults/variants.def)\n";
    return kUsageExit;
}
