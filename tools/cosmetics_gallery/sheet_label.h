#pragma once
// The small caption the gallery's sheets write under and beside what they show.

#include <QPointF>
#include <QString>

#include "libs/canvas/canvas.h"
#include "libs/canvas/text.h"

namespace zt::cosmetics::review {

inline void sheetLabel(canvas::Canvas& c, const QString& text, QPointF at, canvas::Color colour) {
    canvas::TextStyle style;
    style.fontSize = 11;
    style.color = colour;
    c.drawParagraph(canvas::Paragraph(text, style), at);
}

}  // namespace zt::cosmetics::review
