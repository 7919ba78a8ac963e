#pragma once
// The few icons of the voice views the shared glyph set lacks: pause, stop circle, microphone.

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace zt {

enum class VoiceIcon { pause, stopCircle, mic };

void paintVoiceIcon(QPainter& painter, VoiceIcon icon, const QRectF& box, const QColor& colour);
QIcon voiceIcon(VoiceIcon icon, const QColor& colour, int size = 24);

}  // namespace zt
