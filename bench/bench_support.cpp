/*
 * Runs the registered benchmarks once through a console reporter that also collects each
 * repetition's time, then reduces the times to medians and prints their ratios. The runWith...
 * functions share runRepeated() and ratioOf() and differ in which pairs they print and in what
 * order. The switches for CPU time and interleaving are file-level flags read during the run, so
 * they have to be set before it. The core pinning is separate: it keeps the previous affinity mask
 * in file-level state, and OnOneCore ties that to a scope and to the life of pool threads.
 */
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace zt::bench {

namespace {

// Read by the reporter for each run it is handed; `interleaved` is read when the command line is
// put together.
bool byCpu = false;
bool interleaved = false;
// The cores this process had before countOnOneCore().
cpu_set_t everyCore;
// True while everyCore holds a mask to give back. There is room for one mask, so a narrowing is
// undone before the next begins.
bool narrowed = false;

// The console report as usual, keeping each repetition's time per iteration of every case.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: colour codes would stick to the ratio line that scripts read.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // With repetitions the library also reports aggregate rows (mean, median, deviation);
            // counted as repetitions they would distort the median taken here. A failed run has no
            // time to keep.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            // The adjusted time is in the run's unit; the multiplier is that unit per second. A case
            // registered with UseRealTime() or manual time says so in its name's time type and keeps
            // the wall clock; the CPU time is the process's for a case registered with
            // MeasureProcessCPUTime().
            const std::string& type = run.run_name.time_type;
            // Searched for, not compared, because the type can be composite:
            // "process_time/real_time" still means the wall clock.
            const bool wall =
                type.find("real_time") != std::string::npos || type.find("manual_time") != std::string::npos;
            const bool cpu = byCpu && !wall;
            const double time = cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            // Brings every case to seconds, so that pairs registered in different units divide
            // correctly: 3.25 ms / 1000 is 0.00325. The key is the function's name without its
            // arguments, so argument variants of one function share a list.
            times_[run.run_name.function_name].push_back(time /
                                                         benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median seconds per iteration of a case over its repetitions.
    bool seconds(const std::string& name, Repeated* out) const {
        // On false `out` is left untouched.
        auto it = times_.find(name);
        if (it == times_.end() || it->second.empty()) {
            return false;
        }
        *out = repeated(it->second);
        return true;
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

// One finished pair. `seconds` and `spread` belong to the measured case; the baseline survives
// only in the ratio.
struct Measured {
    double ratio;
    std::string name;
    double seconds;
    Repeated spread;
};

// The command line with the default count of repetitions added when it names none.
struct RepeatedArguments {
    // The added pointers aim into this object's own strings, which are initialised before this
    // body runs, so the object must stay in place while the arguments are in use.
    RepeatedArguments(int argc, char** argv) {
        bool named = false;
        for (int i = 0; i < argc; ++i) {
            named |= std::string(argv[i]).starts_with("--benchmark_repetitions");
            pointers.push_back(argv[i]);
        }
        if (!named) {
            pointers.push_back(flag.data());
        }
        if (interleaved) {
            pointers.push_back(interleave.data());
        }
        // Counted before the closing null, as argc is: a bare program name gives count 2 (name and
        // repetitions) and three pointers.
        count = int(pointers.size());
        pointers.push_back(nullptr);
    }
    std::string flag = "--benchmark_repetitions=" + std::to_string(kRepetitions);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> pointers;
    int count = 0;
};

// Runs every registered case, repeated, and keeps their times in `reporter`.
void runRepeated(int argc, char** argv, RatioReporter& reporter) {
    RepeatedArguments arguments(argc, argv);
    // Initialize() takes out the flags it knows and lowers the count, which is why it gets a copy
    // of the pointers and not the caller's argv.
    benchmark::Initialize(&arguments.count, arguments.pointers.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Puts the table out before ratioOf() can write its message to stderr.
    std::fflush(stdout);
}

// The ratio of the medians of `measured` and `baseline`; false (with a message) when one did not run.
bool ratioOf(const RatioReporter& reporter, const std::string& measured, const std::string& baseline,
             Measured* out) {
    Repeated ours;
    Repeated floor;
    // A filter that drops either case ends here, and so does a baseline of zero, which could not
    // be divided by.
    if (!reporter.seconds(measured, &ours) || !reporter.seconds(baseline, &floor) || floor.median <= 0) {
        std::fprintf(stderr, "%s or %s did not run\n", measured.c_str(), baseline.c_str());
        return false;
    }
    *out = Measured{ours.median / floor.median, measured + "/" + baseline, ours.median, ours};
    return true;
}

}  // namespace

void timeByCpu() {
    byCpu = true;
    interleaved = true;
}

void interleaveRepetitions() {
    interleaved = true;
}

void countOnOneCore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Starts from the cores this thread is allowed, which may be fewer than the machine has.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return;
    }
    int core = sched_getcpu();
    // Keeps the current core if it is known and allowed, otherwise takes the lowest allowed one:
    // with core -1 and cores 2 and 3 allowed, the loop stops at 2. The test for a negative core
    // comes first so that CPU_ISSET never sees one.
    for (int i = 0; (core < 0 || !CPU_ISSET(core, &allowed)) && i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &allowed)) {
            core = i;
        }
    }
    if (core < 0) {
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        std::perror("sched_setaffinity");
        return;
    }
    // Saved only once the narrowing has worked; after a failure countOnEveryCore() has nothing to
    // restore.
    everyCore = allowed;
    narrowed = true;
}

void countOnEveryCore() {
    if (narrowed && sched_setaffinity(0, sizeof everyCore, &everyCore) != 0) {
        std::perror("sched_setaffinity");
    }
    narrowed = false;
}

bool runAheadOfNeighbours() {
    // Soft: SIGXCPU, which ends the process; hard: SIGKILL, should it be caught.
    const rlimit budget{1'000'000, 2'000'000};
    // The limits are in microseconds. They are set before the priority is raised, so the thread
    // never runs at real-time priority without them, and if they are refused the priority stays as
    // it was.
    if (setrlimit(RLIMIT_RTTIME, &budget) != 0) {
        return false;
    }
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
    // Usually refused without the privilege for real-time scheduling; the caller then gets false
    // and runs on at normal priority.
    return sched_setscheduler(0, SCHED_FIFO, &priority) == 0;
}

OnOneCore::OnOneCore(std::vector<QThreadPool*> pools) : pools_(std::move(pools)) {
    // Qt's pool is made here, if it is not yet, so that its size is that of every core.
    pools_.push_back(QThreadPool::globalInstance());
    // Ended before the narrowing: a thread inherits the affinity of the one that starts it, so
    // surviving pool threads would keep all their cores. The pools are borrowed and must outlive
    // this object, whose destructor waits on them again.
    endThreads();
    countOnOneCore();
}

OnOneCore::~OnOneCore() {
    endThreads();
    countOnEveryCore();
}

void OnOneCore::endThreads() {
    for (QThreadPool* pool : pools_) {
        // Without a timeout this waits for queued work as well, then removes the pool's threads;
        // the next task starts new ones.
        pool->waitForDone();
    }
}

// Takes a copy because it sorts. For 3, 1, 2, 10 the median is (2 + 3) / 2 = 2.5 and the spread
// (10 - 1) / 2.5 = 3.6. An empty list gives zeros, and a median of zero gives a spread of 0
// instead of a division by it.
Repeated repeated(std::vector<double> values) {
    Repeated out;
    out.runs = int(values.size());
    if (values.empty()) {
        return out;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    out.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    out.spread = out.median > 0 ? (values.back() - values.front()) / out.median : 0;
    return out;
}

void printRatio(const std::string& name, double ratio, double seconds) {
    if (!name.empty()) {
        std::printf("%s ", name.c_str());
    }
    std::printf("ratio=%.3f time=%.4gms\n", ratio, seconds * 1e3);
}

void printRatio(const std::string& name, double ratio, double seconds, const Repeated& spreadOf) {
    if (!name.empty()) {
        std::printf("%s ", name.c_str());
    }
    std::printf("ratio=%.3f time=%.4gms spread=%.1f%% runs=%d\n", ratio, seconds * 1e3, spreadOf.spread * 100,
                spreadOf.runs);
}

void printMeasured(const std::string& name, const std::vector<double>& measuredMs,
                   const std::vector<double>& baselineMs) {
    const Repeated ours = repeated(measuredMs);
    const Repeated floor = repeated(baselineMs);
    // Back to seconds, since printRatio() multiplies by 1000. A baseline without a positive median
    // prints ratio 0 and reports no failure.
    printRatio(name, floor.median > 0 ? ours.median / floor.median : 0, ours.median / 1e3, ours);
}

void printInfo(const std::string& name, double value, const std::string& unit) {
    std::printf("%s info=%.4g%s\n", name.c_str(), value, unit.c_str());
}

int runWithRatio(int argc, char** argv, const std::string& measured, const std::string& baseline) {
    RatioReporter reporter;
    runRepeated(argc, argv, reporter);
    Measured m;
    if (!ratioOf(reporter, measured, baseline, &m)) {
        return 1;
    }
    printRatio("", m.ratio, m.seconds, m.spread);
    return 0;
}

int runWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs) {
    RatioReporter reporter;
    runRepeated(argc, argv, reporter);
    if (pairs.empty()) {
        return 1;
    }
    // Declared outside the loop so that the last pair is still at hand for the closing unnamed
    // line.
    Measured m;
    for (const auto& [measured, baseline] : pairs) {
        // Pairs are printed as they are worked out, so those before a missing one have already
        // been printed when this returns 1.
        if (!ratioOf(reporter, measured, baseline, &m)) {
            return 1;
        }
        printRatio(m.name, m.ratio, m.seconds, m.spread);
    }
    printRatio("", m.ratio, m.seconds, m.spread);
    return 0;
}

int runWithRatiosSlowestLast(int argc, char** argv,
                             const std::vector<std::pair<std::string, std::string>>& pairs) {
    return runWithRatiosRankedLast(argc, argv, {}, pairs);
}

int runWithRatiosRankedLast(int argc, char** argv,
                            const std::vector<std::pair<std::string, std::string>>& leading,
                            const std::vector<std::pair<std::string, std::string>>& ranked) {
    RatioReporter reporter;
    runRepeated(argc, argv, reporter);
    // Appends one result per pair and stops at the first that cannot be formed.
    auto ratiosOf = [&reporter](const std::vector<std::pair<std::string, std::string>>& pairs,
                                std::vector<Measured>* out) {
        for (const auto& [measured, baseline] : pairs) {
            Measured m;
            if (!ratioOf(reporter, measured, baseline, &m)) {
                return false;
            }
            out->push_back(m);
        }
        return true;
    };
    std::vector<Measured> first;
    std::vector<Measured> ratios;
    // Both groups are complete before anything is printed, so a missing case leaves no ratio lines
    // at all.
    if (!ratiosOf(leading, &first) || !ratiosOf(ranked, &ratios)) {
        return 1;
    }
    // Leading pairs alone are not enough, as the last line needs a ranked one.
    if (ratios.empty()) {
        std::fprintf(stderr, "nothing measured\n");
        return 1;
    }
    // Ratios 1.8, 0.9 and 1.2 come out as 0.9, 1.2, 1.8, and back() is then the 1.8 repeated at
    // the end. Equal ratios keep the caller's order.
    std::stable_sort(ratios.begin(), ratios.end(),
                     [](const Measured& a, const Measured& b) { return a.ratio < b.ratio; });
    for (const Measured& m : first) {
        printRatio(m.name, m.ratio, m.seconds, m.spread);
    }
    for (const Measured& m : ratios) {
        printRatio(m.name, m.ratio, m.seconds, m.spread);
    }
    printRatio("", ratios.back().ratio, ratios.back().seconds, ratios.back().spread);
    return 0;
}

}  // namespace zt::bench
