#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace zt::bench {

namespace {

// The console report as usual, keeping each case's mean time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: colour codes would stick to the ratio line that scripts read.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            auto& [total, count] = times_[run.run_name.function_name];
            total += run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(run.time_unit);
            ++count;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool meanSeconds(const std::string& name, double* seconds) const {
        auto it = times_.find(name);
        if (it == times_.end() || it->second.second == 0) {
            return false;
        }
        *seconds = it->second.first / it->second.second;
        return true;
    }

private:
    std::map<std::string, std::pair<double, int>> times_;
};

}  // namespace

int runWithRatio(int argc, char** argv, const std::string& measured, const std::string& baseline) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double measuredSeconds = 0;
    double baselineSeconds = 0;
    if (!reporter.meanSeconds(measured, &measuredSeconds) ||
        !reporter.meanSeconds(baseline, &baselineSeconds) || baselineSeconds <= 0) {
        std::fprintf(stderr, "%s or %s did not run\n", measured.c_str(), baseline.c_str());
        return 1;
    }
    std::fflush(stdout);
    std::printf("ratio=%.3f\n", measuredSeconds / baselineSeconds);
    return 0;
}

int runWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    double last = 0;
    for (const auto& [measured, baseline] : pairs) {
        double measuredSeconds = 0;
        double baselineSeconds = 0;
        if (!reporter.meanSeconds(measured, &measuredSeconds) ||
            !reporter.meanSeconds(baseline, &baselineSeconds) || baselineSeconds <= 0) {
            std::fprintf(stderr, "%s or %s did not run\n", measured.c_str(), baseline.c_str());
            return 1;
        }
        last = measuredSeconds / baselineSeconds;
        std::printf("%s/%s ratio=%.3f\n", measured.c_str(), baseline.c_str(), last);
    }
    if (pairs.empty()) {
        return 1;
    }
    std::printf("ratio=%.3f\n", last);
    return 0;
}

int runWithRatiosSlowestLast(int argc, char** argv,
                             const std::vector<std::pair<std::string, std::string>>& pairs) {
    return runWithRatiosRankedLast(argc, argv, {}, pairs);
}

int runWithRatiosRankedLast(int argc, char** argv,
                            const std::vector<std::pair<std::string, std::string>>& leading,
                            const std::vector<std::pair<std::string, std::string>>& ranked) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    auto ratiosOf = [&reporter](const std::vector<std::pair<std::string, std::string>>& pairs,
                                std::vector<std::pair<double, std::string>>* out) {
        for (const auto& [measured, baseline] : pairs) {
            double measuredSeconds = 0;
            double baselineSeconds = 0;
            if (!reporter.meanSeconds(measured, &measuredSeconds) ||
                !reporter.meanSeconds(baseline, &baselineSeconds) || baselineSeconds <= 0) {
                std::fprintf(stderr, "%s or %s did not run\n", measured.c_str(), baseline.c_str());
                return false;
            }
            out->emplace_back(measuredSeconds / baselineSeconds, measured + "/" + baseline);
        }
        return true;
    };
    std::vector<std::pair<double, std::string>> first;
    std::vector<std::pair<double, std::string>> ratios;
    if (!ratiosOf(leading, &first) || !ratiosOf(ranked, &ratios)) {
        return 1;
    }
    if (ratios.empty()) {
        std::fprintf(stderr, "nothing measured\n");
        return 1;
    }
    std::stable_sort(ratios.begin(), ratios.end());
    for (const auto& [ratio, name] : first) {
        std::printf("%s ratio=%.3f\n", name.c_str(), ratio);
    }
    for (const auto& [ratio, name] : ratios) {
        std::printf("%s ratio=%.3f\n", name.c_str(), ratio);
    }
    std::printf("ratio=%.3f\n", ratios.back().first);
    return 0;
}

}  // namespace zt::bench
