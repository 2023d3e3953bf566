#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "samples.hpp"

namespace vc_bench {

// Commands measured side by side: every round runs each of them once, in
// reverse order on every other round, so that drifts of the machine's load
// and cache effects of the order fall on all of them alike.
class InterleavedRuns {
  public:
    using Measurement = std::function<std::chrono::nanoseconds()>;

    // Returns the index under which the samples of `measurement` are kept.
    std::size_t add(Measurement measurement);
    // One unrecorded round to fill the page cache, then `rounds` recorded ones.
    void run(int rounds);
    const Samples& samples(std::size_t index) const { return samples_.at(index); }

  private:
    std::vector<Measurement> measurements_;
    std::vector<Samples> samples_;
};

}  // namespace vc_bench
