#pragma once
// The single instance and the relaunch hand-off on Windows: the named mutex, the show request a second
// start gives the running window (a registered message, or its arguments as WM_COPYDATA), the wait for
// a replaced copy, and Relaunch.

#include <optional>
#include <string>
#include <vector>

#include "host/host_startup.h"
#include "host/win32/win32_api.h"

namespace zt::host::win32 {

inline constexpr wchar_t kMutexName[] = L"Local\\ZantuxSingleInstance";
// The main window's class and title, which a second start looks the running window up by.
inline constexpr wchar_t kWindowClassName[] = L"ZANTUX_HOST_WINDOW";
inline constexpr wchar_t kWindowTitle[] = L"Zantux";

// "ZantuxShowWindow", registered on first use; the same id afterwards, from any thread.
UINT ShowRequestMessage();

// Reads ZANTUX_REPLACES_PROCESS into a 32-unit buffer and deletes it when it held 1 to 31 units.
Handoff TakeHandoff();

class Win32StartupSystem : public StartupSystem {
public:
    explicit Win32StartupSystem(const wchar_t* mutexName = kMutexName) : mutexName_(mutexName) {}
    // Releases and closes the mutex when this start holds it.
    ~Win32StartupSystem() override;
    Win32StartupSystem(const Win32StartupSystem&) = delete;
    Win32StartupSystem& operator=(const Win32StartupSystem&) = delete;

    // Opens the process for waiting and for its image name only, and waits only when it runs the
    // same program file as this process.
    void waitForReplacedProcess(std::uint32_t processId, int timeoutMs) override;
    // Creates the mutex with initial ownership; an existing one means another copy holds it.
    GuardResult tryAcquireGuard() override;
    std::int64_t nowMs() override;
    void sleepMs(int ms) override;

private:
    const wchar_t* mutexName_;
    HANDLE mutex_ = nullptr;
};

// Whether the process behind `process` (opened with PROCESS_QUERY_LIMITED_INFORMATION) runs the same
// program file as this one.
bool RunsOwnImage(HANDLE process);

// What a show request with arguments carries in COPYDATASTRUCT::dwData ("ZTSR"): WM_COPYDATA that
// names anything else is not ours.
inline constexpr ULONG_PTR kShowRequestCopyId = 0x5A545352;
// How long one offer of a second start's arguments waits for the running window to take them; a
// window that does not answer in time (or is hung) is offered them again until the start's wait
// (kRunningInstanceWaitMs) runs out, and gets the bare show request then.
inline constexpr UINT kShowRequestCopyTimeoutMs = 5000;

// Finds the running instance's window (hidden ones too) and lets it take the foreground. With
// `arguments` (UTF-8, those of this start), it sends them with the show request as WM_COPYDATA
// (encodeShowRequest); without, or when the window does not take them, it posts the bare registered
// show request. While there is no window yet but the mutex `mutexName` is held, it looks again every
// kGuardRetryMs, and a window that is hung or does not answer is offered the arguments again as
// often, all for at most `waitMs`. False when no window was found: the mutex is gone (the copy that
// held it ended) or the wait ran out.
bool SignalRunningInstance(const std::vector<std::string>& arguments = {},
                           const wchar_t* mutexName = kMutexName, DWORD waitMs = kRunningInstanceWaitMs);

// The arguments of a show request that came as WM_COPYDATA (its lParam), none when the data is not a
// well-formed one of ours: another id, no data or more than kMaxShowRequestBytes of it, or bytes
// decodeShowRequest refuses. The data is copied before it is read.
std::optional<std::vector<std::string>> ShowRequestArguments(const COPYDATASTRUCT* data);

// Starts a new copy of the program, with only its path on the command line and the hand-off variable
// in the child's environment (never in ours). True when the process was created.
bool Relaunch();

}  // namespace zt::host::win32
