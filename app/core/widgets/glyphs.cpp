/*
 * Turns a Glyph into one filled area in 24 × 24 design units and paints it in a single colour.
 * Strokes are turned into areas too, so one brush fill draws a whole icon. paintGlyph scales the
 * painter to the box and offers the glyph to KeptGlyphs, which lays ready pixels; where that
 * declines, it fills the path itself. Both routes take the path from keptShapeOf, which calls
 * shapeOf on first use and shares its results between threads under a lock, while the pixels are
 * kept per thread. glyphIcon and the GlyphIcon widget paint through paintGlyph as well.
 */
#include "core/widgets/glyphs.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <cmath>
#include <list>

#include "core/widgets/glyph_paths.h"
#include "core/widgets/glyphs_earn_shapes.h"
#include "core/widgets/glyphs_list_shapes.h"
#include "core/widgets/glyphs_world_shapes.h"

namespace zt {

namespace {

using glyph_paths::circle;
using glyph_paths::line;
using glyph_paths::stroked;

// The tail starts at y = 15, inside the box that ends at 17, so the union is one contour and the
// outlined bubble shows no seam between the two.
QPainterPath bubble() {
    QPainterPath p;
    p.addRoundedRect(QRectF(3, 3, 18, 14), 3, 3);
    QPainterPath tail;
    tail.moveTo(6, 15);
    tail.lineTo(6, 21);
    tail.lineTo(11, 16.5);
    tail.closeSubpath();
    return p.united(tail);
}

// Open lines for the caller to stroke at its own width. The ellipse touches a circle of radius 9
// at the poles, and the upper and lower lines stop just inside that circle: at 4.5 from the centre
// it is about 7.8 wide to each side, from 4.2 to 19.8, and the lines run from 4.6 to 19.4.
QPainterPath globeLines() {
    QPainterPath lines;
    lines.addEllipse(QPointF(12, 12), 3.6, 9);
    lines.moveTo(3, 12);
    lines.lineTo(21, 12);
    lines.moveTo(4.6, 7.5);
    lines.lineTo(19.4, 7.5);
    lines.moveTo(4.6, 16.5);
    lines.lineTo(19.4, 16.5);
    return lines;
}

// A person: head and shoulders, with the head centred at (cx, cy) and radius r.
QPainterPath personShape(qreal cx, qreal cy, qreal r) {
    QPainterPath p = circle(cx, cy, r);
    // The body hangs from the head: its top lies 1.5 below it, and it is four radii wide. For (12,
    // 7.5, 3.6) the top is at 12.6, the sides are at 4.8 and 19.2 and the bottom is at about 20.5.
    // The gap does not grow with r; once outlined at 1.8, each stroke takes 0.9 of it, so head and
    // body touch.
    const qreal top = cy + r + 1.5;
    const qreal half = r * 2.0;
    QPainterPath body;
    body.moveTo(cx - half, top + r * 2.2);
    body.lineTo(cx - half, top + r * 1.2);
    body.cubicTo(cx - half, top, cx - half * 0.45, top, cx, top);
    body.cubicTo(cx + half * 0.45, top, cx + half, top, cx + half, top + r * 1.2);
    body.lineTo(cx + half, top + r * 2.2);
    body.closeSubpath();
    return p.united(body);
}

// A four-pointed sparkle centred at (cx, cy) with half-size r.
QPainterPath sparkle(qreal cx, qreal cy, qreal r) {
    // The control points sit only 0.18 r from the centre on each axis, which pulls the sides
    // inward. The middle of a side passes at 0.34 r on both axes, where a straight side would pass
    // at 0.5 r.
    QPainterPath p;
    p.moveTo(cx, cy - r);
    p.quadTo(cx + r * 0.18, cy - r * 0.18, cx + r, cy);
    p.quadTo(cx + r * 0.18, cy + r * 0.18, cx, cy + r);
    p.quadTo(cx - r * 0.18, cy + r * 0.18, cx - r, cy);
    p.quadTo(cx - r * 0.18, cy - r * 0.18, cx, cy - r);
    p.closeSubpath();
    return p;
}

// One large sparkle with two small ones to its right, merged into a single area so that both the
// filled and the outlined glyph can use it.
QPainterPath sparkles() {
    return sparkle(10, 13, 7.5).united(sparkle(18.5, 5.5, 3.2)).united(sparkle(18.5, 18.5, 2.6));
}

// Half of the stroke falls outside the shape: a circle of radius 9 reaches 9.9 from its centre,
// still inside the 12 units there are on each side.
QPainterPath outline(const QPainterPath& shape) {
    return stroked(shape, 1.8);
}

// A picture: the rounded frame and the filled hills, which the picture glyphs mark further.
QPainterPath framedHills() {
    QPainterPath frame;
    frame.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
    QPainterPath hills;
    hills.moveTo(6.5, 17);
    hills.lineTo(10, 12.5);
    hills.lineTo(12.5, 15.5);
    hills.lineTo(15, 12);
    hills.lineTo(18, 17);
    hills.closeSubpath();
    return stroked(frame, 1.8).united(hills);
}

// The area to fill for a glyph, in 24 × 24 design units.
QPainterPath shapeOf(Glyph glyph) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // value without one. Each case returns; a value that matches none falls through to the empty
    // path at the end.
    switch (glyph) {
        case Glyph::pushPin:
        case Glyph::pushPinFilled:
        case Glyph::notificationsOff:
        case Glyph::notificationsActive:
        case Glyph::archive:
        case Glyph::unarchive:
        case Glyph::settings:
        case Glyph::markChatRead:
        case Glyph::mail:
        case Glyph::hourglass:
        case Glyph::folder:
        case Glyph::folderOff:
        case Glyph::createNewFolder:
        case Glyph::driveFileMove:
        case Glyph::deleteForever:
        case Glyph::deleteSweep:
        case Glyph::sort:
        case Glyph::menuBook:
        case Glyph::infoOutline:
        case Glyph::helpOutline:
        case Glyph::mapOutline:
        case Glyph::searchOff:
        case Glyph::alternateEmail:
        case Glyph::favorite:
        case Glyph::description:
        case Glyph::fileOutline:
        case Glyph::save:
        case Glyph::apps:
        case Glyph::storefront:
        case Glyph::schedule:
        case Glyph::gradient:
        case Glyph::wallpaper:
        case Glyph::opacity:
        case Glyph::attachFile:
        case Glyph::wavingHand:
        case Glyph::psychology:
            // This group is only forwarded. The path that comes back is kept by keptShapeOf just
            // like the ones built here.
            return listGlyphShape(glyph);
        case Glyph::emojiEmotionsOutline:
        case Glyph::photoLibraryOutline:
        case Glyph::allInclusive:
        case Glyph::arrowForward:
        case Glyph::addCircleOutline:
        case Glyph::campaign:
        case Glyph::groupAdd:
        case Glyph::link:
        case Glyph::addPhoto:
        case Glyph::circleOutline:
        case Glyph::checkCircleOutline:
            return earnGlyphShape(glyph);
        case Glyph::flagOutline:
        case Glyph::explore:
        case Glyph::howToReg:
        case Glyph::explicitContent:
            return worldGlyphShape(glyph);
        case Glyph::publicOff: {
            // The globe with a slash through it, the slash cut clear of the lines it crosses.
            const QPainterPath slash = stroked(line(4, 4, 20, 20), 1.8);
            // The outer circle is stroked a little heavier than the lines inside it, 1.8 against
            // 1.5.
            const QPainterPath globe = outline(circle(12, 12, 9)).united(stroked(globeLines(), 1.5));
            // The cut is 4.2 wide and the slash 1.8, which leaves 1.2 clear on either side. The
            // cut has to come before the union, or it would remove the slash too.
            return globe.subtracted(stroked(line(4, 4, 20, 20), 4.2)).united(slash);
        }
        case Glyph::personOff: {
            // Built like publicOff: the wide cut first, then the narrow slash laid into it.
            const QPainterPath person = outline(personShape(12, 7.5, 3.6));
            return person.subtracted(stroked(line(4, 4, 20, 20), 4.2))
                .united(stroked(line(4, 4, 20, 20), 1.8));
        }
        case Glyph::callSplit: {
            // One path splitting in two, arrowheads at both ends.
            QPainterPath paths;
            // Each branch ends inside its arrowhead, far enough from the edges for the round cap
            // of 0.9 to stay hidden: (6, 5) is about 1.06 from the slanted side of the left head.
            paths.moveTo(12, 21);
            paths.lineTo(12, 12);
            paths.lineTo(6, 5);
            paths.moveTo(12, 12);
            paths.lineTo(18, 5);
            QPainterPath heads;
            heads.moveTo(3.5, 3.5);
            heads.lineTo(9, 3.5);
            heads.lineTo(3.5, 9);
            heads.closeSubpath();
            heads.moveTo(20.5, 3.5);
            heads.lineTo(15, 3.5);
            heads.lineTo(20.5, 9);
            heads.closeSubpath();
            return stroked(paths, 1.8).united(heads);
        }
        case Glyph::systemUpdate: {
            QPainterPath body;
            body.addRoundedRect(QRectF(6.5, 2, 11, 20), 2, 2);
            // The shaft and the head are two subpaths that meet at (12, 15). moveTo lifts the pen
            // between them, so no line joins the shaft's end to the head's left tip.
            QPainterPath arrow;
            arrow.moveTo(12, 7);
            arrow.lineTo(12, 15);
            arrow.moveTo(9, 12);
            arrow.lineTo(12, 15);
            arrow.lineTo(15, 12);
            return outline(body).united(stroked(arrow, 1.6));
        }
        case Glyph::chatBubbleOutline:
            return outline(bubble());
        case Glyph::chatBubble:
            return bubble();
        case Glyph::publicOutline:
            return outline(circle(12, 12, 9)).united(stroked(globeLines(), 1.5));
        case Glyph::publicFilled:
            // The lines are cut out of the disc, so whatever lies behind the icon shows through
            // them.
            return circle(12, 12, 9.6).subtracted(stroked(globeLines(), 1.4));
        case Glyph::personOutline:
            return outline(personShape(12, 7.5, 3.6));
        case Glyph::person:
            // The head is slightly larger than in the outlined person, 3.8 against 3.6, as no
            // stroke widens this one.
            return personShape(12, 7.5, 3.8);
        case Glyph::peopleOutline:
            // The shoulders overlap between x = 10 and 14.5. Each person is outlined before the
            // union, so both contours stay visible there; the filled pair below melts into one
            // silhouette instead.
            return outline(personShape(8.5, 8, 3)).united(outline(personShape(16, 8, 3)));
        case Glyph::people:
            return personShape(8.5, 8, 3.1).united(personShape(16, 8, 3.1));
        case Glyph::groupOutline:
            // The middle person is larger and stands higher than the two beside it, and each is
            // outlined on its own so that crossing contours remain.
            return outline(personShape(12, 7, 3))
                .united(outline(personShape(5, 9.5, 2.2)))
                .united(outline(personShape(19, 9.5, 2.2)));
        case Glyph::group:
            return personShape(12, 7, 3.1).united(personShape(5, 9.5, 2.3)).united(personShape(19, 9.5, 2.3));
        case Glyph::search: {
            QPainterPath handle;
            // The handle starts about 6.4 from the centre of the lens, within the ring's stroke
            // that covers 5 to 7. The two therefore join, and the handle's round end does not poke
            // into the lens.
            handle.moveTo(14.5, 14.5);
            handle.lineTo(20, 20);
            return stroked(circle(10, 10, 6), 2).united(stroked(handle, 2.6));
        }
        case Glyph::clear: {
            // The two diagonals are separate subpaths of one stroke, so the crossing is a single
            // even area.
            QPainterPath x;
            x.moveTo(6.5, 6.5);
            x.lineTo(17.5, 17.5);
            x.moveTo(17.5, 6.5);
            x.lineTo(6.5, 17.5);
            return stroked(x, 2);
        }
        case Glyph::openInNew: {
            // The box stays open at its upper right, from (11, 4.5) round to (19.5, 13), which is
            // where the arrow leaves it.
            QPainterPath box;
            box.moveTo(11, 4.5);
            box.lineTo(4.5, 4.5);
            box.lineTo(4.5, 19.5);
            box.lineTo(19.5, 19.5);
            box.lineTo(19.5, 13);
            QPainterPath arrow;
            arrow.moveTo(11, 13);
            arrow.lineTo(19.5, 4.5);
            arrow.moveTo(14, 4.5);
            arrow.lineTo(19.5, 4.5);
            arrow.lineTo(19.5, 10);
            return stroked(box, 1.8).united(stroked(arrow, 1.8));
        }
        case Glyph::shield: {
            // The right and left halves mirror each other about x = 12; a change to one curve
            // needs the same change in the other, as 16.3 on the right answers to 7.7 on the left.
            QPainterPath s;
            s.moveTo(12, 2.5);
            s.lineTo(19.5, 5.5);
            s.lineTo(19.5, 11);
            s.cubicTo(19.5, 16, 16.3, 19.6, 12, 21.5);
            s.cubicTo(7.7, 19.6, 4.5, 16, 4.5, 11);
            s.lineTo(4.5, 5.5);
            s.closeSubpath();
            QPainterPath tick;
            tick.moveTo(8.5, 12);
            tick.lineTo(11, 14.5);
            tick.lineTo(15.5, 9.5);
            return stroked(s, 1.8).united(stroked(tick, 1.8));
        }
        case Glyph::copy: {
            QPainterPath back;
            back.addRoundedRect(QRectF(8.5, 3.5, 11, 13), 2, 2);
            // Only the left and lower edges of the second sheet are drawn. The edges hidden behind
            // the other sheet are left out, so nothing has to be cut away.
            QPainterPath front;
            front.moveTo(15.5, 20.5);
            front.lineTo(6.5, 20.5);
            front.cubicTo(5.4, 20.5, 4.5, 19.6, 4.5, 18.5);
            front.lineTo(4.5, 7.5);
            return stroked(back, 1.8).united(stroked(front, 1.8));
        }
        case Glyph::add: {
            QPainterPath plus;
            plus.moveTo(12, 5);
            plus.lineTo(12, 19);
            plus.moveTo(5, 12);
            plus.lineTo(19, 12);
            return stroked(plus, 2.2);
        }
        case Glyph::remove: {
            // The same bar as the horizontal one of add, at the same width, so the two glyphs line
            // up when shown side by side.
            QPainterPath minus;
            minus.moveTo(5, 12);
            minus.lineTo(19, 12);
            return stroked(minus, 2.2);
        }
        case Glyph::refresh: {
            QPainterPath arc;
            // Qt measures arc angles in degrees, anticlockwise from three o'clock. The arc starts
            // at 60 and sweeps 290 to end at 350, which leaves a gap of 70 degrees at the right.
            // arcMoveTo puts the pen on the starting point; without it arcTo would first draw a
            // line from the path's origin.
            arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 60);
            arc.arcTo(QRectF(4.5, 4.5, 15, 15), 60, 290);
            QPainterPath head;
            // The middle point of the head, (16.5, 5.6), lies next to the start of the arc, which
            // is at about (15.8, 5.5).
            head.moveTo(13.5, 2.5);
            head.lineTo(16.5, 5.6);
            head.lineTo(12.6, 7.6);
            return stroked(arc, 2).united(stroked(head, 2));
        }
        case Glyph::autoAwesome:
            return sparkles();
        case Glyph::autoAwesomeOutline:
            return stroked(sparkles(), 1.6);
        case Glyph::cakeOutline: {
            QPainterPath body;
            body.addRoundedRect(QRectF(4, 11, 16, 9.5), 1.5, 1.5);
            QPainterPath icing;
            icing.moveTo(4, 15);
            icing.cubicTo(6, 17, 8, 13, 10, 15);
            icing.cubicTo(12, 17, 14, 13, 16, 15);
            icing.cubicTo(17.5, 16.5, 19, 15, 20, 14.5);
            QPainterPath candle = line(12, 7.5, 12, 11);
            QPainterPath flame;
            // The flame is filled rather than stroked. It ends at 6.2, just above the candle,
            // whose round cap reaches up to 6.6.
            flame.moveTo(12, 2.8);
            flame.cubicTo(13.6, 4.6, 13.4, 6.2, 12, 6.2);
            flame.cubicTo(10.6, 6.2, 10.4, 4.6, 12, 2.8);
            flame.closeSubpath();
            return stroked(body, 1.8).united(stroked(icing, 1.6)).united(stroked(candle, 1.8)).united(flame);
        }
        case Glyph::filterList: {
            QPainterPath lines = line(4, 7, 20, 7);
            // addPath appends a separate subpath, so the bars are not joined to each other. They
            // shrink evenly towards the bottom: 16, 10 and 4 units long, all centred on x = 12.
            lines.addPath(line(7, 12, 17, 12));
            lines.addPath(line(10, 17, 14, 17));
            return stroked(lines, 2);
        }
        case Glyph::forumOutline: {
            QPainterPath back;
            back.addRoundedRect(QRectF(2.5, 3, 13, 10), 2, 2);
            QPainterPath front;
            // The front bubble is an open line that starts right of the back bubble and ends below
            // it, so the hidden corner is simply not drawn. The clearance between the strokes is
            // 1.2 at the right and 0.7 below. The corner at (21.5, 20.5) is its tail.
            front.moveTo(18.5, 8);
            front.lineTo(20, 8);
            front.cubicTo(20.8, 8, 21.5, 8.7, 21.5, 9.5);
            front.lineTo(21.5, 20.5);
            front.lineTo(18, 17);
            front.lineTo(9.5, 17);
            front.cubicTo(8.7, 17, 8, 16.3, 8, 15.5);
            return stroked(back, 1.8).united(stroked(front, 1.8));
        }
        case Glyph::editNote: {
            QPainterPath lines = line(3, 6, 15, 6);
            lines.addPath(line(3, 10.5, 15, 10.5));
            // The last line stops at 10 to leave room for the pen, whose left edge is at 13.
            lines.addPath(line(3, 15, 10, 15));
            QPainterPath pen;
            pen.moveTo(13, 20.5);
            pen.lineTo(13, 18);
            pen.lineTo(19.5, 11.5);
            pen.lineTo(22, 14);
            pen.lineTo(15.5, 20.5);
            pen.closeSubpath();
            return stroked(lines, 1.8).united(stroked(pen, 1.6));
        }
        case Glyph::imageOutline:
            return framedHills().united(circle(9, 8.5, 1.5));
        case Glyph::smartToyOutline: {
            QPainterPath head;
            head.addRoundedRect(QRectF(4.5, 7, 15, 12.5), 3, 3);
            // The antenna runs from the top of the head into the knob, a filled disc around (12,
            // 3.2), so its upper cap is covered.
            QPainterPath antenna = line(12, 3.8, 12, 7);
            QPainterPath ears = line(2.5, 12, 2.5, 15.5);
            ears.addPath(line(21.5, 12, 21.5, 15.5));
            return stroked(head, 1.8)
                .united(stroked(antenna, 1.8))
                .united(stroked(ears, 1.8))
                .united(circle(12, 3.2, 1.3))
                .united(circle(9.2, 12.5, 1.5))
                .united(circle(14.8, 12.5, 1.5))
                .united(stroked(line(9.5, 16.3, 14.5, 16.3), 1.6));
        }
        case Glyph::summarizeOutline: {
            QPainterPath page;
            page.moveTo(14.5, 3.5);
            page.lineTo(5.5, 3.5);
            page.cubicTo(4.4, 3.5, 3.5, 4.4, 3.5, 5.5);
            page.lineTo(3.5, 18.5);
            page.cubicTo(3.5, 19.6, 4.4, 20.5, 5.5, 20.5);
            page.lineTo(18.5, 20.5);
            page.cubicTo(19.6, 20.5, 20.5, 19.6, 20.5, 18.5);
            page.lineTo(20.5, 9.5);
            // Closing the path draws the slanted corner, from (20.5, 9.5) back to (14.5, 3.5).
            page.closeSubpath();
            QPainterPath lines = line(7.5, 11, 16.5, 11);
            lines.addPath(line(7.5, 15, 13.5, 15));
            return stroked(page, 1.8).united(stroked(lines, 1.8));
        }
        case Glyph::brushOutline: {
            QPainterPath handle = line(20.5, 3.5, 11.5, 12.5);
            QPainterPath tip;
            tip.moveTo(10.5, 13.5);
            tip.cubicTo(7.5, 12.5, 5.5, 15, 5.5, 17);
            tip.cubicTo(5.5, 18.5, 4.5, 19.8, 3.5, 20.5);
            tip.cubicTo(7, 21, 11.5, 19.5, 11.5, 15);
            tip.closeSubpath();
            return stroked(handle, 2.2).united(stroked(tip, 1.6));
        }
        case Glyph::diamondOutline: {
            QPainterPath gem;
            // Drawn slightly smaller at the top than the filled diamond, with a line across its
            // widest place at y = 9.5.
            gem.moveTo(6.5, 4.5);
            gem.lineTo(17.5, 4.5);
            gem.lineTo(21, 9.5);
            gem.lineTo(12, 20.5);
            gem.lineTo(3, 9.5);
            gem.closeSubpath();
            return stroked(gem, 1.8).united(stroked(line(3, 9.5, 21, 9.5), 1.6));
        }
        case Glyph::fontDownloadOutline: {
            QPainterPath frame;
            frame.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
            QPainterPath letter;
            letter.moveTo(8, 17);
            letter.lineTo(12, 7);
            letter.lineTo(16, 17);
            return stroked(frame, 1.8)
                .united(stroked(letter, 1.8))
                .united(stroked(line(9.4, 13.5, 14.6, 13.5), 1.6));
        }
        case Glyph::diamond: {
            QPainterPath gem;
            gem.moveTo(7, 4);
            gem.lineTo(17, 4);
            gem.lineTo(21, 9);
            gem.lineTo(12, 20.5);
            gem.lineTo(3, 9);
            gem.closeSubpath();
            return gem;
        }
        case Glyph::history: {
            QPainterPath arc;
            // A negative sweep runs clockwise: from 200 degrees by 320 to 240 degrees, leaving 40
            // degrees open at the lower left. The start lies near (4.5, 14.7), which is where the
            // arrowhead points.
            arc.arcMoveTo(QRectF(4, 4, 16, 16), 200);
            arc.arcTo(QRectF(4, 4, 16, 16), 200, -320);
            QPainterPath hands = line(12, 8, 12, 12);
            // line() leaves the pen at (12, 12), so this continues with the second hand from the
            // centre without a gap.
            hands.lineTo(15, 14);
            QPainterPath head;
            head.moveTo(1.5, 10);
            head.lineTo(4.6, 14.5);
            head.lineTo(7.5, 10.5);
            head.closeSubpath();
            return stroked(arc, 1.8).united(stroked(hands, 1.8)).united(head);
        }
        case Glyph::cart: {
            QPainterPath basket;
            basket.moveTo(2, 4);
            basket.lineTo(5, 4);
            basket.lineTo(7.5, 15);
            basket.lineTo(18.5, 15);
            basket.lineTo(21, 7);
            basket.lineTo(6, 7);
            return stroked(basket, 1.8).united(circle(9, 19, 1.8)).united(circle(17, 19, 1.8));
        }
        case Glyph::volumeUp: {
            // A speaker sounding: its box and cone, then two waves beside it.
            QPainterPath speaker;
            speaker.moveTo(3, 9);
            speaker.lineTo(7, 9);
            speaker.lineTo(12, 4);
            speaker.lineTo(12, 20);
            speaker.lineTo(7, 15);
            speaker.lineTo(3, 15);
            speaker.closeSubpath();
            QPainterPath waves;
            // Both waves are arcs about (12, 12) from -55 to 55 degrees, so they open to the
            // right. The smaller one begins at about x = 14, clear of the cone's edge at 12.
            for (const qreal r : {3.5, 7.0}) {
                const QRectF box(12 - r, 12 - r, 2 * r, 2 * r);
                waves.arcMoveTo(box, -55);
                waves.arcTo(box, -55, 110);
            }
            return speaker.united(stroked(waves, 1.8));
        }
        case Glyph::wifiOff: {
            QPainterPath arcs;
            // The arcs share the dot's centre, (12, 18), and cover 45 to 135 degrees, which is the
            // quarter facing up. The largest one therefore tops out at y = 9.
            for (const qreal r : {9.0, 6.0, 3.0}) {
                arcs.arcMoveTo(QRectF(12 - r, 18 - r, 2 * r, 2 * r), 45);
                arcs.arcTo(QRectF(12 - r, 18 - r, 2 * r, 2 * r), 45, 90);
            }
            return stroked(arcs, 1.8).united(circle(12, 18, 1.5)).united(stroked(line(4, 4, 20, 20), 1.8));
        }
        case Glyph::phone: {
            QPainterPath body;
            body.addRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
            return outline(body).united(stroked(line(10.5, 18.5, 13.5, 18.5), 1.6));
        }
        case Glyph::checkCircle: {
            QPainterPath tick;
            tick.moveTo(7.5, 12.5);
            tick.lineTo(10.5, 15.5);
            tick.lineTo(16.5, 9);
            // The tick is a hole in the disc, not a second colour, so the background shows through
            // it.
            return circle(12, 12, 10).subtracted(stroked(tick, 2.2));
        }
        case Glyph::receipt: {
            QPainterPath slip;
            slip.moveTo(5, 2.5);
            slip.lineTo(19, 2.5);
            slip.lineTo(19, 21.5);
            slip.lineTo(16.5, 20);
            slip.lineTo(14, 21.5);
            slip.lineTo(12, 20);
            slip.lineTo(10, 21.5);
            slip.lineTo(7.5, 20);
            slip.lineTo(5, 21.5);
            slip.closeSubpath();
            QPainterPath lines = line(8.5, 8, 15.5, 8);
            lines.moveTo(8.5, 12);
            lines.lineTo(15.5, 12);
            lines.moveTo(8.5, 16);
            lines.lineTo(13, 16);
            return outline(slip).united(stroked(lines, 1.6));
        }
        case Glyph::gift: {
            QPainterPath box;
            box.addRect(QRectF(4, 11, 16, 10));
            QPainterPath lid;
            lid.addRect(QRectF(2.5, 7, 19, 4));
            // The ribbon is one line down through lid and box; the loops of the bow both leave
            // from its top and come back down to the edge of the lid.
            QPainterPath bow = line(12, 7, 12, 21);
            bow.moveTo(12, 7);
            bow.cubicTo(9, 2, 5, 4, 8, 7);
            bow.moveTo(12, 7);
            bow.cubicTo(15, 2, 19, 4, 16, 7);
            return outline(box).united(outline(lid)).united(stroked(bow, 1.6));
        }
        case Glyph::play: {
            QPainterPath triangle;
            triangle.moveTo(8, 5);
            triangle.lineTo(19, 12);
            triangle.lineTo(8, 19);
            triangle.closeSubpath();
            return triangle;
        }
        case Glyph::block:
            // The slash ends about 8.8 from the centre, within the ring's stroke that covers 8.1
            // to 9.9, so its round caps do not stand out beyond the ring.
            return outline(circle(12, 12, 9)).united(stroked(line(5.8, 5.8, 18.2, 18.2), 1.8));
        case Glyph::rocket: {
            QPainterPath body;
            body.moveTo(12, 2.5);
            body.cubicTo(16, 6, 16, 12, 15, 16);
            body.lineTo(9, 16);
            body.cubicTo(8, 12, 8, 6, 12, 2.5);
            body.closeSubpath();
            QPainterPath fins;
            fins.moveTo(9, 12);
            fins.lineTo(5.5, 16.5);
            fins.lineTo(9, 16);
            fins.moveTo(15, 12);
            fins.lineTo(18.5, 16.5);
            fins.lineTo(15, 16);
            QPainterPath flame = line(12, 18.5, 12, 21.5);
            // The body has to be outlined here: in a filled one, the round window united with it
            // would vanish.
            return outline(body)
                .united(stroked(fins, 1.6))
                .united(stroked(flame, 1.8))
                .united(circle(12, 9, 1.6));
        }
        case Glyph::event: {
            QPainterPath page;
            page.addRoundedRect(QRectF(3.5, 5, 17, 16), 2, 2);
            QPainterPath rings = line(8, 3, 8, 7);
            rings.moveTo(16, 3);
            rings.lineTo(16, 7);
            // The marked day is a filled square, and the rings cross the page's upper edge,
            // reaching from 3 to 7 where that edge is at 5.
            QPainterPath day;
            day.addRect(QRectF(13, 14, 4, 4));
            return outline(page)
                .united(stroked(line(3.5, 9.5, 20.5, 9.5), 1.6))
                .united(stroked(rings, 1.8))
                .united(day);
        }
        case Glyph::casino: {
            QPainterPath die;
            die.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 3, 3);
            QPainterPath pips = circle(8, 8, 1.5);
            // addPath only appends, which is enough for pieces that lie apart. Under the path's
            // default odd-even fill an overlap would become a hole, so overlapping pieces need
            // united() instead.
            pips.addPath(circle(12, 12, 1.5));
            pips.addPath(circle(16, 16, 1.5));
            return outline(die).united(pips);
        }
        case Glyph::tag: {
            QPainterPath hash = line(10, 4, 8, 20);
            hash.moveTo(16, 4);
            hash.lineTo(14, 20);
            hash.moveTo(4.5, 9);
            hash.lineTo(19.5, 9);
            hash.moveTo(4, 15);
            hash.lineTo(19, 15);
            return stroked(hash, 1.8);
        }
        case Glyph::palette: {
            QPainterPath board;
            board.moveTo(12, 3);
            board.cubicTo(6, 3, 3, 7.5, 3, 12);
            board.cubicTo(3, 17, 7, 21, 12, 21);
            board.cubicTo(14, 21, 14, 18.5, 13, 17.5);
            board.cubicTo(12, 16.5, 13, 15, 14.5, 15);
            board.lineTo(17, 15);
            board.cubicTo(19.5, 15, 21, 13.5, 21, 11);
            board.cubicTo(21, 6.5, 17, 3, 12, 3);
            // The dots lie apart from each other and inside the board, which is outlined so that
            // they can be seen.
            QPainterPath dots = circle(7.5, 12, 1.4);
            dots.addPath(circle(9.5, 7.5, 1.4));
            dots.addPath(circle(14.5, 7.5, 1.4));
            dots.addPath(circle(17, 11, 1.4));
            return outline(board).united(dots);
        }
        case Glyph::undo: {
            QPainterPath arc;
            arc.moveTo(5, 10);
            arc.lineTo(15, 10);
            arc.cubicTo(18.5, 10, 20.5, 12.5, 20.5, 15);
            arc.cubicTo(20.5, 17.5, 18.5, 20, 15, 20);
            arc.lineTo(9, 20);
            QPainterPath head;
            head.moveTo(9, 6);
            // The tip of the head is the point the curve starts from, so the two strokes meet
            // there under their round ends.
            head.lineTo(5, 10);
            head.lineTo(9, 14);
            return stroked(arc, 1.8).united(stroked(head, 1.8));
        }
        case Glyph::tune: {
            QPainterPath rails = line(3, 6, 21, 6);
            rails.moveTo(3, 12);
            rails.lineTo(21, 12);
            rails.moveTo(3, 18);
            rails.lineTo(21, 18);
            // The knobs sit at different places along their rails and are wider than the rails,
            // 4.4 against 1.6, so they stand out although everything has one colour.
            QPainterPath knobs = circle(15, 6, 2.2);
            knobs.addPath(circle(8, 12, 2.2));
            knobs.addPath(circle(13, 18, 2.2));
            return stroked(rails, 1.6).united(knobs);
        }
        case Glyph::translate: {
            QPainterPath left = line(3, 6, 12, 6);
            left.moveTo(7.5, 4);
            left.lineTo(7.5, 6);
            left.moveTo(10.5, 6);
            left.cubicTo(9.5, 10, 7, 13, 3.5, 15);
            left.moveTo(5.5, 9);
            left.cubicTo(7, 11.5, 9, 13.5, 11.5, 14.5);
            QPainterPath right;
            right.moveTo(12.5, 21);
            right.lineTo(16.5, 11);
            right.lineTo(20.5, 21);
            right.moveTo(14, 17.5);
            right.lineTo(19, 17.5);
            return stroked(left, 1.6).united(stroked(right, 1.6));
        }
        case Glyph::arrowBack: {
            QPainterPath arrow = line(20, 12, 4.5, 12);
            arrow.moveTo(11, 5.5);
            arrow.lineTo(4.5, 12);
            arrow.lineTo(11, 18.5);
            return stroked(arrow, 2);
        }
        case Glyph::download: {
            QPainterPath arrow = line(12, 4, 12, 15);
            arrow.moveTo(7, 10.5);
            arrow.lineTo(12, 15.5);
            arrow.lineTo(17, 10.5);
            return stroked(arrow, 2).united(stroked(line(5, 19.5, 19, 19.5), 2));
        }
        case Glyph::send: {
            QPainterPath plane;
            plane.moveTo(3, 20.5);
            plane.lineTo(21.5, 12);
            plane.lineTo(3, 3.5);
            // The contour turns in to (15, 12) and out again, which leaves a narrow notch from the
            // tail towards the nose and makes the fold visible in a plain fill.
            plane.lineTo(3, 10.2);
            plane.lineTo(15, 12);
            plane.lineTo(3, 13.8);
            plane.closeSubpath();
            return plane;
        }
        case Glyph::brokenImage: {
            // The frame is two open pieces, interrupted at the left between 13 and 16 and at the
            // right between 11 and 14. The crack starts and ends in the middle of those openings,
            // at 14.5 and 12.5.
            QPainterPath frame;
            frame.moveTo(3.5, 13);
            frame.lineTo(3.5, 3.5);
            frame.lineTo(20.5, 3.5);
            frame.lineTo(20.5, 11);
            frame.moveTo(20.5, 14);
            frame.lineTo(20.5, 20.5);
            frame.lineTo(3.5, 20.5);
            frame.lineTo(3.5, 16);
            QPainterPath crack;
            crack.moveTo(3.5, 14.5);
            crack.lineTo(8, 10);
            crack.lineTo(12, 14);
            crack.lineTo(16, 10);
            crack.lineTo(20.5, 12.5);
            return stroked(frame, 1.8).united(stroked(crack, 1.8));
        }
        case Glyph::hideImageOutline:
            // The slash is laid straight over the picture with no cut around it, and reaches
            // beyond the frame's corners at both ends.
            return framedHills().united(stroked(line(2.5, 2.5, 21.5, 21.5), 2));
        case Glyph::gifBoxOutline: {
            QPainterPath frame;
            frame.addRoundedRect(QRectF(3, 4.5, 18, 15), 2.5, 2.5);
            QPainterPath g;
            g.moveTo(10, 9.5);
            g.lineTo(7, 9.5);
            g.lineTo(7, 14.5);
            g.lineTo(10, 14.5);
            g.lineTo(10, 12.2);
            g.lineTo(8.8, 12.2);
            QPainterPath i = line(12.5, 9.5, 12.5, 14.5);
            QPainterPath f = line(15.5, 9.5, 15.5, 14.5);
            f.moveTo(15.5, 9.5);
            f.lineTo(18, 9.5);
            f.moveTo(15.5, 12);
            f.lineTo(17.5, 12);
            return stroked(frame, 1.8)
                .united(stroked(g, 1.5))
                .united(stroked(i, 1.5))
                .united(stroked(f, 1.5));
        }
        case Glyph::errorOutline: {
            QPainterPath ring;
            ring.addEllipse(QRectF(3.5, 3.5, 17, 17));
            return stroked(ring, 1.8).united(stroked(line(12, 7.5, 12, 13), 2)).united(circle(12, 16.3, 1.2));
        }
        case Glyph::arrowDown: {
            QPainterPath arrow = line(12, 4, 12, 19.5);
            arrow.moveTo(5.5, 13);
            arrow.lineTo(12, 19.5);
            arrow.lineTo(18.5, 13);
            return stroked(arrow, 2);
        }
        case Glyph::share: {
            // The links begin and end inside the discs drawn at their ends, which hide the caps:
            // (7, 12) is 1 from the centre of a disc of radius 2.6.
            QPainterPath links = line(7, 12, 16.5, 6.5);
            links.moveTo(7, 12);
            links.lineTo(16.5, 17.5);
            QPainterPath nodes = circle(6, 12, 2.6);
            nodes.addPath(circle(17.5, 6, 2.6));
            nodes.addPath(circle(17.5, 18, 2.6));
            return stroked(links, 1.6).united(nodes);
        }
        case Glyph::logout: {
            QPainterPath door;
            door.moveTo(11, 4);
            door.lineTo(5, 4);
            door.lineTo(5, 20);
            door.lineTo(11, 20);
            QPainterPath arrow = line(10, 12, 20, 12);
            arrow.moveTo(16.5, 8.5);
            arrow.lineTo(20, 12);
            arrow.lineTo(16.5, 15.5);
            return outline(door).united(stroked(arrow, 1.8));
        }
        case Glyph::bell:
        case Glyph::bellOff: {
            QPainterPath cup;
            cup.moveTo(5, 17);
            cup.lineTo(19, 17);
            cup.lineTo(17.5, 15);
            cup.lineTo(17.5, 10.5);
            cup.cubicTo(17.5, 7, 15, 4.5, 12, 4.5);
            cup.cubicTo(9, 4.5, 6.5, 7, 6.5, 10.5);
            cup.lineTo(6.5, 15);
            cup.closeSubpath();
            QPainterPath clapper = line(10, 20, 14, 20);
            QPainterPath drawn = outline(cup).united(stroked(clapper, 1.8));
            // Both bells share the same cup and clapper; the slash is added on top, without
            // clearing a space around it.
            if (glyph == Glyph::bellOff) {
                drawn = drawn.united(stroked(line(4, 4, 20, 20), 1.8));
            }
            return drawn;
        }
        case Glyph::visibility:
        case Glyph::visibilityOff: {
            QPainterPath eye;
            eye.moveTo(2.5, 12);
            eye.cubicTo(6, 6, 18, 6, 21.5, 12);
            eye.cubicTo(18, 18, 6, 18, 2.5, 12);
            // The eye and the ring within it are outlined separately, so the space between them
            // stays empty. The crossed-out version adds only the slash.
            const QPainterPath open = outline(eye).united(outline(circle(12, 12, 3)));
            return glyph == Glyph::visibility ? open : open.united(stroked(line(4, 4, 20, 20), 1.8));
        }
        case Glyph::moreVert: {
            QPainterPath dots;
            for (const double y : {5.5, 12.0, 18.5}) {
                dots.addEllipse(QPointF(12, y), 2, 2);
            }
            return dots;
        }
        case Glyph::dragHandle: {
            QPainterPath bars = line(4, 8, 20, 8);
            bars.moveTo(4, 12);
            bars.lineTo(20, 12);
            bars.moveTo(4, 16);
            bars.lineTo(20, 16);
            return stroked(bars, 1.8);
        }
        case Glyph::lock: {
            QPainterPath body;
            body.addRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
            QPainterPath shackle;
            shackle.moveTo(8.5, 10.5);
            shackle.lineTo(8.5, 7.5);
            shackle.cubicTo(8.5, 3.5, 15.5, 3.5, 15.5, 7.5);
            shackle.lineTo(15.5, 10.5);
            // The keyhole is cut from the solid body, so the background shows through. The
            // shackle's feet stand on the body's upper edge and merge with it in the union.
            return body.united(stroked(shackle, 1.9)).subtracted(circle(12, 15.5, 1.5));
        }
        case Glyph::chevronRight: {
            QPainterPath chevron;
            chevron.moveTo(9.5, 6);
            chevron.lineTo(15.5, 12);
            chevron.lineTo(9.5, 18);
            return stroked(chevron, 2);
        }
        case Glyph::workspacePremium: {
            QPainterPath ribbon;
            // Both ends of the ribbon start about 6.1 from the medal's centre, inside the ring's
            // stroke that covers 5.6 to 7.4, so it appears to hang from behind the ring.
            ribbon.moveTo(8.5, 14.5);
            ribbon.lineTo(7.5, 21.5);
            ribbon.lineTo(12, 19.5);
            ribbon.lineTo(16.5, 21.5);
            ribbon.lineTo(15.5, 14.5);
            return outline(circle(12, 9.5, 6.5)).united(circle(12, 9.5, 3)).united(stroked(ribbon, 1.6));
        }
        case Glyph::personAdd:
        case Glyph::personRemove: {
            QPainterPath body;
            body.moveTo(2.5, 20);
            body.cubicTo(2.5, 14.5, 14.5, 14.5, 14.5, 20);
            QPainterPath mark = line(15.5, 10.5, 22.5, 10.5);
            // The horizontal bar serves both glyphs; adding the upright through its middle, x =
            // 19, turns the minus into a plus.
            if (glyph == Glyph::personAdd) {
                mark.moveTo(19, 7);
                mark.lineTo(19, 14);
            }
            return outline(circle(8.5, 8, 3.5)).united(outline(body)).united(stroked(mark, 1.8));
        }
        case Glyph::deleteOutline: {
            QPainterPath bin;
            bin.moveTo(6.5, 7.5);
            bin.lineTo(7.5, 20.5);
            bin.lineTo(16.5, 20.5);
            bin.lineTo(17.5, 7.5);
            QPainterPath lid = line(4.5, 6.5, 19.5, 6.5);
            lid.moveTo(9.5, 6.5);
            lid.lineTo(10, 3.5);
            lid.lineTo(14, 3.5);
            lid.lineTo(14.5, 6.5);
            return outline(bin).united(stroked(lid, 1.8));
        }
        case Glyph::colorize: {
            QPainterPath pipe;
            pipe.moveTo(4.5, 19.5);
            pipe.lineTo(13.5, 10.5);
            QPainterPath bulb;
            // The bulb is built upright about the origin, so that it can be turned about its own
            // middle before it is moved.
            bulb.addRoundedRect(QRectF(-2.5, -4.5, 5, 9), 2.5, 2.5);
            QTransform turn;
            turn.translate(16.5, 7.5);
            // QTransform applies the call made last to the points first: the bulb is turned by 45
            // degrees, then moved to (16.5, 7.5). With the calls swapped, the offset would be
            // turned as well and the bulb would leave the line of the pipe, on which x + y is 24.
            turn.rotate(45);
            return stroked(pipe, 2.4).united(turn.map(bulb));
        }
        case Glyph::eventSeat: {
            QPainterPath seat;
            seat.addRoundedRect(QRectF(6.5, 3.5, 11, 9), 2, 2);
            QPainterPath frame = line(4.5, 14.5, 19.5, 14.5);
            frame.moveTo(6.5, 14.5);
            frame.lineTo(6.5, 20.5);
            frame.moveTo(17.5, 14.5);
            frame.lineTo(17.5, 20.5);
            return outline(seat).united(stroked(frame, 1.9));
        }
        case Glyph::eighteenPlus: {
            QPainterPath one = line(5.5, 8.5, 7.5, 7);
            one.lineTo(7.5, 17);
            QPainterPath eight;
            // The two rings of the figure touch at y = 11.5. The lower one is a little larger, and
            // the stroke keeps both open.
            eight.addEllipse(QRectF(9.5, 7, 4.5, 4.5));
            eight.addEllipse(QRectF(9.2, 11.5, 5.1, 5.5));
            QPainterPath plus = line(18.5, 9.5, 18.5, 14.5);
            plus.moveTo(16, 12);
            plus.lineTo(21, 12);
            QPainterPath frame;
            frame.addRoundedRect(QRectF(2.5, 3.5, 19, 17), 3, 3);
            return stroked(frame, 1.6)
                .united(stroked(one, 1.6))
                .united(stroked(eight, 1.5))
                .united(stroked(plus, 1.6));
        }
        case Glyph::check: {
            QPainterPath tick;
            tick.moveTo(5, 12.5);
            tick.lineTo(9.8, 17.2);
            tick.lineTo(19, 7.2);
            return stroked(tick, 2.2);
        }
    }
    // Reached by a value without a case: an empty path, which paints nothing.
    return {};
}

// A glyph's shape is made of boolean path operations that cost far more than filling it: each is made
// once and kept for the run (a few hundred bytes to a few kilobytes a glyph).
QPainterPath keptShapeOf(Glyph glyph) {
    // Painting may happen on several threads, and this table is shared by them. The lock is held
    // while a shape is made too, so a shape is not built twice at the same time.
    static QMutex guard;
    static QHash<int, QPainterPath> kept;
    const QMutexLocker lock(&guard);
    const auto found = kept.constFind(int(glyph));
    if (found != kept.constEnd()) {
        // The path is returned by value while the lock is still held. Copying a QPainterPath only
        // shares its data, and the caller's copy stays good when a later insert moves the table's
        // entries.
        return *found;
    }
    return *kept.insert(int(glyph), shapeOf(glyph));
}

}  // namespace

namespace {

// Glyphs filled once per colour, device scale and place within a device pixel, and laid on the
// device's pixels after that: painted rows draw the same icons every frame while something on them
// moves, and filling a curved path costs many times what laying its pixels does. A fill of one colour
// over a clear image keeps exactly the colour times the coverage the engine worked out, and laying
// that over a premultiplied or opaque image with source-over is the very arithmetic of the fill, so
// at a whole device scale the pixels are the same (at a fractional one the engine's flattening of a
// curve, worked out from another origin, can move an edge pixel by a few 255ths). Only where that
// holds: the raster engine on such an image, no clip, full opacity, source-over and a transform that
// only scales and moves.
class KeptGlyphs {
public:
    static KeptGlyphs& shared() {
        // One set for each thread, so no lock is needed here; the budget of kept pixels counts per
        // thread as well.
        thread_local KeptGlyphs glyphs;
        return glyphs;
    }

    // Lays the glyph whose fill maps by `device`; false where the pixels could differ from a fill.
    bool draw(QPainter& painter, Glyph glyph, const QTransform& device, const QColor& colour) {
        // This comes before anything touches the painter, so that on false the caller can still
        // fill the path with the transform it has set.
        if (!layable(painter, device)) {
            return false;
        }
        const QPointF origin(device.dx(), device.dy());
        // The position is split into a whole device pixel and a remainder from 0 up to 1. Rounding
        // down matters left of zero: -0.25 becomes -1 and 0.75, where a plain cast would give 0
        // and -0.25.
        const QPoint whole(int(std::floor(origin.x())), int(std::floor(origin.y())));
        // Only the remainder enters the key, so the same glyph at x = 10.25 and at x = 37.25 uses
        // one image. The scale and the colour with its opacity are part of it, as each changes the
        // pixels.
        const Key key{int(glyph),   colour.rgba64(),        device.m11(),
                      device.m22(), origin.x() - whole.x(), origin.y() - whole.y()};
        const Kept* kept = find(key);
        if (!kept) {
            kept = make(key, glyph, colour);
        }
        if (!kept->pixels.isNull()) {
            // What is left after the reset is the device's own mapping, such as the pixel ratio.
            // Multiplying by its inverse cancels it: on a device at scale 2 one pixel of the image
            // still covers exactly one device pixel. The caller's transform is lost here and comes
            // back through the restore in paintGlyph.
            painter.resetTransform();
            const QTransform base = painter.deviceTransform();
            painter.setTransform(
                QTransform::fromTranslate(whole.x() + kept->at.x(), whole.y() + kept->at.y()) *
                base.inverted());
            painter.drawImage(QPoint(0, 0), kept->pixels);
        }
        return true;
    }

private:
    // 4,194,304 bytes. At four bytes a pixel, an image of 50 × 50 takes 10,000, so roughly 400 of
    // that size fit.
    static constexpr qsizetype kBudget = 4 << 20;  // bytes of kept pixels

    struct Key {
        int glyph;
        QRgba64 colour;
        double sx, sy, fx, fy;
        // The doubles are compared exactly. A tiny difference costs another fill but can never lay
        // the pixels of a different place or scale.
        bool operator==(const Key& o) const {
            return glyph == o.glyph && colour == o.colour && sx == o.sx && sy == o.sy && fx == o.fx &&
                   fy == o.fy;
        }
    };
    // Covers the same fields as the comparison; a field added to one belongs in the other, or keys
    // that differ only there would be mixed up or crowd together.
    friend size_t qHash(const Key& k, size_t seed) {
        return qHashMulti(seed, k.glyph, quint64(k.colour), k.sx, k.sy, k.fx, k.fy);
    }
    // The key is stored beside the pixels so that dropping the oldest entry can also find and
    // remove its place in the index.
    struct Kept {
        Key key;
        QImage pixels;  // the fill's covered pixels; null when it covers none
        QPoint at;      // where they lie from the device pixel the glyph's origin falls in
    };
    using List = std::list<Kept>;

    static bool layable(QPainter& painter, const QTransform& device) {
        // Rotation, shear and perspective have a type above TxScale. The negated comparisons turn
        // away zero and mirrored scales, and NaN too, which a test for <= 0 would let through.
        if (device.type() > QTransform::TxScale || !(device.m11() > 0) || !(device.m22() > 0) ||
            painter.hasClipping() || painter.opacity() != 1.0 ||
            painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
            return false;
        }
        QPaintEngine* engine = painter.paintEngine();
        // The kind of device has to be known before the cast below, which is valid only for a
        // QImage.
        if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
            engine->paintDevice()->devType() != QInternal::Image) {
            return false;
        }
        const QImage::Format format = static_cast<const QImage*>(engine->paintDevice())->format();
        return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
    }

    const Kept* find(const Key& key) {
        const auto found = index_.constFind(key);
        if (found == index_.constEnd()) {
            return nullptr;
        }
        // Splicing moves the node to the front without copying it, and the iterators in the index
        // stay valid. The front is thus the entry used last, and the back is the next to be
        // dropped.
        list_.splice(list_.begin(), list_, found.value());
        return &list_.front();
    }

    // Fills the glyph into an image of its own and files it at the front. The returned pointer
    // leads into the list and holds until that entry is dropped, so draw uses it at once.
    const Kept* make(const Key& key, Glyph glyph, const QColor& colour) {
        const QPainterPath& shape = keptShapeOf(glyph);
        // The scale and the remainder only; the whole pixels are added when the image is laid.
        const QTransform local(key.sx, 0, 0, key.sy, key.fx, key.fy);
        // The rectangle comes from the shape, not from the 24-unit box, so parts reaching past the
        // box are kept. The control points enclose the curves and are cheaper to measure than
        // exact bounds. The result is rounded outward with a pixel to spare for soft edges: 3 to
        // 21 at scale 2 and remainder 0.25 gives 6.25 to 42.25, then 6 to 43, then 5 to 44.
        const QRect covered = local.mapRect(shape.controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
        Kept kept{key, QImage(), covered.topLeft()};
        if (!covered.isEmpty()) {
            kept.pixels = QImage(covered.size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, and only a clear ground leaves the plain colour
            // times its coverage.
            kept.pixels.fill(Qt::transparent);
            QPainter fill(&kept.pixels);
            fill.setRenderHint(QPainter::Antialiasing);
            // Moves the covered area to the image's corner; draw adds the same offset back through
            // kept->at. The painter ends with this block, before the image is moved into the list.
            fill.setTransform(local * QTransform::fromTranslate(-covered.left(), -covered.top()));
            fill.setPen(Qt::NoPen);
            fill.setBrush(colour);
            fill.drawPath(shape);
        }
        // Counted before the move below, which empties the local image. A null image adds 0.
        bytes_ += kept.pixels.sizeInBytes();
        list_.push_front(std::move(kept));
        index_.insert(key, list_.begin());
        // Drops entries from the back until the budget holds. The newest one always stays, even if
        // it alone is over the budget, because the pointer returned below leads to it.
        while (bytes_ > kBudget && list_.size() > 1) {
            // The size and the key are read from the entry before it is removed.
            bytes_ -= list_.back().pixels.sizeInBytes();
            index_.remove(list_.back().key);
            list_.pop_back();
        }
        return &list_.front();
    }

    // Each entry here has exactly one in index_, and bytes_ is the sum of their image sizes; make
    // changes all three together. A std::list is needed because its iterators survive moves and
    // removals of other entries.
    List list_;  // most recently laid first
    QHash<Key, List::iterator> index_;
    qsizetype bytes_ = 0;
};

}  // namespace

// Paints the glyph to fill the box, stretching it if the box is not square. In a box of 48 × 48
// each design unit becomes 2, so the middle of the design, 12, lands at 24. The painter is handed
// back as it came: hint, transform, pen and brush are all changed between the save and the
// restore.
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    // The device transform already contains the move and the scale set above, along with whatever
    // the caller had applied, so it maps design units straight to device pixels.
    if (!KeptGlyphs::shared().draw(painter, glyph, painter.deviceTransform(), colour)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(keptShapeOf(glyph));
    }
    painter.restore();
}

QIcon glyphIcon(Glyph glyph, const QColor& colour, int size) {
    // The icon always carries twice its nominal resolution: size 24 gives 48 × 48 pixels. With the
    // ratio set before the painter opens, painting still uses coordinates from 0 to size.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintGlyph(painter, glyph, QRectF(0, 0, size, size), colour);
    // The painter has to let go of the pixmap before it is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

GlyphIcon::GlyphIcon(Glyph glyph, int size, std::optional<QColor> colour, QWidget* parent)
    : QWidget(parent), glyph_(glyph) {
    setFixedSize(size, size);
    // Clicks and hovering go to the widget beneath, so an icon laid on a button does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The colour is matched against the theme in effect now; from then on it follows that token.
    colour_.set(this, colour);
}

void GlyphIcon::setColor(std::optional<QColor> colour) {
    colour_.set(this, colour);
    update();
}

QColor GlyphIcon::effectiveColor() const {
    // Worked out at each paint, so a repaint after a theme change is enough to show the new
    // colour. With no colour given, the palette's text colour is used.
    return colour_.at(this).value_or(palette().color(QPalette::WindowText));
}

void GlyphIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlyph(painter, glyph_, QRectF(rect()), effectiveColor());
}

}  // namespace zt
