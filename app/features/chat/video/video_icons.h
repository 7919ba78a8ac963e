#pragma once
// The few icons of the video views the shared glyph set lacks.

#include <QColor>
#include <QRectF>

class QPainter;

namespace zt {

enum class VideoIcon { fullScreen, soundOn, soundOff, movie, close, pause };

void paintVideoIcon(QPainter& painter, VideoIcon icon, const QRectF& box, const QColor& colour);

}  // namespace zt
