#pragma once
// A console reporter that also keeps each benchmark's real time per iteration, by its full
// name, so a program can print the ratios its goals are stated in. With repetitions it keeps
// the fastest run: the one least disturbed by other work on the machine.

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace polyforge::bench {

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit TRatioReporter(OutputOptions Options = OO_Defaults) : ConsoleReporter(Options) {}
    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const auto& r : Runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                const double time = r.GetAdjustedRealTime();
                auto [at, added] = Times.emplace(r.benchmark_name(), time);
                if (!added && time < at->second)
                    at->second = time;
            }
        ConsoleReporter::ReportRuns(Runs);
    }
    std::map<std::string, double> Times;
};

} // namespace polyforge::bench
