// The Win32 side of the host, run for real (under wine in CI): window, tray icon, the instance mutex
// across two processes, the hand-off, the registry round trip, the title bar theme and the badge
// drawing. Prints one line per test and "N passed, N failed" at the end; exits 1 on any failure.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_startup.h"
#include "host/taskbar_badge.h"
#include "host/win32/badge_win32.h"
#include "host/win32/motion_win32.h"
#include "host/win32/placement_win32.h"
#include "host/win32/single_instance.h"
#include "host/win32/title_bar_theme.h"
#include "host/win32/tray_icon_win32.h"
#include "host/win32/win32_api.h"
#include "host/win32/win32_host_platform.h"
#include "host/win32/win32_text.h"
#include "host/win32/win32_window.h"
#include "host/win32/window_messages.h"
#include "host/window_placement.h"
#include "testing/wine/wine_check.h"

namespace zt::host::win32 {
namespace {

constexpr wchar_t kTestMutex[] = L"Local\\ZantuxTestInstance";
constexpr wchar_t kChildReady[] = L"Local\\ZantuxTestChildReady";
constexpr wchar_t kChildRelease[] = L"Local\\ZantuxTestChildRelease";
constexpr wchar_t kTestKey[] = L"Software\\ZantuxTest";

std::wstring ModulePath() {
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return path;
}

std::wstring RelaunchReportPath() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"zantux_relaunch_report.txt";
}

// Waits for a later state (a message handled, another process's work), handling this thread's
// messages meanwhile. The limit only ends a wait that would never succeed: wine on a busy machine
// may take seconds where Windows takes milliseconds.
constexpr DWORD kWaitLimitMs = 60000;

template <typename Done>
bool PumpUntil(Done done, DWORD limitMs = kWaitLimitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    MSG message;
    for (;;) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) {
            return true;
        }
        if (GetTickCount64() >= end) {
            return false;
        }
        Sleep(5);
    }
}

// What the window heard, and what it answers to a close request.
struct RecordingEvents : HostEvents {
    int shows = 0, activations = 0, balloonClicks = 0, closes = 0, taskbarRestarts = 0, buttons = 0;
    bool hideOnClose = true;
    void showRequested() override { ++shows; }
    void trayActivated() override { ++activations; }
    void trayMenuChosen(TrayMenuItem) override {}
    void balloonClicked() override { ++balloonClicks; }
    bool closeRequested() override {
        ++closes;
        return hideOnClose;
    }
    bool taskbarCreated() override {
        ++taskbarRestarts;
        return true;
    }
    void taskbarButtonCreated() override { ++buttons; }
    std::vector<bool> animationReadings;
    void animationSettingChanged(bool disabled) override { animationReadings.push_back(disabled); }
};

// A window that hooks its messages the way the main window does, and takes a second start's
// arguments the way the program's show-request window does (unless told to refuse them).
class TestWindow : public Win32Window {
public:
    RecordingEvents events;
    std::unique_ptr<TrayIcon> tray;
    std::vector<std::vector<std::string>> carried;
    int copiesRefused = 0;
    bool refuseCopies = false;

protected:
    bool AfterCreate() override {
        tray = std::make_unique<TrayIcon>(Handle());
        return true;
    }
    void BeforeDestroy() override { tray.reset(); }
    LRESULT ProcessMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_COPYDATA) {
            const auto arguments = ShowRequestArguments(reinterpret_cast<const COPYDATASTRUCT*>(lparam));
            if (!arguments || refuseCopies) {
                ++copiesRefused;
                return FALSE;
            }
            carried.push_back(*arguments);
            return TRUE;
        }
        if (tray) {
            if (const std::optional<LRESULT> handled =
                    HandleWindowMessage(events, *tray, window, message, wparam, lparam)) {
                return *handled;
            }
        }
        return Win32Window::ProcessMessage(window, message, wparam, lparam);
    }
};

void TextConversions() {
    CHECK(ToUtf8(L"Zantux \u00e9\U0001F600") == "Zantux \xC3\xA9\xF0\x9F\x98\x80");
    CHECK(ToUtf8(nullptr).empty());
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    CHECK(ToUtf8(lone).empty());
    CHECK(ToWide("\xC3\xA9") == L"\u00e9");
    CHECK(ToWide("a\xFF"
                 "b") ==
          L"a\uFFFD"
          L"b");
    CHECK(ToWide("").empty());
}

void HandoffVariable() {
    const wchar_t* name = L"ZANTUX_REPLACES_PROCESS";
    wchar_t buffer[64];
    SetEnvironmentVariableW(name, L"abc");
    CHECK((TakeHandoff() == Handoff{true, 0}));
    CHECK(GetEnvironmentVariableW(name, buffer, 64) == 0);
    SetEnvironmentVariableW(name, L"  123");
    CHECK((TakeHandoff() == Handoff{true, 123}));
    const std::wstring tooLong(32, L'1');
    SetEnvironmentVariableW(name, tooLong.c_str());
    CHECK((TakeHandoff() == Handoff{}));
    CHECK(GetEnvironmentVariableW(name, buffer, 64) == 32);  // not ours: it stays
    SetEnvironmentVariableW(name, std::to_wstring(GetCurrentProcessId()).c_str());
    CHECK((TakeHandoff() == Handoff{true, 0}));
    SetEnvironmentVariableW(name, nullptr);
    CHECK((TakeHandoff() == Handoff{}));
}

// How long the child of the mutex test holds the mutex at most when nobody lets it go.
constexpr DWORD kChildHoldMs = 120000;

// The child side of the mutex test: holds the test mutex until the parent lets it go.
int HoldMutexChild() {
    Win32StartupSystem system(kTestMutex);
    if (system.tryAcquireGuard() != GuardResult::Acquired) {
        return 2;
    }
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, kChildReady);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, kChildRelease);
    if (ready == nullptr || release == nullptr) {
        return 3;
    }
    SetEvent(ready);
    WaitForSingleObject(release, kChildHoldMs);
    CloseHandle(ready);
    CloseHandle(release);
    return 0;
}

void MutexAcrossTwoProcesses() {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, kChildReady);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, kChildRelease);
    std::wstring commandLine = L"\"" + ModulePath() + L"\" --hold-mutex";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    CHECK(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &child));
    if (child.hProcess == nullptr) {
        return;
    }
    CHECK(WaitForSingleObject(ready, kWaitLimitMs) == WAIT_OBJECT_0);
    {
        Win32StartupSystem second(kTestMutex);
        CHECK(second.tryAcquireGuard() == GuardResult::HeldElsewhere);
        // The child runs this program: a hand-off waits for it, at most as long as asked.
        const ULONGLONG before = GetTickCount64();
        second.waitForReplacedProcess(child.dwProcessId, 300);
        const ULONGLONG waited = GetTickCount64() - before;
        // At least as long as asked, and not until the child ends (it waits for its release).
        CHECK(waited >= 250 && waited < kChildHoldMs / 2);
        // A replacing start keeps asking for the guard and gets it once the old copy is gone.
        SetEvent(release);
        CHECK(decideStart(second, Handoff{true, child.dwProcessId}) == StartDecision::RunGuarded);
        CHECK(WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(child.hProcess, &code);
        CHECK(code == 0);
    }
    // A process that is gone, or that names no process: no wait.
    Win32StartupSystem third(kTestMutex);
    const ULONGLONG before = GetTickCount64();
    third.waitForReplacedProcess(child.dwProcessId, 30000);
    third.waitForReplacedProcess(0xFFFFFFF0u, 30000);
    CHECK(GetTickCount64() - before < 30000);
    CHECK(third.tryAcquireGuard() == GuardResult::Acquired);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(ready);
    CloseHandle(release);
}

void RegistryRoundTrip() {
    RegDeleteKeyW(HKEY_CURRENT_USER, kTestKey);
    CHECK(!ReadPlacementValue(kTestKey).has_value());
    WindowPlacementRecord record;
    record.flags = 2;
    record.showCommand = kShowMaximized;
    record.normal = PixelRect{40, 30, 840, 630};
    const PlacementBytes bytes = encodePlacement(record);
    CHECK(WritePlacementValue(bytes, kTestKey));
    const auto read = ReadPlacementValue(kTestKey);
    CHECK(read.has_value() && *read == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

    // A value of another size is read as it is, and refused by the checks.
    const std::vector<std::uint8_t> shorter(43, 1);
    RegSetKeyValueW(HKEY_CURRENT_USER, kTestKey, kPlacementValue, REG_BINARY, shorter.data(), 43);
    const auto odd = ReadPlacementValue(kTestKey);
    CHECK(odd.has_value() && odd->size() == 43);
    CHECK(!placementToRestore(std::span<const std::uint8_t>(*odd), TouchesAnyMonitor).has_value());
    // A value of another type is no placement.
    const DWORD number = 44;
    RegSetKeyValueW(HKEY_CURRENT_USER, kTestKey, kPlacementValue, REG_DWORD, &number, sizeof(number));
    CHECK(!ReadPlacementValue(kTestKey).has_value());
    RegDeleteKeyW(HKEY_CURRENT_USER, kTestKey);
}

void TitleBarTheme() {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    const DWORD dark = 0, light = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &dark, sizeof(dark));
    CHECK(AppsUseDarkTheme() == std::optional<bool>(true));
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &light, sizeof(light));
    CHECK(AppsUseDarkTheme() == std::optional<bool>(false));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
    CHECK(!AppsUseDarkTheme().has_value());
    CHECK(!ApplyTitleBarTheme(GetDesktopWindow()));  // unreadable: nothing is changed
}

void WindowAndMessages() {
    TestWindow window;
    CHECK(window.Open(kWindowTitle, 10, 10, 640, 700));
    HWND handle = window.Handle();
    CHECK(handle != nullptr);
    CHECK(!IsWindowVisible(handle));  // created hidden
    // A second start finds the hidden window by class and title and asks it to show itself.
    CHECK(FindWindowW(kWindowClassName, kWindowTitle) == handle);
    CHECK(SignalRunningInstance());
    CHECK(PumpUntil([&] { return window.events.shows >= 1; }));
    CHECK(window.events.shows == 1);

    MINMAXINFO info{};
    SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const int dpi = static_cast<int>(GetDpiForWindow(handle));
    CHECK(info.ptMinTrackSize.x == MulDiv(360, dpi, 96) && info.ptMinTrackSize.y == MulDiv(560, dpi, 96));

    SendMessageW(handle, kTrayCallbackMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, kTrayIconId));
    SendMessageW(handle, kTrayCallbackMessage, 0, MAKELPARAM(WM_LBUTTONUP, kTrayIconId));
    SendMessageW(handle, kTrayCallbackMessage, 0, MAKELPARAM(NIN_KEYSELECT, kTrayIconId));
    SendMessageW(handle, kTrayCallbackMessage, 0, MAKELPARAM(WM_MOUSEMOVE, kTrayIconId));
    CHECK(window.events.balloonClicks == 1 && window.events.activations == 2);
    SendMessageW(handle, TaskbarCreatedMessage(), 0, 0);
    CHECK(window.events.taskbarRestarts == 1);

    window.Reveal();
    CHECK(IsWindowVisible(handle));
    // Hidden to the tray: the close request is handled and the window stays.
    SendMessageW(handle, WM_CLOSE, 0, 0);
    CHECK(window.events.closes == 1 && IsWindow(handle));

    // The placement store on a real window: a saved placement comes back; one off every monitor does not.
    Win32HostPlatform platform(handle, kTestKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kTestKey);
    CHECK(!restorePlacement(platform));
    savePlacement(platform);
    const auto saved = ReadPlacementValue(kTestKey);
    CHECK(saved.has_value() && saved->size() == 44);
    const std::optional<WindowPlacementRecord> before = GetPlacement(handle);
    CHECK(restorePlacement(platform));
    const std::optional<WindowPlacementRecord> after = GetPlacement(handle);
    CHECK(before && after && before->normal == after->normal);

    WindowPlacementRecord distant = *after;
    distant.normal = PixelRect{-40000, -40000, -39000, -39000};
    CHECK(WritePlacementValue(encodePlacement(distant), kTestKey));
    CHECK(!restorePlacement(platform));
    RegDeleteKeyW(HKEY_CURRENT_USER, kTestKey);

    // Without hiding, the close request goes through and the window is destroyed.
    window.events.hideOnClose = false;
    SendMessageW(handle, WM_CLOSE, 0, 0);
    CHECK(!IsWindow(handle));
    CHECK(window.Handle() == nullptr);
}

// The child side of the arguments tests: a second start with the arguments it was given (after the
// switch), as the program's is, with the test mutex standing for the running copy's.
int SignalRunningChild() {
    std::vector<std::string> arguments = EntryArguments();
    arguments.erase(arguments.begin());
    return SignalRunningInstance(arguments, kTestMutex) ? 0 : 4;
}

// Starts this program with a switch; `whileRunning` runs on this thread after the start, then this
// thread handles its messages until the child ends, and the child's exit code is returned.
template <typename WhileRunning>
int RunChild(const std::wstring& switchAndArguments, WhileRunning whileRunning) {
    std::wstring commandLine = L"\"" + ModulePath() + L"\" " + switchAndArguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child)) {
        return -1;
    }
    whileRunning();
    // The child waits in SendMessage for this thread to take its data.
    DWORD code = 99;
    PumpUntil([&] { return WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0; });
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return static_cast<int>(code);
}

int RunChild(const std::wstring& switchAndArguments) {
    return RunChild(switchAndArguments, [] {});
}

void ArgumentsReachTheRunningWindow() {
    TestWindow window;
    CHECK(window.Open(kWindowTitle, 10, 10, 640, 700));
    // A second start in another process hands over its wide command line as UTF-8, in order; the
    // window that took it shows itself, so no bare show request follows.
    const std::string link = "zantu://open.app/chats/chat_lantern/join?via=caf\xC3\xA9";
    CHECK(RunChild(
              L"--signal-running zantu://open.app/chats/chat_lantern/join?via=caf\u00e9 \"two words\"") == 0);
    CHECK(PumpUntil([&] { return !window.carried.empty(); }));
    CHECK((window.carried == std::vector<std::vector<std::string>>{{link, "two words"}}));
    PumpUntil([] { return false; }, 300);
    CHECK(window.events.shows == 0);
    // Without arguments only the show request goes.
    CHECK(RunChild(L"--signal-running") == 0);
    CHECK(PumpUntil([&] { return window.events.shows == 1; }));
    CHECK(window.carried.size() == 1 && window.copiesRefused == 0);
    // A window that does not take the data (an older copy, say) still gets the show request.
    window.refuseCopies = true;
    CHECK(SignalRunningInstance({link}));
    CHECK(PumpUntil([&] { return window.events.shows == 2; }));
    CHECK(window.copiesRefused == 1 && window.carried.size() == 1);
    window.refuseCopies = false;

    // Data that is not a well-formed request of ours is refused whole.
    std::string request = encodeShowRequest({link});
    const auto copy = [&](ULONG_PTR id, void* bytes, DWORD size) {
        COPYDATASTRUCT data{id, size, bytes};
        return SendMessageW(window.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    };
    CHECK(copy(kShowRequestCopyId, request.data(), static_cast<DWORD>(request.size())) == TRUE);
    CHECK(copy(kShowRequestCopyId + 1, request.data(), static_cast<DWORD>(request.size())) == FALSE);
    CHECK(copy(kShowRequestCopyId, nullptr, static_cast<DWORD>(request.size())) == FALSE);
    CHECK(copy(kShowRequestCopyId, request.data(), 0) == FALSE);
    // A size that claims one byte less cuts the link's last character in half: not UTF-8.
    CHECK(copy(kShowRequestCopyId, request.data(), static_cast<DWORD>(request.size() - 1)) == FALSE);
    std::string big = std::string(kShowRequestMessage) + "\n" + std::string(kMaxShowRequestBytes, 'a');
    CHECK(copy(kShowRequestCopyId, big.data(), static_cast<DWORD>(big.size())) == FALSE);
    CHECK(SendMessageW(window.Handle(), WM_COPYDATA, 0, 0) == FALSE);
    CHECK(window.carried.size() == 2 && window.copiesRefused == 7);
    window.Teardown();
}

// A second start that comes while the running copy holds the mutex but has no window yet (it is still
// starting) waits for the window and hands its arguments over; with nobody holding the mutex it gives
// up at once, and a window that never comes ends the wait at its limit.
void SecondStartWaitsForTheWindow() {
    const std::string link = "zantu://open.app/chats/chat_lantern/join?via=caf\xC3\xA9";
    ULONGLONG before = GetTickCount64();
    CHECK(!SignalRunningInstance({link}, kTestMutex, kWaitLimitMs));
    CHECK(GetTickCount64() - before < kWaitLimitMs / 2);

    Win32StartupSystem running(kTestMutex);
    CHECK(running.tryAcquireGuard() == GuardResult::Acquired);
    before = GetTickCount64();
    CHECK(!SignalRunningInstance({link}, kTestMutex, 300));
    CHECK(GetTickCount64() - before >= 250);

    // The window comes only after the second start has begun looking for it (unless the child is slower
    // to start than the pause, when it finds the window at once: the hand-over must work either way).
    TestWindow window;
    CHECK(RunChild(L"--signal-running zantu://open.app/chats/chat_lantern/join?via=caf\u00e9", [&] {
              PumpUntil([] { return false; }, 500);
              CHECK(window.Open(kWindowTitle, 10, 10, 640, 700));
          }) == 0);
    CHECK(PumpUntil([&] { return !window.carried.empty(); }));
    CHECK((window.carried == std::vector<std::vector<std::string>>{{link}}));
    PumpUntil([] { return false; }, 300);
    CHECK(window.events.shows == 0 && window.copiesRefused == 0);
    window.Teardown();
}

// How long a thread goes without looking at its messages before the system takes its windows for hung.
constexpr DWORD kHungAfterMs = 5000;

// A running copy's window exists before its thread first handles messages (the rest of its start comes
// between), and a thread that has not looked at its messages for a while counts as hung: a second start
// that comes then keeps offering its arguments until the window takes them.
void SecondStartWaitsForABusyWindow() {
    const std::string link = "zantu://open.app/chats/chat_lantern/join?via=caf\xC3\xA9";
    Win32StartupSystem running(kTestMutex);
    CHECK(running.tryAcquireGuard() == GuardResult::Acquired);
    TestWindow window;
    CHECK(window.Open(kWindowTitle, 10, 10, 640, 700));
    Sleep(kHungAfterMs + 500);
    CHECK(RunChild(L"--signal-running zantu://open.app/chats/chat_lantern/join?via=caf\u00e9",
                   [] { Sleep(1500); }) == 0);
    CHECK(PumpUntil([&] { return !window.carried.empty(); }));
    CHECK((window.carried == std::vector<std::vector<std::string>>{{link}}));
    PumpUntil([] { return false; }, 300);
    CHECK(window.events.shows == 0 && window.copiesRefused == 0);
    window.Teardown();
}

void TrayIconAndBalloon() {
    TestWindow window;
    CHECK(window.Open(kWindowTitle, 0, 0, 400, 600));
    TrayIcon& tray = *window.tray;
    CHECK(tray.Add(TrayTexts{u"Zantux", u"Open Zantux", u"Quit Zantux"}));
    CHECK(tray.shown());
    CHECK(tray.Add(TrayTexts{std::u16string(127, u't'), u"", u""}));  // a second add updates
    CHECK(tray.ShowBalloon(BalloonText{std::u16string(63, u'T'), std::u16string(255, u'B')}));
    tray.WithdrawBalloon();
    tray.Remove();
    CHECK(!tray.shown());
    CHECK(!tray.Update(TrayTexts{}));
    HICON icon = LoadAppIcon(GetSystemMetrics(SM_CXSMICON));
    CHECK(icon != nullptr);
    DestroyIcon(icon);
}

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // top-down rows
    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y * width + x)]; }
};

Pixels ReadIcon(HICON icon) {
    Pixels pixels;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) {
        return pixels;
    }
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    pixels.width = bitmap.bmWidth;
    pixels.height = bitmap.bmHeight;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = pixels.width;
    format.bmiHeader.biHeight = -pixels.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    pixels.argb.resize(static_cast<std::size_t>(pixels.width * pixels.height));
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(pixels.height), pixels.argb.data(), &format,
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return pixels;
}

bool IsDisc(std::uint32_t p) {
    const int a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return a == 0xFF && std::abs(r - 0xE5) <= 2 && std::abs(g - 0x39) <= 2 && std::abs(b - 0x35) <= 2;
}

void BadgeDrawing() {
    const std::vector<std::pair<int, int>> sizes = {{96, 16}, {120, 20}, {144, 24}, {192, 32}};
    for (const auto& [dpi, side] : sizes) {
        for (const int count : {7, 10, 999}) {
            HICON icon = DrawBadgeIcon(count, dpi);
            CHECK(icon != nullptr);
            if (icon == nullptr) {
                continue;
            }
            const Pixels p = ReadIcon(icon);
            DestroyIcon(icon);
            CHECK(p.width == side && p.height == side);
            if (p.width != side || p.height != side) {
                continue;
            }
            CHECK((p.at(0, 0) >> 24) == 0 && (p.at(side - 1, side - 1) >> 24) == 0);
            CHECK(IsDisc(p.at(std::max(1, side / 16), side / 2)) && IsDisc(p.at(side / 2, side / 8)));
            int white = 0;
            for (int y = side / 4; y < side * 3 / 4; ++y) {
                for (int x = side / 4; x < side * 3 / 4; ++x) {
                    const std::uint32_t q = p.at(x, y);
                    white += ((q >> 16) & 0xFF) > 200 && ((q >> 8) & 0xFF) > 200 && (q & 0xFF) > 200 ? 1 : 0;
                }
            }
            CHECK(white > 0);
        }
    }
    HICON ten = DrawBadgeIcon(10, 96);
    HICON many = DrawBadgeIcon(999, 96);
    CHECK(ten && many && ReadIcon(ten).argb == ReadIcon(many).argb);  // both "9+"
    DestroyIcon(ten);
    DestroyIcon(many);
    CHECK(DrawBadgeIcon(0, 96) == nullptr);

    // The overlay itself: whatever the shell supports, applying and clearing must not fail hard.
    TestWindow window;
    CHECK(window.Open(kWindowTitle, 0, 0, 400, 600));
    TaskbarBadge badge;
    badge.Apply(window.Handle(), 3, 96, L"3");
    badge.Apply(window.Handle(), 0, 96, L"");
}

// Run as the relaunched copy: reports the hand-off value and its argument count, then ends.
int RelaunchedChild() {
    const Handoff handoff = TakeHandoff();
    int count = 0;
    LocalFree(CommandLineToArgvW(GetCommandLineW(), &count));
    std::ofstream(std::filesystem::path(RelaunchReportPath())) << handoff.processId << " " << count;
    return 0;
}

void RelaunchHandsOver() {
    DeleteFileW(RelaunchReportPath().c_str());
    CHECK(Relaunch());
    // Our own environment never holds the variable.
    wchar_t buffer[64];
    CHECK(GetEnvironmentVariableW(L"ZANTUX_REPLACES_PROCESS", buffer, 64) == 0);
    std::string report;
    PumpUntil([&] {
        std::ifstream in{std::filesystem::path(RelaunchReportPath())};
        std::getline(in, report);
        return !report.empty();
    });
    // The new copy names this process and got no arguments carried over.
    CHECK(report == std::to_string(GetCurrentProcessId()) + " 1");
    DeleteFileW(RelaunchReportPath().c_str());
}

#ifndef SPI_GETCLIENTAREAANIMATION
#define SPI_GETCLIENTAREAANIMATION 0x1042
#endif
#ifndef SPI_SETCLIENTAREAANIMATION
#define SPI_SETCLIENTAREAANIMATION 0x1043
#endif

// The reduced-motion reading follows the system's "Show animations" setting, set for this session
// only (no profile write) and put back.
void AnimationSetting() {
    BOOL before = TRUE;
    CHECK(SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &before, 0));
    CHECK(ClientAreaAnimationsOff() == (before == FALSE));
    const auto set = [](BOOL value) {
        return SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0,
                                     reinterpret_cast<PVOID>(static_cast<INT_PTR>(value)), 0) != FALSE;
    };
    CHECK(set(FALSE));
    CHECK(ClientAreaAnimationsOff());
    CHECK(set(TRUE));
    CHECK(!ClientAreaAnimationsOff());

    // A change while the window runs reaches the host's events with the new reading; other settings
    // changes do not.
    TestWindow window;
    CHECK(window.Open(kWindowTitle, 0, 0, 400, 600));
    CHECK(set(FALSE));
    SendMessageW(window.Handle(), WM_SETTINGCHANGE, SPI_SETCLIENTAREAANIMATION, 0);
    SendMessageW(window.Handle(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    CHECK(set(TRUE));
    SendMessageW(window.Handle(), WM_SETTINGCHANGE, SPI_SETCLIENTAREAANIMATION, 0);
    CHECK((window.events.animationReadings == std::vector<bool>{true, false}));
    window.Teardown();
    set(before);
}

}  // namespace
}  // namespace zt::host::win32

int main() {
    using namespace zt::host::win32;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const bool holdMutex = count > 1 && std::wstring(arguments[1]) == L"--hold-mutex";
    const bool signalRunning = count > 1 && std::wstring(arguments[1]) == L"--signal-running";
    LocalFree(arguments);
    if (holdMutex) {
        return HoldMutexChild();
    }
    if (signalRunning) {
        return SignalRunningChild();
    }
    wchar_t handoff[64];
    if (count == 1 && GetEnvironmentVariableW(L"ZANTUX_REPLACES_PROCESS", handoff, 64) > 0) {
        return RelaunchedChild();
    }

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int code = zt::wine::runChecks({
        {"text conversions", TextConversions},
        {"hand-off variable", HandoffVariable},
        {"mutex across two processes", MutexAcrossTwoProcesses},
        {"registry round trip", RegistryRoundTrip},
        {"title bar theme", TitleBarTheme},
        {"window and its messages", WindowAndMessages},
        {"a second start's arguments reach the running window", ArgumentsReachTheRunningWindow},
        {"a second start waits for the running window", SecondStartWaitsForTheWindow},
        {"a second start waits for a window still busy starting", SecondStartWaitsForABusyWindow},
        {"tray icon and balloon", TrayIconAndBalloon},
        {"badge drawing", BadgeDrawing},
        {"relaunch hands over", RelaunchHandsOver},
        {"animation setting", AnimationSetting},
    });
    CoUninitialize();
    return code;
}
