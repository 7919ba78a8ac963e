/*
 * Sorts the main window's messages into calls on the host's events and tells the caller whether to
 * stop there. Messages whose numbers are known only at run time are compared first, the fixed ones
 * go through the switch. For a close or a restarted taskbar the event's own answer decides whether
 * the message counts as handled.
 */
#include "host/win32/window_messages.h"

#include "host/win32/motion_win32.h"
#include "host/win32/single_instance.h"
#include "host/win32/tray_icon_win32.h"
#include "host/win32/win32_api.h"

#ifndef SPI_SETCLIENTAREAANIMATION
#define SPI_SETCLIENTAREAANIMATION 0x1043
#endif

namespace zt::host::win32 {

UINT TaskbarCreatedMessage() {
    // Windows picks the number at run time and gives the same one to each program that registers
    // this text; the static asks only once.
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

UINT TaskbarButtonCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

std::optional<LRESULT> HandleWindowMessage(HostEvents& events, TrayIcon& tray, HWND window, UINT message,
                                           WPARAM wparam, LPARAM lparam) {
    if (message == ShowRequestMessage()) {
        events.showRequested();
        return 0;
    }
    // A failed registration gives 0, which is also WM_NULL; without the check such a message would
    // pass for this event.
    if (TaskbarButtonCreatedMessage() != 0 && message == TaskbarButtonCreatedMessage()) {
        events.taskbarButtonCreated();
        return std::nullopt;
    }
    if (TaskbarCreatedMessage() != 0 && message == TaskbarCreatedMessage()) {
        return events.taskbarCreated() ? std::optional<LRESULT>(0) : std::nullopt;
    }
    switch (message) {
        case WM_CLOSE:
            // A result of 0 keeps the window open; a message passed on to the default handling
            // destroys it.
            return events.closeRequested() ? std::optional<LRESULT>(0) : std::nullopt;
        case WM_SETTINGCHANGE:
            // "Show animations in Windows" was switched: read it anew. Everyone else still hears it.
            if (wparam == SPI_SETCLIENTAREAANIMATION) {
                events.animationSettingChanged(ClientAreaAnimationsOff());
            }
            return std::nullopt;
        case WM_GETMINMAXINFO: {
            const UINT dpi = GetDpiForWindow(window);
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            // At 144 DPI the smallest window is 540 by 840 pixels.
            info->ptMinTrackSize.x = MulDiv(kMinimumTrackWidth, static_cast<int>(dpi), 96);
            info->ptMinTrackSize.y = MulDiv(kMinimumTrackHeight, static_cast<int>(dpi), 96);
            return 0;
        }
        case kTrayCallbackMessage:
            // The low word holds the mouse, keyboard or balloon event that happened at the icon.
            switch (LOWORD(lparam)) {
                case WM_CONTEXTMENU:
                case WM_RBUTTONUP:
                    if (const std::optional<TrayMenuItem> item = tray.PopupMenu()) {
                        events.trayMenuChosen(*item);
                    }
                    break;
                case WM_LBUTTONUP:
                case NIN_SELECT:
                case NIN_KEYSELECT:
                    events.trayActivated();
                    break;
                case NIN_BALLOONUSERCLICK:
                    events.balloonClicked();
                    break;
                default:
                    break;
            }
            return 0;
        default:
            return std::nullopt;
    }
}

}  // namespace zt::host::win32
