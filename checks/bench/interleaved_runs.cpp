/*
 * Calls the registered callables in alternating order and files every recorded duration in the
 * Samples object that shares the callable's index.
 */
#include "interleaved_runs.hpp"

namespace vc_bench {

std::size_t InterleavedRuns::add(Measurement measurement) {
    measurements_.push_back(std::move(measurement));
    samples_.emplace_back();
    return measurements_.size() - 1;
}

void InterleavedRuns::run(int rounds) {
    for (const Measurement& measurement : measurements_) {
        measurement();
    }
    for (int round = 0; round < rounds; ++round) {
        const bool reversed = round % 2 == 1;
        for (std::size_t step = 0; step < measurements_.size(); ++step) {
            // With three measurements, round 0 visits indexes 0, 1, 2 and round 1 visits 2, 1, 0.
            const std::size_t index = reversed ? measurements_.size() - 1 - step : step;
            samples_[index].add(measurements_[index]());
        }
    }
}

}  // namespace vc_bench
