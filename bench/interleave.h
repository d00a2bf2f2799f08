// Two sides of a comparison timed in the same iterations, one after the
// other, so that load on the machine falls on both alike.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

namespace benchpair {

// Runs measured then bare once per iteration; counters "measured_us",
// "bare_us" (per iteration) and "ratio" (measured / bare).
template <typename Measured, typename Bare>
void run(benchmark::State& state, Measured measured, Bare bare) {
  using Clock = std::chrono::steady_clock;
  Clock::duration m{}, b{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    measured();
    const Clock::time_point t1 = Clock::now();
    bare();
    const Clock::time_point t2 = Clock::now();
    m += t1 - t0;
    b += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double mu = std::chrono::duration<double, std::micro>(m).count(),
               bu = std::chrono::duration<double, std::micro>(b).count();
  state.counters["measured_us"] = n > 0 ? mu / n : 0;
  state.counters["bare_us"] = n > 0 ? bu / n : 0;
  state.counters["ratio"] = bu > 0 ? mu / bu : 0;
}

}  // namespace benchpair
