/*
 * Picks one of four shapes by glyph value and builds it anew on each call. The helpers widen
 * centre lines with stroked before united merges them, since united would take an open line for a
 * closed area.
 */
#include "core/widgets/glyphs_world_shapes.h"

#include <QFont>

#include "core/widgets/glyph_paths.h"

namespace zt {

namespace {

using glyph_paths::stroked;

QPainterPath flag() {
    QPainterPath pole;
    pole.moveTo(6, 21);
    pole.lineTo(6, 4);
    QPainterPath cloth;
    // The cloth is open on its left; both ends lie on the pole at x 6, whose stroke closes it.
    cloth.moveTo(6, 4.5);
    cloth.lineTo(18, 4.5);
    cloth.lineTo(15.5, 8.5);
    cloth.lineTo(18, 12.5);
    cloth.lineTo(6, 12.5);
    return stroked(pole).united(stroked(cloth));
}

QPainterPath compass() {
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 9, 9);
    QPainterPath needle;
    needle.moveTo(15.5, 8.5);
    needle.lineTo(13.2, 13.2);
    needle.lineTo(8.5, 15.5);
    needle.lineTo(10.8, 10.8);
    needle.closeSubpath();
    // The needle goes in filled and once more stroked, which widens it by half a unit all round.
    return stroked(ring).united(needle).united(stroked(needle, 1.0));
}

QPainterPath registeredPerson() {
    QPainterPath head;
    head.addEllipse(QPointF(10, 7.5), 3.6, 3.6);
    QPainterPath body;
    body.moveTo(3.5, 19);
    body.cubicTo(3.5, 14.5, 7, 13, 10, 13);
    // The shoulder stops at x 13 to leave room for the tick, which starts at 14.
    body.cubicTo(11.2, 13, 12.2, 13.2, 13, 13.5);
    QPainterPath tick;
    tick.moveTo(14, 17);
    tick.lineTo(16.2, 19.2);
    tick.lineTo(20.5, 14.8);
    return stroked(head).united(stroked(body)).united(stroked(tick));
}

QPainterPath explicitMark() {
    QPainterPath box;
    box.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
    QPainterPath e;
    e.moveTo(15, 8);
    e.lineTo(9.5, 8);
    e.lineTo(9.5, 16);
    e.lineTo(15, 16);
    e.moveTo(9.5, 12);
    e.lineTo(14, 12);
    return stroked(box).united(stroked(e));
}

}  // namespace

QPainterPath worldGlyphShape(Glyph glyph) {
    switch (glyph) {
        case Glyph::flagOutline:
            return flag();
        case Glyph::explore:
            return compass();
        case Glyph::howToReg:
            return registeredPerson();
        case Glyph::explicitContent:
            return explicitMark();
        default:
            return {};
    }
}

}  // namespace zt
