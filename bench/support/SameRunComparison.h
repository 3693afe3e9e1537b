#pragma once
// Benchmarks that compare our code with a reference measured in the same run: five repetitions
// (unless told otherwise), interleaved at random so both sides share the machine's ups and downs,
// and a reporter that keeps the shortest time per iteration of each benchmark for the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zt::bench {

class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto [it, added] = seconds_.emplace(run.run_name.function_name, seconds);
            if (!added) it->second = std::min(it->second, seconds);
            const double cpu = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            auto [kept, fresh] = cpuSeconds_.emplace(run.run_name.function_name, cpu);
            if (!fresh) kept->second = std::min(kept->second, cpu);
        }
    }

    // The shortest seconds per iteration of the benchmark named `name`, if it ran.
    std::optional<double> best(const std::string& name) const {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? std::nullopt : std::optional<double>(it->second);
    }

    // The same in the benchmark thread's processor time: what the code itself costs, whatever
    // else the machine runs (for goals in absolute time).
    std::optional<double> bestCpu(const std::string& name) const {
        auto it = cpuSeconds_.find(name);
        return it == cpuSeconds_.end() ? std::nullopt : std::optional<double>(it->second);
    }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, double> cpuSeconds_;
};

// Runs the registered benchmarks with the same-run defaults, reporting through `reporter`; a
// comparison of short, varied frames takes more repetitions for a steady best time.
inline void runSameRunComparison(int argc, char** argv, BestTimeReporter& reporter, int defaultRepetitions = 5) {
    std::vector<char*> args(argv, argv + argc);
    static std::string repetitions;
    repetitions = "--benchmark_repetitions=" + std::to_string(defaultRepetitions);
    static std::string interleaving = "--benchmark_enable_random_interleaving=true";
    auto told = [&](const std::string& flag) {
        return std::any_of(args.begin(), args.end(), [&](char* arg) { return std::string(arg).rfind(flag, 0) == 0; });
    };
    if (!told("--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!told("--benchmark_enable_random_interleaving")) args.push_back(interleaving.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

}  // namespace zt::bench
