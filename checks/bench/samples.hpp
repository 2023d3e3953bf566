#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace vc_bench {

// Wall times of repeated runs of one command.
class Samples {
  public:
    void add(std::chrono::nanoseconds wall_time) { times_.push_back(wall_time); }
    std::size_t size() const noexcept { return times_.size(); }
    // The median in milliseconds; throws std::logic_error when there are no samples.
    double median_ms() const;

  private:
    std::vector<std::chrono::nanoseconds> times_;
};

}  // namespace vc_bench
