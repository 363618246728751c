#pragma once
// Side-by-side timing of the project and its reference in one run: every
// iteration runs the reference's step and the project's step, one after the
// other, each on its own clock, so both see the same machine load. The
// benchmark's time is the project's; the counters give the reference's time
// per iteration ("reference_ms") and the distance to it ("ratio" = project
// time / reference time). Register such benchmarks with ->UseManualTime().

#include <benchmark/benchmark.h>

#include <chrono>

namespace korvanth::bench {

// `prepare` runs untimed before each iteration's project step.
template <class Prepare, class Project, class Reference>
void SideBySide(benchmark::State& state, Prepare&& prepare, Project&& project, Reference&& reference)
{
    using Clock = std::chrono::steady_clock;
    double projectSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const auto referenceStart = Clock::now();
        reference();
        const auto referenceEnd = Clock::now();
        prepare();
        const auto projectStart = Clock::now();
        project();
        const auto projectEnd = Clock::now();
        const double seconds = std::chrono::duration<double>(projectEnd - projectStart).count();
        state.SetIterationTime(seconds);
        projectSeconds += seconds;
        referenceSeconds += std::chrono::duration<double>(referenceEnd - referenceStart).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["reference_ms"] = iterations > 0 ? 1e3 * referenceSeconds / iterations : 0.0;
    state.counters["ratio"] = referenceSeconds > 0 ? projectSeconds / referenceSeconds : 0.0;
}

template <class Project, class Reference>
void SideBySide(benchmark::State& state, Project&& project, Reference&& reference)
{
    SideBySide(state, [] {}, project, reference);
}

} // namespace korvanth::bench
