// The time of day.

#pragma once

#include <chrono>
#include <cstdint>

namespace vorn::sys {

/// A time since 2000-01-01 00:00:00 UTC. The nanoseconds have the same sign as the seconds.
struct TimeValue {
  int64_t Seconds = 0;
  int32_t Nanoseconds = 0;

  static TimeValue now() {
    constexpr std::chrono::sys_days Epoch = std::chrono::year(2000) / 1 / 1;
    const std::chrono::nanoseconds Elapsed = std::chrono::system_clock::now() - Epoch;
    constexpr std::chrono::seconds Second(1);
    return {Elapsed / Second, static_cast<int32_t>((Elapsed % Second).count())};
  }
};

} // namespace vorn::sys
