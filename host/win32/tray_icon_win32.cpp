/*
 * Keeps one notification area icon for a window, with its balloons and its menu. Add and Update
 * both go through Send, which loads the small icon on first use and stores the labels that
 * PopupMenu shows later. The shown_ flag, set once the shell has taken the add, turns a repeated
 * Add into an update and keeps Update and Remove from calling the shell without an icon.
 */
#include "host/win32/tray_icon_win32.h"

#include <algorithm>

#include "host/win32/win32_api.h"
#include "host/win32/win32_text.h"

namespace zt::host::win32 {

namespace {

// Copies `text` into a fixed field, cut to leave room for the ending zero.
template <std::size_t N>
void CopyField(wchar_t (&field)[N], const std::wstring& text) {
    // A 200-unit text for a 128-unit field is cut to 127 units, with the zero at index 127.
    const std::size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), n, field);
    field[n] = L'\0';
}

// The shell knows the icon by window and id together, so every call has to carry the same pair.
NOTIFYICONDATAW IconData(HWND window, UINT flags) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kTrayIconId;
    data.uFlags = flags;
    return data;
}

}  // namespace

HICON LoadAppIcon(int pixels) {
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconResource), IMAGE_ICON,
                             pixels, pixels, LR_DEFAULTCOLOR);
    if (icon == nullptr) {
        // Shared system icons must not be destroyed: hand out a copy.
        HICON shared = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(32512), IMAGE_ICON, pixels,
                                                     pixels, LR_SHARED | LR_DEFAULTCOLOR));
        return shared != nullptr ? CopyIcon(shared) : nullptr;
    }
    return static_cast<HICON>(icon);
}

TrayIcon::~TrayIcon() {
    Remove();
    if (trayIcon_ != nullptr) {
        DestroyIcon(trayIcon_);
    }
    if (balloonIcon_ != nullptr) {
        DestroyIcon(balloonIcon_);
    }
}

bool TrayIcon::Send(DWORD command, const TrayTexts& texts) {
    // Under version 4 the shell shows the standard tooltip only when NIF_SHOWTIP is given.
    NOTIFYICONDATAW data = IconData(window_, NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
    data.uCallbackMessage = kTrayCallbackMessage;
    // A failed load leaves null here, so the next call tries again.
    if (trayIcon_ == nullptr) {
        trayIcon_ = LoadAppIcon(GetSystemMetrics(SM_CXSMICON));
    }
    data.hIcon = trayIcon_;
    CopyField(data.szTip, FromU16(texts.tooltip));
    openLabel_ = FromU16(texts.openLabel);
    quitLabel_ = FromU16(texts.quitLabel);
    return Shell_NotifyIconW(command, &data) != FALSE;
}

bool TrayIcon::Add(const TrayTexts& texts) {
    if (shown_) {
        return Update(texts);
    }
    if (!Send(NIM_ADD, texts)) {
        return false;
    }
    // The version belongs to the added icon, so it is set after each NIM_ADD; it changes how the
    // callback message packs its parameters.
    NOTIFYICONDATAW version = IconData(window_, 0);
    version.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &version);
    shown_ = true;
    return true;
}

bool TrayIcon::Update(const TrayTexts& texts) {
    return shown_ && Send(NIM_MODIFY, texts);
}

void TrayIcon::Remove() {
    if (shown_) {
        NOTIFYICONDATAW data = IconData(window_, 0);
        Shell_NotifyIconW(NIM_DELETE, &data);
        shown_ = false;
    }
}

bool TrayIcon::ShowBalloon(const BalloonText& text) {
    NOTIFYICONDATAW data = IconData(window_, NIF_INFO);
    CopyField(data.szInfoTitle, FromU16(text.title));
    CopyField(data.szInfo, FromU16(text.body));
    data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
    if (balloonIcon_ == nullptr) {
        balloonIcon_ = LoadAppIcon(2 * GetSystemMetrics(SM_CXICON));
    }
    data.hBalloonIcon = balloonIcon_;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void TrayIcon::WithdrawBalloon() {
    // NIF_INFO with the zeroed, empty szInfo takes the balloon down.
    NOTIFYICONDATAW data = IconData(window_, NIF_INFO);
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

std::optional<TrayMenuItem> TrayIcon::PopupMenu() {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return std::nullopt;
    }
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(TrayMenuItem::Open), openLabel_.c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(TrayMenuItem::Quit), quitLabel_.c_str());
    SetMenuDefaultItem(menu, static_cast<UINT>(TrayMenuItem::Open), FALSE);
    POINT cursor{};
    GetCursorPos(&cursor);
    // Unless its owner window is in the foreground, the menu would stay open when the user clicks
    // elsewhere.
    SetForegroundWindow(window_);
    // TPM_RETURNCMD makes the call return the chosen item's id instead of sending WM_COMMAND, and
    // 0 when the menu is dismissed.
    const int chosen =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTALIGN | TPM_RIGHTBUTTON, cursor.x,
                       cursor.y, 0, window_, nullptr);
    DestroyMenu(menu);
    if (chosen == static_cast<int>(TrayMenuItem::Open)) {
        return TrayMenuItem::Open;
    }
    if (chosen == static_cast<int>(TrayMenuItem::Quit)) {
        return TrayMenuItem::Quit;
    }
    return std::nullopt;
}

}  // namespace zt::host::win32
