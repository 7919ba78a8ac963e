/*
 * Gives each object one top-level window and routes its messages to virtual methods. Open() passes
 * the object along with the creation parameters; WindowProcedure stores that pointer in the window
 * at WM_NCCREATE and hands later messages to ProcessMessage() until WM_DESTROY clears it. The
 * objects share one class registration and a count of living objects, not of open windows, so the
 * class can go once the last object does. Derived classes set up in AfterCreate() and clean up in
 * BeforeDestroy().
 */
#include "host/win32/win32_window.h"

#include "host/win32/single_instance.h"
#include "host/win32/title_bar_theme.h"
#include "host/win32/tray_icon_win32.h"
#include "host/win32/win32_api.h"

namespace zt::host::win32 {

int Win32Window::liveWindows_ = 0;
bool Win32Window::classRegistered_ = false;

UINT DpiNear(POINT point) {
    UINT x = 96;
    UINT y = 96;
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    if (monitor == nullptr || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y))) {
        return 96;
    }
    // Windows reports the same effective DPI for both axes, so one of them is enough.
    return x;
}

Win32Window::Win32Window() {
    ++liveWindows_;
}

Win32Window::~Win32Window() {
    // Counted down first, so that Teardown() sees 0 for the last object and can unregister the
    // class. From here BeforeDestroy() reaches only this class's empty version: a derived class
    // with its own cleanup has to run Teardown() before its part is gone.
    --liveWindows_;
    Teardown();
}

void Win32Window::UnregisterClassIfUnused() {
    // Fails while a window of the class is still being destroyed; Teardown() then tries again.
    if (liveWindows_ == 0 && classRegistered_ &&
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr))) {
        classRegistered_ = false;
    }
}

bool Win32Window::Open(const std::wstring& title, int x, int y, int width, int height) {
    // Opening again replaces the old window. The class stays registered meanwhile, as this object
    // itself keeps the count above 0.
    Teardown();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!classRegistered_) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kProgramIconResource));
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        windowClass.lpszClassName = kWindowClassName;
        if (RegisterClassW(&windowClass) == 0) {
            return false;
        }
        classRegistered_ = true;
    }
    // At 144 DPI the scale is 1.5, so a width of 800 units becomes 1200 pixels; the casts drop
    // fractions.
    const double scale = DpiNear(POINT{x, y}) / 96.0;
    HWND window =
        CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, static_cast<int>(x * scale),
                        static_cast<int>(y * scale), static_cast<int>(width * scale),
                        static_cast<int>(height * scale), nullptr, nullptr, instance, this);
    if (window == nullptr) {
        return false;
    }
    ApplyTitleBarTheme(window);
    return AfterCreate();
}

void Win32Window::Teardown() {
    // Runs first, while an open window still exists. DestroyWindow() then sends WM_DESTROY before
    // it returns, which calls BeforeDestroy() again, so an override must bear a second run and a
    // run without a window.
    BeforeDestroy();
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
    UnregisterClassIfUnused();
}

RECT Win32Window::ClientArea() const {
    RECT area{};
    GetClientRect(window_, &area);
    return area;
}

void Win32Window::AttachContent(HWND child) {
    content_ = child;
    SetParent(child, window_);
    const RECT area = ClientArea();
    MoveWindow(child, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    SetFocus(child);
}

void Win32Window::Reveal() {
    ShowWindow(window_, SW_SHOWNORMAL);
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (HMODULE user32 = LoadLibraryA("User32.dll")) {
            using EnableScaling = BOOL(WINAPI*)(HWND);
            if (auto enable = reinterpret_cast<EnableScaling>(
                    reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")))) {
                enable(window);
            }
            FreeLibrary(user32);
        }
        // Set here and not after CreateWindowExW() returns, because messages such as WM_SIZE reach
        // ProcessMessage() during creation and need the handle.
        self->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Null before WM_NCCREATE and after WM_DESTROY; such messages get the default handling.
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        return self->ProcessMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::ProcessMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // Cleared so that Teardown() does not destroy the same window twice.
            window_ = nullptr;
            // No more messages for this object: it may be destroyed before the window's last ones.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            BeforeDestroy();
            UnregisterClassIfUnused();
            if (exitOnDestroy_) {
                PostQuitMessage(0);
            }
            return 0;
        case WM_SIZE:
            if (content_ != nullptr) {
                const RECT area = ClientArea();
                MoveWindow(content_, area.left, area.top, area.right - area.left, area.bottom - area.top,
                           TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            if (content_ != nullptr) {
                SetFocus(content_);
            }
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // Takes the rectangle Windows proposes for the new DPI; the WM_SIZE that follows a
            // changed size refits the content.
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            ApplyTitleBarTheme(window);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace zt::host::win32
