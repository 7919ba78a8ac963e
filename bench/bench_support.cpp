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
            // The adjusted time is in the run's unit; the multiplier is that unit per second.
            total += run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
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

struct Measured {
    double ratio;
    std::string name;
    double seconds;
};

}  // namespace

void printRatio(const std::string& name, double ratio, double seconds) {
    if (!name.empty()) {
        std::printf("%s ", name.c_str());
    }
    std::printf("ratio=%.3f time=%.4gms\n", ratio, seconds * 1e3);
}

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
    printRatio("", measuredSeconds / baselineSeconds, measuredSeconds);
    return 0;
}

int runWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    double last = 0;
    double lastSeconds = 0;
    for (const auto& [measured, baseline] : pairs) {
        double measuredSeconds = 0;
        double baselineSeconds = 0;
        if (!reporter.meanSeconds(measured, &measuredSeconds) ||
            !reporter.meanSeconds(baseline, &baselineSeconds) || baselineSeconds <= 0) {
            std::fprintf(stderr, "%s or %s did not run\n", measured.c_str(), baseline.c_str());
            return 1;
        }
        last = measuredSeconds / baselineSeconds;
        lastSeconds = measuredSeconds;
        printRatio(measured + "/" + baseline, last, measuredSeconds);
    }
    if (pairs.empty()) {
        return 1;
    }
    printRatio("", last, lastSeconds);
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
                                std::vector<Measured>* out) {
        for (const auto& [measured, baseline] : pairs) {
            double measuredSeconds = 0;
            double baselineSeconds = 0;
            if (!reporter.meanSeconds(measured, &measuredSeconds) ||
                !reporter.meanSeconds(baseline, &baselineSeconds) || baselineSeconds <= 0) {
                std::fprintf(stderr, "%s or %s did not run\n", measured.c_str(), baseline.c_str());
                return false;
            }
            out->push_back({measuredSeconds / baselineSeconds, measured + "/" + baseline, measuredSeconds});
        }
        return true;
    };
    std::vector<Measured> first;
    std::vector<Measured> ratios;
    if (!ratiosOf(leading, &first) || !ratiosOf(ranked, &ratios)) {
        return 1;
    }
    if (ratios.empty()) {
        std::fprintf(stderr, "nothing measured\n");
        return 1;
    }
    std::stable_sort(ratios.begin(), ratios.end(),
                     [](const Measured& a, const Measured& b) { return a.ratio < b.ratio; });
    for (const Measured& m : first) {
        printRatio(m.name, m.ratio, m.seconds);
    }
    for (const Measured& m : ratios) {
        printRatio(m.name, m.ratio, m.seconds);
    }
    printRatio("", ratios.back().ratio, ratios.back().seconds);
    return 0;
}

}  // namespace zt::bench
