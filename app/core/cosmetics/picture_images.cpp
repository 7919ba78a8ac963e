#include "core/cosmetics/picture_images.h"

#include <QGuiApplication>
#include <QWindow>
#include <cmath>

#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

double PictureImages::ratioOf(const canvas::Canvas& canvas) {
    const QTransform m = canvas.getTransform();
    const double scale = std::sqrt(m.m11() * m.m11() + m.m12() * m.m12());
    double ratio = canvas.deviceScale();
    if (ratio == 1.0 && qGuiApp != nullptr) {
        const auto windows = QGuiApplication::topLevelWindows();
        if (!windows.isEmpty()) {
            ratio = windows.first()->devicePixelRatio();
        }
    }
    return scale * ratio;
}

}  // namespace zt::cosmetics
