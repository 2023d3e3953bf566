// One variant of vesk: the function of variant_table.hpp that VESK_VARIANT names.

#include <exception>
#include <iostream>

#include "variant_table.hpp"

#ifndef VESK_VARIANT
#error "a variant executable needs VESK_VARIANT, the name of its variant"
#endif

int main(int argc, char** argv) {
    try {
        return vc_faults::variants::VESK_VARIANT(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "vesk variant: " << error.what() << '\n';
    }
    return 70;
}
