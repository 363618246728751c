#pragma once
// Side-by-side timing of the project and its reference in one run: every
// iteration runs the reference's step and the project's step, one after the
// other, so both see the same machine. Each is timed by the CPU time of the
// running thread, which other processes on a shared machine do not add to.
// The benchmark's time is the project's; the counters give the reference's
// time per iteration ("reference_ms") and the distance to it ("ratio" =
// project time / reference time). Register such benchmarks with
// ->UseManualTime().

#include <benchmark/benchmark.h>

#include <ctime>

namespace korvanth::bench {

// `prepare` runs untimed before each iteration's project step.
inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

template <class Prepare, class Project, class Reference>
void SideBySide(benchmark::State& state, Prepare&& prepare, Project&& project, Reference&& reference)
{
    double projectSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const double referenceStart = ThreadSeconds();
        reference();
        referenceSeconds += ThreadSeconds() - referenceStart;
        prepare();
        const double projectStart = ThreadSeconds();
        project();
        const double seconds = ThreadSeconds() - projectStart;
        state.SetIterationTime(seconds);
        projectSeconds += seconds;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["reference_ms"] = iterations > 0 ? 1e3 * referenceSeconds / iterations : 0.0;
    state.counters["ratio"] = referenceSeconds > 0 ? projectSeconds / referenceSeconds : 0.0;
}

template <class Project, class Reference>
void SideBySide(benchmark::State& state, Project&& project, Reference&& reference)
{
    SideBySide(
        state, [] {}, project, reference);
}

} // namespace korvanth::bench
