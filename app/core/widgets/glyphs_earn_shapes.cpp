#include "core/widgets/glyphs_earn_shapes.h"

#include <QPainterPathStroker>

namespace zt {

namespace {

QPainterPath stroke(const QPainterPath& path, qreal width = 1.8) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath ring(qreal cx, qreal cy, qreal r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return stroke(p);
}

QPainterPath disc(qreal cx, qreal cy, qreal r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

QPainterPath plus(qreal cx, qreal cy, qreal half) {
    QPainterPath p;
    p.moveTo(cx - half, cy);
    p.lineTo(cx + half, cy);
    p.moveTo(cx, cy - half);
    p.lineTo(cx, cy + half);
    return stroke(p);
}

QPainterPath smile() {
    QPainterPath mouth;
    mouth.moveTo(8, 14);
    mouth.quadTo(12, 18, 16, 14);
    return ring(12, 12, 9).united(stroke(mouth)).united(disc(9, 9.5, 1.3)).united(disc(15, 9.5, 1.3));
}

QPainterPath photoLibrary() {
    QPainterPath front;
    front.addRoundedRect(QRectF(7, 3, 14, 14), 1.5, 1.5);
    QPainterPath back;
    back.moveTo(3, 7);
    back.lineTo(3, 21);
    back.lineTo(17, 21);
    QPainterPath hills;
    hills.moveTo(9, 15);
    hills.lineTo(12.5, 10.5);
    hills.lineTo(15, 13.5);
    hills.lineTo(16.5, 12);
    hills.lineTo(19, 15);
    return stroke(front).united(stroke(back)).united(stroke(hills, 1.4));
}

QPainterPath infinity() {
    QPainterPath p;
    p.moveTo(12, 12);
    p.cubicTo(9.5, 8.5, 4, 8, 4, 12);
    p.cubicTo(4, 16, 9.5, 15.5, 12, 12);
    p.cubicTo(14.5, 8.5, 20, 8, 20, 12);
    p.cubicTo(20, 16, 14.5, 15.5, 12, 12);
    return stroke(p, 2);
}

QPainterPath arrowForward() {
    QPainterPath p;
    p.moveTo(4, 12);
    p.lineTo(19, 12);
    p.moveTo(13, 6);
    p.lineTo(19, 12);
    p.lineTo(13, 18);
    return stroke(p, 2);
}

QPainterPath megaphone() {
    QPainterPath horn;
    horn.moveTo(4, 9.5);
    horn.lineTo(9, 9.5);
    horn.lineTo(16, 5);
    horn.lineTo(16, 19);
    horn.lineTo(9, 14.5);
    horn.lineTo(4, 14.5);
    horn.closeSubpath();
    QPainterPath handle;
    handle.moveTo(7, 14.5);
    handle.lineTo(8.5, 19.5);
    QPainterPath waves;
    waves.moveTo(19, 12);
    waves.lineTo(21.5, 12);
    waves.moveTo(19, 8);
    waves.lineTo(21, 6.5);
    waves.moveTo(19, 16);
    waves.lineTo(21, 17.5);
    return stroke(horn).united(stroke(handle)).united(stroke(waves, 1.6));
}

QPainterPath groupAdd() {
    QPainterPath person;
    person.addEllipse(QPointF(9, 8), 3.2, 3.2);
    QPainterPath body;
    body.moveTo(3, 20);
    body.cubicTo(3, 14, 15, 14, 15, 20);
    return stroke(person).united(stroke(body)).united(plus(19, 9, 3));
}

QPainterPath chainLink() {
    QPainterPath a;
    a.addRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
    QPainterPath b;
    b.addRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
    QPainterPath bar;
    bar.moveTo(8.5, 12);
    bar.lineTo(15.5, 12);
    return stroke(a).united(stroke(b)).united(stroke(bar));
}

QPainterPath addPhoto() {
    QPainterPath frame;
    frame.moveTo(15, 5);
    frame.lineTo(5, 5);
    frame.lineTo(5, 20);
    frame.lineTo(19, 20);
    frame.lineTo(19, 11);
    QPainterPath hills;
    hills.moveTo(7.5, 17.5);
    hills.lineTo(10.5, 13.5);
    hills.lineTo(12.5, 15.5);
    hills.lineTo(14, 14);
    hills.lineTo(16.5, 17.5);
    return stroke(frame).united(stroke(hills, 1.4)).united(plus(19, 5, 2.6));
}

QPainterPath checkRing() {
    QPainterPath tick;
    tick.moveTo(7.5, 12.5);
    tick.lineTo(10.5, 15.5);
    tick.lineTo(16.5, 9);
    return ring(12, 12, 9).united(stroke(tick, 2));
}

}  // namespace

QPainterPath earnGlyphShape(Glyph glyph) {
    switch (glyph) {
        case Glyph::emojiEmotionsOutline:
            return smile();
        case Glyph::photoLibraryOutline:
            return photoLibrary();
        case Glyph::allInclusive:
            return infinity();
        case Glyph::arrowForward:
            return arrowForward();
        case Glyph::addCircleOutline:
            return ring(12, 12, 9).united(plus(12, 12, 4.5));
        case Glyph::campaign:
            return megaphone();
        case Glyph::groupAdd:
            return groupAdd();
        case Glyph::link:
            return chainLink();
        case Glyph::addPhoto:
            return addPhoto();
        case Glyph::circleOutline:
            return ring(12, 12, 9);
        case Glyph::checkCircleOutline:
            return checkRing();
        default:
            return {};
    }
}

}  // namespace zt
