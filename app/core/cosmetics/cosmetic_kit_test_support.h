#pragma once
// Helpers for the tests of the drawing kit: draining the sprite registry and drawing into images.

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>

#include "core/cosmetics/shader_images.h"

namespace zt::cosmetics::testing {

// Turns the event loop until no sprite is pending (at most `turns` turns).
inline void drainSprites(int turns = 200) {
    for (int i = 0; i < turns && ShaderImages::instance().pendingCount() > 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

inline QImage transparentImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

}  // namespace zt::cosmetics::testing
