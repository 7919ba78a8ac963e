#pragma once
// Runs a program's Google Benchmark cases and prints, as its last line, "ratio=" followed by the
// time of one case divided by the time of its baseline, both measured in the same run, and the
// measured case's own time per iteration ("ratio=0.812 time=3.25ms"): ratios hold across machines,
// the times are what a frame budget is written in.
//
// Every case is repeated (kRepetitions times unless the command line names another count with
// --benchmark_repetitions): a figure is the median of the repetitions, and the line carries the
// spread of the measured case's repetitions, (slowest - fastest) / median, and their count
// ("ratio=0.812 time=3.25ms spread=4.1% runs=5"). Programs that time their own loops print the same
// form through printMeasured().

#include <string>
#include <utility>
#include <vector>

class QThreadPool;

namespace zt::bench {

inline constexpr int kRepetitions = 5;

// For a machine shared with other work, from this call on (call it before running):
// - timeByCpu(): a case not registered with UseRealTime() is read by its CPU time, not by the wall
//   clock, which on a loaded machine also counts the time its threads waited for a core. That is the
//   CPU time of the thread that ran it, or of the whole process for a case registered with
//   MeasureProcessCPUTime(): QPainter lays large fills and scaled images on Qt's pool threads, so a
//   case that paints through it is registered so. It interleaves the repetitions too.
// - interleaveRepetitions(): the repetitions of all cases run in a shuffled order instead of one case
//   after another, so a case and its floor are measured across the same minutes of the neighbours'
//   load.
void timeByCpu();
void interleaveRepetitions();

// Keeps this process, and every thread it starts from here on, on the one core it runs on (call it
// first in main(), before any thread is started). For a case whose CPU time is summed over all its
// threads while QPainter hands large blends to Qt's pool: spread over free cores, each blend wakes
// pool threads on other cores and waits for them, and that wake-up cost depends on how many cores
// are idle at the instant (the same frame read 1.4 ms at a load of 25 and 2.9 ms at a load of 9). On
// one core the same work is done by the same threads and all of it is counted, but a hand-off costs
// a switch on that core, the same at every load. Not for a case that measures the cosmetics' drawing
// ahead: it draws ahead only where there is more than one core.
void countOnOneCore();
// Gives the calling thread back the cores it had before countOnOneCore(), for threads started from
// here on (those started on the one core stay there: end a pool's threads before).
void countOnEveryCore();

// countOnOneCore() for one case of a program whose other cases have every core, for as long as it
// lives: it ends the threads of Qt's pool and of `pools` (waiting for the work left on them by the
// case before, which would be counted in this one) and keeps the thread that makes it, and the
// threads those pools start again, on one core; at its end it ends them again and gives the cores
// back, so the pools' next threads have every core.
class OnOneCore {
public:
    explicit OnOneCore(std::vector<QThreadPool*> pools = {});
    ~OnOneCore();
    OnOneCore(const OnOneCore&) = delete;
    OnOneCore& operator=(const OnOneCore&) = delete;

private:
    void endThreads();
    std::vector<QThreadPool*> pools_;
};

// Runs the calling thread, and every thread it starts from here on, ahead of the machine's other
// work (the lowest real-time priority, first in, first out), where the system allows it; returns
// whether it does (call it first in main(), before any thread is started). For a program whose
// figure is a wait by the wall clock across threads that hand work to each other (the UI thread, a
// bake queue, Qt's pool): on a machine shared with other work every hand-off also waits for a core,
// which made the profile card's first paint read 140 to 250 ms at a load of 37, and 70 to 87 ms
// (four processes of five) run ahead of that load. A thread that runs a second without blocking is
// stopped (SIGXCPU, then SIGKILL at two), so that a fault cannot hold a core from the machine's
// other work. Not for a program that runs longer than a few seconds.
bool runAheadOfNeighbours();

// The median and the spread of repeated measurements (the spread as a fraction of the median).
struct Repeated {
    double median = 0;
    double spread = 0;
    int runs = 0;
};
Repeated repeated(std::vector<double> values);

// Prints "<name> ratio=<ratio> time=<seconds in ms>ms" (without a name: "ratio=…", the last line).
void printRatio(const std::string& name, double ratio, double seconds);
// The same with the spread and count of the repetitions behind it.
void printRatio(const std::string& name, double ratio, double seconds, const Repeated& spreadOf);
// For programs that repeat their own measurement: the ratio of the medians of `measured` to
// `baseline` (any one unit), with `measured`'s median in milliseconds and its spread.
void printMeasured(const std::string& name, const std::vector<double>& measuredMs,
                   const std::vector<double>& baselineMs);
// An informational figure: printed for the reader, held by no line ("<name> info=<value><unit>").
void printInfo(const std::string& name, double value, const std::string& unit);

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
