// clang-format off
#include <windows.h>
#include <dbghelp.h>
// clang-format on

#include <mutex>

#include "libs/crash_reporting/stack_capture.h"

namespace zt::crash_reporting {

namespace {

// DbgHelp is single-threaded: every call into it holds this lock.
std::mutex& dbgHelpLock() {
    static std::mutex lock;
    return lock;
}

// The module (DLL or program) that holds the address, as its full path; empty when none does.
QString modulePath(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(address), &module)) {
        return {};
    }
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? QString::fromWCharArray(path, int(length)) : QString();
}

}  // namespace

QList<StackFrame> currentStack(int skip) {
    void* addresses[64];
    // Frame 0 would be this function: it is skipped with the caller's.
    const USHORT count = CaptureStackBackTrace(static_cast<DWORD>(1 + skip), 64, addresses, nullptr);
    QList<StackFrame> frames;
    const std::lock_guard<std::mutex> guard(dbgHelpLock());
    HANDLE process = GetCurrentProcess();
    // Symbols come from the modules' export tables and any debug files beside them; a frame without
    // one keeps only its module.
    static const bool symbols = [process] {
        SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS);
        return SymInitialize(process, nullptr, TRUE) != FALSE;
    }();
    alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 256] = {};
    for (int i = int(count) - 1; i >= 0; --i) {
        StackFrame frame;
        frame.absPath = modulePath(addresses[i]);
        if (symbols) {
            auto* info = reinterpret_cast<SYMBOL_INFO*>(buffer);
            info->SizeOfStruct = sizeof(SYMBOL_INFO);
            info->MaxNameLen = 255;
            DWORD64 displacement = 0;
            if (SymFromAddr(process, reinterpret_cast<DWORD64>(addresses[i]), &displacement, info)) {
                frame.function = demangle(info->Name);
            }
        }
        frames.append(frame);
    }
    return frames;
}

}  // namespace zt::crash_reporting
