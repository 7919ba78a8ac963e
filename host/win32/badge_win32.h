#pragma once
// The taskbar badge on Windows: the picture drawn with GDI+ and set as the overlay icon of the main
// window's taskbar button.

#include <string>

#include "host/win32/win32_api.h"

namespace zt::host::win32 {

// The badge for `count` (1 to 999) at `dpi` as an icon the caller destroys; null when GDI+ cannot
// start or the picture cannot be made.
HICON DrawBadgeIcon(int count, int dpi);

class TaskbarBadge {
public:
    TaskbarBadge() = default;
    ~TaskbarBadge();
    TaskbarBadge(const TaskbarBadge&) = delete;
    TaskbarBadge& operator=(const TaskbarBadge&) = delete;

    // Shows the badge for `count` on `window`'s taskbar button, or removes it at 0. False when the
    // taskbar list cannot be made now (before the taskbar exists, say): the next call tries again.
    bool Apply(HWND window, int count, int dpi, const std::wstring& description);

private:
    ITaskbarList3* list_ = nullptr;
};

}  // namespace zt::host::win32
