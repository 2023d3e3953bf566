#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report.hpp"

namespace vc_bench {

// What the tool costs after months of use, against the same turn on a fresh home and
// against the durable floor: perches, spool rows and changelog releases accumulated.
struct AccumulationSettings {
    std::filesystem::path vesk;
    std::filesystem::path durable_floor;
    std::vector<std::string> hook_environment;
    int rounds = 0;      // side-by-side runs of the no-change turn; a tenth of it for mismatches
    bool small = false;  // smoke run: the smaller homes only
};

// Adds the figures of the perch, spool and changelog benchmarks to the report.
void accumulation_benchmarks(const AccumulationSettings& settings, Report& report);

}  // namespace vc_bench
