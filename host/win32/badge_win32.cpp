/*
 * Draws the count into an in-memory bitmap, turns that into an icon and hands it to the taskbar
 * button. Apply makes the taskbar interface on its first successful call and keeps it, while the
 * icon is drawn anew and destroyed on each call. COM must be initialized on the calling thread
 * before Apply.
 */
#include "host/win32/badge_win32.h"

#include "host/taskbar_badge.h"
#include "host/win32/win32_api.h"
#include "host/win32/win32_text.h"

namespace zt::host::win32 {

namespace {

// Started on the first drawing and kept for the life of the process.
bool EnsureGdiplus() {
    static ULONG_PTR token = 0;
    static bool started = false;
    // A failed start leaves the flag false, so the next drawing tries again.
    if (!started) {
        Gdiplus::GdiplusStartupInput input;
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }
    return started;
}

}  // namespace

HICON DrawBadgeIcon(int count, int dpi) {
    if (count <= 0 || !EnsureGdiplus()) {
        return nullptr;
    }
    const int side = badgeSide(dpi);
    // Declared outside the block, so that the icon outlives the GDI+ objects it is made from.
    HICON icon = nullptr;
    {
        Gdiplus::Bitmap bitmap(side, side, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(&bitmap);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        // The corners outside the disc keep this zero alpha, which makes the icon round.
        graphics.Clear(Gdiplus::Color(0, 0, 0, 0));

        Gdiplus::SolidBrush disc{Gdiplus::Color(kBadgeDiscArgb)};
        graphics.FillEllipse(&disc, 0, 0, side, side);

        // "Segoe UI" is on every supported Windows; a system without it (a trimmed image, a
        // compatibility layer) still gets a readable label in some installed sans-serif face.
        Gdiplus::FontFamily segoe(L"Segoe UI");
        Gdiplus::InstalledFontCollection installed;
        Gdiplus::FontFamily any;
        // Points at one of the families in this scope or at the generic one; it stays on the first
        // choice when no other is found.
        const Gdiplus::FontFamily* family = &segoe;
        if (!segoe.IsAvailable()) {
            const Gdiplus::FontFamily* generic = Gdiplus::FontFamily::GenericSansSerif();
            INT found = 0;
            if (generic != nullptr && generic->IsAvailable()) {
                family = generic;
            } else if (installed.GetFamilies(1, &any, &found) == Gdiplus::Ok && found == 1) {
                family = &any;
            }
        }
        // The size is in pixels of the bitmap, so the unit must be too, or GDI+ would scale it
        // again.
        Gdiplus::Font font(family, static_cast<Gdiplus::REAL>(badgeFontPixels(count, side)),
                           Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        Gdiplus::SolidBrush white{Gdiplus::Color(kBadgeTextArgb)};
        const std::wstring label = FromU16(badgeLabel(count));
        const Gdiplus::RectF layout(0, 0, static_cast<Gdiplus::REAL>(side), static_cast<Gdiplus::REAL>(side));
        graphics.DrawString(label.c_str(), static_cast<INT>(label.size()), &font, layout, &format, &white);
        // Finishes pending drawing before the bitmap is read for the icon.
        graphics.Flush();
        if (bitmap.GetHICON(&icon) != Gdiplus::Ok) {
            icon = nullptr;
        }
    }
    return icon;
}

// Drops the interface only; an overlay already on the button is not removed here.
TaskbarBadge::~TaskbarBadge() {
    if (list_ != nullptr) {
        list_->Release();
    }
}

bool TaskbarBadge::Apply(HWND window, int count, int dpi, const std::wstring& description) {
    if (list_ == nullptr) {
        ITaskbarList3* list = nullptr;
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                    reinterpret_cast<void**>(&list)))) {
            return false;
        }
        // The interface must be initialized before other calls. It is stored only after that
        // succeeds, so a non-null list_ is always ready for use.
        if (FAILED(list->HrInit())) {
            list->Release();
            return false;
        }
        list_ = list;
    }
    // A null icon takes the overlay away.
    HICON icon = count > 0 ? DrawBadgeIcon(count, dpi) : nullptr;
    list_->SetOverlayIcon(window, icon, description.c_str());
    if (icon != nullptr) {
        // The taskbar works with its own copy, so the icon can go at once; otherwise each update
        // would leak one.
        DestroyIcon(icon);
    }
    return true;
}

}  // namespace zt::host::win32
