#include "host/show_request_window.h"

#include <QMetaObject>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "host/host_log.h"
#include "host/win32/single_instance.h"
#include "host/win32/win32_api.h"

namespace zt::host {

namespace {

LRESULT CALLBACK showRequestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == win32::ShowRequestMessage()) {
        auto* self = reinterpret_cast<ShowRequestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            Q_EMIT self->showRequested({});
        }
        return 0;
    }
    if (message == WM_COPYDATA) {
        auto* self = reinterpret_cast<ShowRequestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        const std::optional<std::vector<std::string>> texts =
            win32::ShowRequestArguments(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        if (self == nullptr || !texts) {
            qCInfo(lcHost) << "ignored a message copied to the show-request window";
            return FALSE;
        }
        QStringList arguments;
        for (const std::string& text : *texts) {
            arguments.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
        // The arguments may be private (a link holds invitation codes): only their count is told.
        qCInfo(lcHost) << "show request from another start with" << arguments.size() << "argument(s)";
        // Handled on a later turn: the second start waits in SendMessage until this returns, and what
        // the request sets off (showing the window, the application's link handling) must not run
        // inside that call.
        QPointer<ShowRequestWindow> guard(self);
        QMetaObject::invokeMethod(
            self,
            [guard, arguments] {
                if (guard) {
                    Q_EMIT guard->showRequested(arguments);
                }
            },
            Qt::QueuedConnection);
        return TRUE;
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
