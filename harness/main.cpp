#include <vctest/runner.hpp>

#include "registry.hpp"

int main(int argc, char** argv) { return vctest::run_main(argc, argv, vc_suite::registry()); }
