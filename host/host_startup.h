#pragma once
// The first steps of every start, before any window exists: the relaunch hand-off (a copy of the
// program that asked to be replaced names itself in ZANTUX_REPLACES_PROCESS, and the new copy waits
// for it to end) and the single-instance decision. Free of Qt; each platform supplies the system
// calls through `StartupSystem`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::host {

inline constexpr char kReplacesProcessVariable[] = "ZANTUX_REPLACES_PROCESS";
// The fixed show request a second start sends to the running one (a registered window message on
// Windows, the only message the local socket accepts elsewhere).
inline constexpr char kShowRequestMessage[] = "ZantuxShowWindow";
// The show request carries the second start's arguments (a link it was started with, say), so the
// running instance can act on them: the fixed message, then each argument after a line feed, all in
// UTF-8. Both ends of every platform speak it (a local socket on Linux, WM_COPYDATA on Windows).
inline constexpr std::size_t kMaxShowRequestBytes = 8192;
// How long a new copy waits, in all, for the copy it replaces to end and give up the instance guard.
inline constexpr int kHandoffDeadlineMs = 15000;
// The variable is read into a buffer of this many UTF-16 units; a value that does not fit (32 or more)
// is not ours and stays.
inline constexpr std::size_t kHandoffBufferUnits = 32;
// How often a waiting start asks for the instance guard again.
inline constexpr int kGuardRetryMs = 100;
// How long a second start keeps trying to hand its arguments to the running instance. That instance
// holds the guard from its first steps but listens for show requests only once its window exists,
// which on a busy machine (or under wine) takes seconds; a second start in between must not lose what
// it was started with (a link).
inline constexpr int kRunningInstanceWaitMs = 15000;

// What a start makes of the hand-off variable.
struct Handoff {
    // The variable is to be deleted from this process's environment (it was ours: 1 to 31 units).
    bool removeVariable = false;
    // The process to wait for, 0 for none.
    std::uint32_t processId = 0;

    friend bool operator==(const Handoff&, const Handoff&) = default;
};

// Reads the variable's value (none when it is not set). Leading white space is skipped and the
// decimal digits up to the first other character are taken; no digits, 0, a number beyond 32 bits, or
// `ownProcessId` (waiting on ourselves would only burn the deadline) name no process.
Handoff parseHandoff(std::optional<std::u16string_view> value, std::uint32_t ownProcessId);

// The request for `arguments` (UTF-8 texts, in order). An argument that is empty, is not UTF-8 or holds
// a line feed or a NUL cannot be carried and is left out; from the first one that would make the
// request longer than kMaxShowRequestBytes on, none is carried.
std::string encodeShowRequest(const std::vector<std::string>& arguments);
// The arguments of a well-formed request (each non-empty, well-formed UTF-8), none for anything else:
// the request comes from another process and is not trusted.
std::optional<std::vector<std::string>> decodeShowRequest(std::string_view bytes);
// Whether `bytes` is well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no
// surrogate halves, nothing beyond U+10FFFF.
bool isUtf8(std::string_view bytes);

enum class GuardResult {
    Acquired,       // this start holds the instance guard now
    HeldElsewhere,  // another running copy holds it
    Unavailable,    // the guard cannot be made at all
};

// The system calls of the start's first steps.
class StartupSystem {
public:
    virtual ~StartupSystem() = default;

    // Waits at most `timeoutMs` for process `processId` to end, but only when that process runs this
    // program's own image; any other process (or one that cannot be opened) is not waited for.
    virtual void waitForReplacedProcess(std::uint32_t processId, int timeoutMs) = 0;
    virtual GuardResult tryAcquireGuard() = 0;
    // A monotonic clock in milliseconds, and a sleep, so tests can run the deadline with a fake clock.
    virtual std::int64_t nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
};

enum class StartDecision {
    RunGuarded,       // the only instance, holding the guard until it ends
    RunUnguarded,     // the guard cannot be made: run without it
    AnotherInstance,  // another copy runs: ask it to show its window and end with code 0
};

// Waits for a replaced process (see `Handoff`) and decides how this start goes on. A start that
// replaces another keeps asking for the guard until the hand-off deadline, since the old copy may
// still be tearing down when the wait ends; giving up at once would leave nothing running.
StartDecision decideStart(StartupSystem& system, const Handoff& handoff);

}  // namespace zt::host
