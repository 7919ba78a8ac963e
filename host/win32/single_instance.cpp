#include "host/win32/single_instance.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace zt::host::win32 {

namespace {

constexpr wchar_t kHandoffVariable[] = L"ZANTUX_REPLACES_PROCESS";

std::wstring ModulePath() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) {
        return {};
    }
    path.resize(length);
    return path;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

std::wstring NameOf(const std::wstring& entry) {
    // Entries such as "=C:=C:\\" keep their leading '=' as part of the name.
    const std::size_t equals = entry.find(L'=', 1);
    return entry.substr(0, equals);
}

// This process's environment with the hand-off variable set to `value`, as a block for
// CreateProcessW: sorted by name without regard to case, each entry ended by a zero, one more zero
// at the end.
std::vector<wchar_t> ChildEnvironment(const std::wstring& value) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
            std::wstring entry(p);
            if (!SameText(NameOf(entry), kHandoffVariable)) {
                entries.push_back(std::move(entry));
            }
        }
        FreeEnvironmentStringsW(block);
    }
    entries.push_back(std::wstring(kHandoffVariable) + L"=" + value);
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring na = NameOf(a);
        const std::wstring nb = NameOf(b);
        return CompareStringOrdinal(na.c_str(), static_cast<int>(na.size()), nb.c_str(),
                                    static_cast<int>(nb.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::vector<wchar_t> out;
    for (const std::wstring& entry : entries) {
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back(L'\0');
    }
    out.push_back(L'\0');
    return out;
}

// Whether some process holds a mutex of this name. One that this start may not open (another user's
// of the same name) exists too.
bool MutexExists(const wchar_t* name) {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (mutex == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    CloseHandle(mutex);
    return true;
}

}  // namespace

UINT ShowRequestMessage() {
    // A function-local static is initialised once, also with several threads asking at once.
    static const UINT message = RegisterWindowMessageW(L"ZantuxShowWindow");
    return message;
}

Handoff TakeHandoff() {
    wchar_t buffer[kHandoffBufferUnits] = {};
    const DWORD length = GetEnvironmentVariableW(kHandoffVariable, buffer, kHandoffBufferUnits);
    if (length == 0 || length >= kHandoffBufferUnits) {
        return {};  // missing, empty, or too long to be ours (it stays)
    }
    const std::u16string value(buffer, buffer + length);
    const Handoff handoff = parseHandoff(std::u16string_view(value), GetCurrentProcessId());
    if (handoff.removeVariable) {
        SetEnvironmentVariableW(kHandoffVariable, nullptr);
    }
    return handoff;
}

Win32StartupSystem::~Win32StartupSystem() {
    if (mutex_ != nullptr) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

bool RunsOwnImage(HANDLE process) {
    const std::wstring own = ModulePath();
    std::wstring other(32768, L'\0');
    DWORD size = static_cast<DWORD>(other.size());
    if (own.empty() || !QueryFullProcessImageNameW(process, 0, other.data(), &size)) {
        return false;
    }
    other.resize(size);
    return SameText(own, other);
}

void Win32StartupSystem::waitForReplacedProcess(std::uint32_t processId, int timeoutMs) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return;
    }
    // The handle keeps the process object (and so its id) from being reused while we look at it.
    if (RunsOwnImage(process)) {
        WaitForSingleObject(process, static_cast<DWORD>(std::max(timeoutMs, 0)));
    }
    CloseHandle(process);
}

GuardResult Win32StartupSystem::tryAcquireGuard() {
    if (mutex_ != nullptr) {
        return GuardResult::Acquired;
    }
    HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName_);
    const DWORD error = GetLastError();
    if (mutex == nullptr) {
        // A mutex of another session or user of the same name: someone else holds the instance.
        return error == ERROR_ACCESS_DENIED ? GuardResult::HeldElsewhere : GuardResult::Unavailable;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return GuardResult::HeldElsewhere;
    }
    mutex_ = mutex;
    return GuardResult::Acquired;
}

std::int64_t Win32StartupSystem::nowMs() {
    return static_cast<std::int64_t>(GetTickCount64());
}

void Win32StartupSystem::sleepMs(int ms) {
    Sleep(static_cast<DWORD>(std::max(ms, 0)));
}

bool SignalRunningInstance(const std::vector<std::string>& arguments, const wchar_t* mutexName,
                           DWORD waitMs) {
    const ULONGLONG end = GetTickCount64() + waitMs;
    HWND window = FindWindowW(kWindowClassName, kWindowTitle);
    while (window == nullptr) {
        if (GetTickCount64() >= end || !MutexExists(mutexName)) {
            return false;
        }
        Sleep(static_cast<DWORD>(kGuardRetryMs));
        window = FindWindowW(kWindowClassName, kWindowTitle);
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    AllowSetForegroundWindow(processId);
    if (!arguments.empty()) {
        // WM_COPYDATA must be sent, not posted: the system copies the data into the other process for
        // the time of the call. A window that took the request answers TRUE, and shows itself then.
        std::string request = encodeShowRequest(arguments);
        COPYDATASTRUCT data{};
        data.dwData = kShowRequestCopyId;
        data.cbData = static_cast<DWORD>(request.size());
        data.lpData = request.data();
        // A window whose thread has not looked at its messages for some seconds counts as hung and the
        // call fails at once; so does one that does not answer in time. Both happen to a running copy
        // still busy with its start (its window is made before its thread first handles messages) and
        // on a stalled machine, so the request is offered again until the wait runs out. A failed call
        // leaves no request behind unless the window took it and answered too late, which its prompt
        // answer makes unlikely; a link taken twice is the lesser fault than one lost.
        for (;;) {
            DWORD_PTR answer = FALSE;
            if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                    kShowRequestCopyTimeoutMs, &answer) != 0) {
                if (answer == TRUE) {
                    return true;
                }
                break;  // a window that does not take arguments (an older copy)
            }
            if (GetTickCount64() >= end || !IsWindow(window)) {
                break;
            }
            Sleep(static_cast<DWORD>(kGuardRetryMs));
        }
    }
    PostMessageW(window, ShowRequestMessage(), 0, 0);
    return true;
}

std::optional<std::vector<std::string>> ShowRequestArguments(const COPYDATASTRUCT* data) {
    if (data == nullptr || data->dwData != kShowRequestCopyId || data->cbData == 0 ||
        data->cbData > kMaxShowRequestBytes || data->lpData == nullptr) {
        return std::nullopt;
    }
    const std::string bytes(static_cast<const char*>(data->lpData), data->cbData);
    return decodeShowRequest(bytes);
}

bool Relaunch() {
    const std::wstring path = ModulePath();
    if (path.empty()) {
        return false;
    }
    std::wstring commandLine = L"\"" + path + L"\"";
    std::vector<wchar_t> environment = ChildEnvironment(std::to_wstring(GetCurrentProcessId()));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &startup, &info)) {
        return false;
    }
    AllowSetForegroundWindow(info.dwProcessId);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

}  // namespace zt::host::win32
