#pragma once
// The base of the host's top-level windows: registers the window class, creates the window hidden at
// a DPI-scaled place, keeps a child as content that fills the client area, follows DPI changes and
// the system's app theme in the title bar.

#include <string>

#include "host/win32/win32_api.h"

namespace zt::host::win32 {

class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the (hidden) window; `x`, `y`, `width` and `height` are logical units (96 per inch),
    // scaled by the DPI of the monitor nearest to the origin. False when the window cannot be created
    // or AfterCreate() fails.
    bool Open(const std::wstring& title, int x, int y, int width, int height);
    // Runs BeforeDestroy(), destroys the window, and unregisters the class when no window object is
    // left.
    void Teardown();

    HWND Handle() const { return window_; }
    RECT ClientArea() const;
    // Makes `child` the content: reparented, moved over the whole client area and focused.
    void AttachContent(HWND child);
    void SetExitOnDestroy(bool exit) { exitOnDestroy_ = exit; }
    void Reveal();

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static int liveWindowCount() { return liveWindows_; }

protected:
    virtual LRESULT ProcessMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool AfterCreate() { return true; }
    virtual void BeforeDestroy() {}

private:
    static void UnregisterClassIfUnused();

    bool exitOnDestroy_ = false;
    HWND window_ = nullptr;
    HWND content_ = nullptr;

    static int liveWindows_;
    static bool classRegistered_;
};

// The DPI of the monitor nearest to the point (96 when the system cannot say).
UINT DpiNear(POINT point);

}  // namespace zt::host::win32
