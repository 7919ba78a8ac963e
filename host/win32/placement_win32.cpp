/*
 * Moves a window's placement between the system, a plain record and the registry. GetPlacement and
 * SetPlacement convert between the record and the system's structure, while the registry functions
 * handle raw bytes and leave judging them to the caller. Failures come back as an empty optional
 * or false, with nothing logged.
 */
#include "host/win32/placement_win32.h"

namespace zt::host::win32 {

namespace {

WINDOWPLACEMENT ToSystem(const WindowPlacementRecord& r) {
    WINDOWPLACEMENT p{};
    // Windows needs its own structure size here, so the record's length is not passed on.
    p.length = sizeof(WINDOWPLACEMENT);
    p.flags = r.flags;
    p.showCmd = r.showCommand;
    p.ptMinPosition = POINT{r.minX, r.minY};
    p.ptMaxPosition = POINT{r.maxX, r.maxY};
    p.rcNormalPosition = RECT{r.normal.left, r.normal.top, r.normal.right, r.normal.bottom};
    return p;
}

}  // namespace

static_assert(sizeof(WINDOWPLACEMENT) == kPlacementSize, "the stored record is the system's placement");

std::optional<std::vector<std::uint8_t>> ReadPlacementValue(const wchar_t* key) {
    // The first call has no buffer and only asks for the size, which is checked before anything is
    // allocated.
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, kPlacementValue, RRF_RT_REG_BINARY, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size > 4096) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(size);
    if (RegGetValueW(HKEY_CURRENT_USER, key, kPlacementValue, RRF_RT_REG_BINARY, nullptr,
                     bytes.empty() ? nullptr : bytes.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call sets size to what it really copied, which is less if the value shrank in
    // between. One that grew past the buffer makes that call fail.
    bytes.resize(size);
    return bytes;
}

bool WritePlacementValue(const PlacementBytes& bytes, const wchar_t* key) {
    HKEY handle = nullptr;
    // Opens the key, or creates it on the first write.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LSTATUS status = RegSetValueExW(handle, kPlacementValue, 0, REG_BINARY, bytes.data(),
                                          static_cast<DWORD>(bytes.size()));
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

std::optional<WindowPlacementRecord> GetPlacement(HWND window) {
    WINDOWPLACEMENT p{};
    // Must be set before the call, which checks it.
    p.length = sizeof(p);
    if (!GetWindowPlacement(window, &p)) {
        return std::nullopt;
    }
    WindowPlacementRecord r;
    r.length = p.length;
    r.flags = p.flags;
    r.showCommand = p.showCmd;
    r.minX = p.ptMinPosition.x;
    r.minY = p.ptMinPosition.y;
    r.maxX = p.ptMaxPosition.x;
    r.maxY = p.ptMaxPosition.y;
    r.normal = PixelRect{p.rcNormalPosition.left, p.rcNormalPosition.top, p.rcNormalPosition.right,
                         p.rcNormalPosition.bottom};
    return r;
}

bool SetPlacement(HWND window, const WindowPlacementRecord& record) {
    const WINDOWPLACEMENT p = ToSystem(record);
    return SetWindowPlacement(window, &p) != FALSE;
}

bool TouchesAnyMonitor(const PixelRect& rect) {
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    // With this flag the answer is null when no monitor intersects the rectangle; the other flags
    // would fall back to some monitor and make the result always true.
    return MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
}

}  // namespace zt::host::win32
