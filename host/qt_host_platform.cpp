#include "host/qt_host_platform.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace zt::host {

namespace {

// Qt reports screens in device-independent pixels; the platform logic works in device pixels.
PixelRect devicePixels(const QScreen& screen, const QRect& rect) {
    const double ratio = screen.devicePixelRatio();
    return PixelRect{int(std::lround(rect.left() * ratio)), int(std::lround(rect.top() * ratio)),
                     int(std::lround((rect.x() + rect.width()) * ratio)),
                     int(std::lround((rect.y() + rect.height()) * ratio))};
}

}  // namespace

PixelRect QtHostPlatform::primaryWorkArea() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return PixelRect{0, 0, int(kDefaultWidth), int(kDefaultHeight)};
    }
    return devicePixels(*screen, screen->availableGeometry());
}

double QtHostPlatform::dpiAt(int x, int y) const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const PixelRect area = devicePixels(*screen, screen->geometry());
        if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
            return 96.0 * screen->devicePixelRatio();
        }
    }
    return primary != nullptr ? 96.0 * primary->devicePixelRatio() : 96.0;
}

}  // namespace zt::host
