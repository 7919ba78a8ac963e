#pragma once
// The small harness of the Windows check programs that scripts/windows-check runs under wine, where
// GoogleTest is not cross-built. A program lists its cases and hands them to runChecks():
//
//   void RoundTrips() { CHECK(Read(u"a").value == "1"); }
//   int main() { return zt::wine::runChecks({{"round trips", RoundTrips}}); }
//
// Each case prints "ok" or "FAILED" with its name (a failed CHECK prints its line first); the last line
// is "N passed, N failed", which the script adds up. The exit code is 1 when any case failed.
// Single-threaded: cases run one after another on the calling thread.

#include <cstdio>
#include <initializer_list>

namespace zt::wine {

// Failed checks so far, across all cases.
inline int failures = 0;

struct Check {
    const char* name;
    void (*run)();
};

inline int runChecks(std::initializer_list<Check> checks) {
    int passed = 0;
    int failed = 0;
    for (const Check& check : checks) {
        const int before = failures;
        check.run();
        const bool ok = failures == before;
        std::printf("%s %s\n", ok ? "ok    " : "FAILED", check.name);
        std::fflush(stdout);
        (ok ? passed : failed) += 1;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

}  // namespace zt::wine

#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            ++::zt::wine::failures;                                                 \
            std::printf("    check failed at line %d: %s\n", __LINE__, #condition); \
        }                                                                           \
    } while (0)
