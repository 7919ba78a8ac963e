/*
 * Builds the outlines of a dozen icons as vector paths in a 24 × 24 space, with y growing
 * downwards. A single switch picks the builder for a glyph, and the local helpers compose each
 * picture from lines, curves and circles. Open lines enclose no area, so every part is stroked
 * before `united` merges it with the others into one path. Nothing is kept between calls, so each
 * request builds its path afresh.
 */
#include "core/widgets/glyphs_earn_shapes.h"

#include "core/widgets/glyph_paths.h"

namespace zt {

namespace {

using glyph_paths::circle;
using glyph_paths::stroked;

QPainterPath ring(qreal cx, qreal cy, qreal r) {
    return stroked(circle(cx, cy, r));
}

// `half` is the arm length from the centre, so 3 gives a cross 6 units wide before stroking.
QPainterPath plus(qreal cx, qreal cy, qreal half) {
    QPainterPath p;
    p.moveTo(cx - half, cy);
    p.lineTo(cx + half, cy);
    p.moveTo(cx, cy - half);
    p.lineTo(cx, cy + half);
    return stroked(p);
}

QPainterPath smile() {
    QPainterPath mouth;
    // The curve reaches only halfway to its control point: with ends at y 14 and control at 18,
    // the mouth bottoms out at 16.
    mouth.moveTo(8, 14);
    mouth.quadTo(12, 18, 16, 14);
    return ring(12, 12, 9).united(stroked(mouth)).united(circle(9, 9.5, 1.3)).united(circle(15, 9.5, 1.3));
}

QPainterPath photoLibrary() {
    QPainterPath front;
    front.addRoundedRect(QRectF(7, 3, 14, 14), 1.5, 1.5);
    QPainterPath back;
    // An L rather than a second frame: it runs 14 units each way, like the front's sides, but sits
    // 4 left and 4 down, so no hidden edges show through.
    back.moveTo(3, 7);
    back.lineTo(3, 21);
    back.lineTo(17, 21);
    QPainterPath hills;
    hills.moveTo(9, 15);
    hills.lineTo(12.5, 10.5);
    hills.lineTo(15, 13.5);
    hills.lineTo(16.5, 12);
    hills.lineTo(19, 15);
    return stroked(front).united(stroked(back)).united(stroked(hills, 1.4));
}

QPainterPath infinity() {
    QPainterPath p;
    // The controls on either side of the centre lie opposite each other, (9.5, 15.5) and (14.5,
    // 8.5), so the strands cross without a kink. Move one and its partner must move too.
    p.moveTo(12, 12);
    p.cubicTo(9.5, 8.5, 4, 8, 4, 12);
    p.cubicTo(4, 16, 9.5, 15.5, 12, 12);
    p.cubicTo(14.5, 8.5, 20, 8, 20, 12);
    p.cubicTo(20, 16, 14.5, 15.5, 12, 12);
    return stroked(p, 2);
}

QPainterPath arrowForward() {
    QPainterPath p;
    p.moveTo(4, 12);
    p.lineTo(19, 12);
    p.moveTo(13, 6);
    p.lineTo(19, 12);
    p.lineTo(13, 18);
    return stroked(p, 2);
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
    return stroked(horn).united(stroked(handle)).united(stroked(waves, 1.6));
}

QPainterPath groupAdd() {
    QPainterPath person;
    person.addEllipse(QPointF(9, 8), 3.2, 3.2);
    QPainterPath body;
    body.moveTo(3, 20);
    body.cubicTo(3, 14, 15, 14, 15, 20);
    return stroked(person).united(stroked(body)).united(plus(19, 9, 3));
}

QPainterPath chainLink() {
    QPainterPath a;
    // The radius is half the height of 7, which makes the ends full half circles.
    a.addRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
    QPainterPath b;
    b.addRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
    QPainterPath bar;
    bar.moveTo(8.5, 12);
    bar.lineTo(15.5, 12);
    return stroked(a).united(stroked(b)).united(stroked(bar));
}

QPainterPath addPhoto() {
    QPainterPath frame;
    // The frame stays open from (15, 5) to (19, 11) to leave room for the plus, whose arms span x
    // 16.4 to 21.6 and y 2.4 to 7.6.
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
    return stroked(frame).united(stroked(hills, 1.4)).united(plus(19, 5, 2.6));
}

QPainterPath checkRing() {
    QPainterPath tick;
    tick.moveTo(7.5, 12.5);
    tick.lineTo(10.5, 15.5);
    tick.lineTo(16.5, 9);
    return ring(12, 12, 9).united(stroked(tick, 2));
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
        // A glyph without a case here yields an empty path, and the compiler gives no usual
        // missing-case warning because of this default.
        default:
            return {};
    }
}

}  // namespace zt
