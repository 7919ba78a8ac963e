#pragma once
// The pieces every glyph table builds its shapes from, in the 24 × 24 design units of glyphs.h: a
// stroke with round joins, a filled disc and a straight segment. One copy, so that the tables stroke
// and round alike.

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointF>

namespace zt::glyph_paths {

// The area a pen of `width` covers along `path`, with round joins and the given caps.
inline QPainterPath stroked(const QPainterPath& path, qreal width = 1.8, Qt::PenCapStyle cap = Qt::RoundCap) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

// A filled disc centred at (cx, cy).
inline QPainterPath circle(qreal cx, qreal cy, qreal r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

// The open segment from (x1, y1) to (x2, y2), to be stroked.
inline QPainterPath line(qreal x1, qreal y1, qreal x2, qreal y2) {
    QPainterPath p;
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
    return p;
}

}  // namespace zt::glyph_paths
