/*
 * Computes the median on a sorted copy, so the samples keep the order in which they were added.
 */
#include "samples.hpp"

#include <algorithm>
#include <stdexcept>

namespace vc_bench {

double Samples::median_ms() const {
    if (times_.empty()) {
        throw std::logic_error("median of no samples");
    }
    std::vector<std::chrono::nanoseconds> sorted = times_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    // Four samples average the sorted items 1 and 2, in whole nanoseconds.
    const std::chrono::nanoseconds median =
        sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    return std::chrono::duration<double, std::milli>(median).count();
}

}  // namespace vc_bench
