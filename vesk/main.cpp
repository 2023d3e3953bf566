/*
 * Runs the command line with the default components and returns its exit code.
 */
#include "vesk/cli.hpp"
#include "vesk/components.hpp"

int main(int argc, char** argv) {
    return vesk::run_cli(argc, argv, vesk::make_default_components());
}
