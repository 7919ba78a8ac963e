#include "host/show_request_window.h"

#include "host/host_log.h"
#include "host/win32/single_instance.h"
#include "host/win32/win32_api.h"

namespace zt::host {

namespace {

LRESULT CALLBACK showRequestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == win32::ShowRequestMessage()) {
        auto* self = reinterpret_cast<ShowRequestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            Q_EMIT self->showRequested();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

ShowRequestWindow::ShowRequestWindow(QObject* parent) : QObject(parent) {}

ShowRequestWindow::~ShowRequestWindow() {
    if (window_ != nullptr) {
        SetWindowLongPtrW(static_cast<HWND>(window_), GWLP_USERDATA, 0);
        DestroyWindow(static_cast<HWND>(window_));
    }
}

bool ShowRequestWindow::create() {
    if (window_ != nullptr) {
        return true;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = showRequestProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = win32::kWindowClassName;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        qCWarning(lcHost) << "cannot register the show-request window class:" << GetLastError();
        return false;
    }
    // Never shown: a top-level window so that FindWindow finds it, without a taskbar button.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, win32::kWindowClassName, win32::kWindowTitle, WS_POPUP, 0,
                                  0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        qCWarning(lcHost) << "cannot make the show-request window:" << GetLastError();
        return false;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    return true;
}

}  // namespace zt::host
