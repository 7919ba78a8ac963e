#pragma once
// Runs a program's Google Benchmark cases and prints, as its last line, "ratio=" followed by the
// time of one case divided by the time of its baseline, both measured in the same run, and the
// measured case's own time per iteration ("ratio=0.812 time=3.25ms"): ratios hold across machines,
// the times are what a frame budget is written in.

#include <string>
#include <utility>
#include <vector>

namespace zt::bench {

// Prints "<name> ratio=<ratio> time=<seconds in ms>ms" (without a name: "ratio=…", the last line).
void printRatio(const std::string& name, double ratio, double seconds);

// Runs every registered benchmark (command-line filters apply), then prints the ratio of the mean
// real time per iteration of `measured` to that of `baseline`. Returns the exit code (1 when either
// case did not run).
int runWithRatio(int argc, char** argv, const std::string& measured, const std::string& baseline);

// The same for several (measured, baseline) pairs: prints "<measured>/<baseline> ratio=<x>" for each
// pair in order, then "ratio=" of the last pair as the last line.
int runWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs);

// The same, with the pairs printed from the smallest ratio to the largest, so the last line is the
// slowest case's "ratio=".
int runWithRatiosSlowestLast(int argc, char** argv,
                             const std::vector<std::pair<std::string, std::string>>& pairs);

// The same in two groups: `leading` printed in order, then `ranked` from the smallest ratio to the
// largest, so the last line is the slowest ranked case's "ratio=".
int runWithRatiosRankedLast(int argc, char** argv,
                            const std::vector<std::pair<std::string, std::string>>& leading,
                            const std::vector<std::pair<std::string, std::string>>& ranked);

}  // namespace zt::bench
