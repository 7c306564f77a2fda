#pragma once
// Helpers of the benchmarks that count frames per second: every run of
// every contender is kept by name, and the medians make the summary. By
// default each contender runs several times in random order, since the
// contenders share the machine with whatever else runs on it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace enginebench {

// Frames per second of each run of each contender.
inline std::map<std::string, std::vector<double>>& frameResults()
{
    static std::map<std::string, std::vector<double>> figures;
    return figures;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Records a run of state's iterations (one frame each) that took seconds.
inline void reportFrames(benchmark::State& state, const char* name, double seconds, const char* label)
{
    const double fps = seconds > 0.0 ? double(state.iterations()) / seconds : 0.0;
    state.counters["fps"] = fps;
    state.SetLabel(label ? label : "");
    frameResults()[name].push_back(fps);
}

// Runs the registered benchmarks, five times each in random order unless
// the command line says otherwise; false for arguments it does not know.
inline bool runBenchmarks(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (argc == 1) {
        args.push_back(repetitions);
        args.push_back(interleaving);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

} // namespace enginebench
