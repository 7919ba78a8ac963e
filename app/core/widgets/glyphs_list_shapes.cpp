/*
 * Turns a glyph value into an area to fill, on a grid whose y runs down. Most shapes start as open
 * centre lines, which stroked widens into areas and united then merges. That order matters,
 * because united treats its paths as areas and closes an open one by itself, so a bare line would
 * be lost or filled in. Small helpers hold the outlines that several glyphs build on, and
 * listGlyphShape picks and combines them. Nothing is kept between calls: each call builds its path
 * again, unions included.
 */
#include "core/widgets/glyphs_list_shapes.h"

#include <QTransform>

#include "core/widgets/glyph_paths.h"

namespace zt {

namespace {

using glyph_paths::circle;
using glyph_paths::line;
using glyph_paths::stroked;

// Centre lines only, to be stroked by the caller. Each moveTo lifts the pen, so the top bar, the
// body and the needle are three separate open lines. The body is mirrored about x 12 (9.5 and
// 14.5, 6.5 and 17.5), so a point moved on one side needs its partner moved too.
QPainterPath pinOutline() {
    QPainterPath p;
    p.moveTo(8, 3.5);
    p.lineTo(16, 3.5);
    p.moveTo(9.5, 3.5);
    p.lineTo(9.5, 9.5);
    p.lineTo(6.5, 14);
    p.lineTo(17.5, 14);
    p.lineTo(14.5, 9.5);
    p.lineTo(14.5, 3.5);
    // The needle starts on the body's bottom edge, halfway between 6.5 and 17.5, so the strokes
    // join without a gap.
    p.moveTo(12, 14);
    p.lineTo(12, 20.5);
    return p;
}

// Centre lines shared by the muted and the ringing bell, so a change here shows in both.
QPainterPath bell() {
    QPainterPath p;
    p.moveTo(5, 17);
    p.lineTo(19, 17);
    p.moveTo(6.5, 17);
    p.lineTo(6.5, 11);
    // The two curves meet at (12, 5) with their control points at the same height, (9, 5) and (15,
    // 5), which keeps the top of the dome round instead of pointed.
    p.cubicTo(6.5, 7.5, 9, 5, 12, 5);
    p.cubicTo(15, 5, 17.5, 7.5, 17.5, 11);
    p.lineTo(17.5, 17);
    p.moveTo(10.5, 20);
    p.lineTo(13.5, 20);
    return p;
}

// Shared by archive and unarchive, which add their own mark inside the body. The lid's lower edge
// and the body's upper edge both lie at y 8, so once stroked they read as one line; move them
// together.
QPainterPath box() {
    QPainterPath p;
    p.addRoundedRect(QRectF(4, 8, 16, 12), 1.5, 1.5);
    p.addRect(QRectF(3, 4, 18, 4));
    return p;
}

// The base of the four folder glyphs. Closing the path, rather than drawing a last line to (3, 6),
// makes that corner a proper join like the others instead of two line ends.
QPainterPath folderOutline() {
    QPainterPath p;
    p.moveTo(3, 6);
    p.lineTo(9.5, 6);
    p.lineTo(11.5, 8);
    p.lineTo(21, 8);
    p.lineTo(21, 19);
    p.lineTo(3, 19);
    p.closeSubpath();
    return p;
}

// Two rings and eight teeth, all as centre lines. A tooth runs from radius 9 to radius 7 (y 3 to y
// 5 under a centre at y 12), so it ends exactly on the outer ring.
QPainterPath cog() {
    QPainterPath p;
    p.addEllipse(QPointF(12, 12), 3, 3);
    p.addEllipse(QPointF(12, 12), 7, 7);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth = line(12, 3, 12, 5);
        QTransform t;
        // QTransform applies the last call first: a point is moved so that the centre is the
        // origin, turned, and moved back. With i = 2 the turn is 90 degrees and the tooth's outer
        // end goes from (12, 3) to (21, 12).
        t.translate(12, 12);
        t.rotate(45.0 * i);
        t.translate(-12, -12);
        // addPath keeps the tooth as a line for the later stroke; united would look for an area,
        // and a line has none.
        p.addPath(t.map(tooth));
    }
    return p;
}

}  // namespace

// The result is meant to be filled, not stroked: line art has already been widened here, while
// solid shapes such as favorite and apps are returned as plain closed areas.
QPainterPath listGlyphShape(Glyph glyph) {
    switch (glyph) {
        case Glyph::pushPin:
            return stroked(pinOutline());
        // The head is a closed silhouette rather than a centre line, so it is used without
        // stroking. The needle is still a line; it starts on the head's lower edge at y 14, and
        // the union makes them one piece.
        case Glyph::pushPinFilled: {
            QPainterPath head;
            head.moveTo(8, 3.5);
            head.lineTo(16, 3.5);
            head.lineTo(14.5, 5);
            head.lineTo(14.5, 9.5);
            head.lineTo(17.5, 14);
            head.lineTo(6.5, 14);
            head.lineTo(9.5, 9.5);
            head.lineTo(9.5, 5);
            head.closeSubpath();
            return head.united(stroked(line(12, 14, 12, 20.5), 2));
        }
        // The slash is only added to the bell, with no gap cut along it, so it shows where it
        // crosses open space and merges where it crosses the bell's own lines.
        case Glyph::notificationsOff:
            return stroked(bell()).united(stroked(line(4, 4, 20, 20), 2));
        case Glyph::notificationsActive: {
            // One wave on each side of the bell, mirrored about x 12: 3.5 pairs with 20.5, and 6
            // with 18.
            QPainterPath waves;
            waves.moveTo(3.5, 10);
            waves.quadTo(3.5, 6, 6, 4);
            waves.moveTo(20.5, 10);
            waves.quadTo(20.5, 6, 18, 4);
            return stroked(bell()).united(stroked(waves));
        }
        case Glyph::archive:
            return stroked(box()).united(stroked(line(10, 12, 14, 12)));
        case Glyph::unarchive: {
            // The shaft ends at (12, 11) and the head is a second line bent at that same point, so
            // the tip stays sharp. The tail at y 18 stops short of the box's bottom at y 20.
            QPainterPath arrow;
            arrow.moveTo(12, 18);
            arrow.lineTo(12, 11);
            arrow.moveTo(9.5, 13.5);
            arrow.lineTo(12, 11);
            arrow.lineTo(14.5, 13.5);
            return stroked(box()).united(stroked(arrow));
        }
        case Glyph::settings:
            return stroked(cog());
        case Glyph::markChatRead: {
            QPainterPath p;
            p.addRoundedRect(QRectF(3, 4, 18, 13), 2.5, 2.5);
            QPainterPath tick;
            tick.moveTo(8, 10.5);
            tick.lineTo(11, 13.2);
            tick.lineTo(16, 8);
            return stroked(p).united(stroked(tick, 2));
        }
        case Glyph::mail: {
            QPainterPath p;
            p.addRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
            // The moveTo starts the flap as a separate open line after the closed envelope. Its
            // ends lie half a unit inside the side edges at x 3 and x 21.
            p.moveTo(3.5, 6.5);
            p.lineTo(12, 13);
            p.lineTo(20.5, 6.5);
            return stroked(p);
        }
        case Glyph::hourglass: {
            QPainterPath p;
            p.moveTo(6, 3.5);
            p.lineTo(18, 3.5);
            p.moveTo(6, 20.5);
            p.lineTo(18, 20.5);
            // Each side is a single line from cap to cap, and both bend at (12, 12); that shared
            // point is what makes the waist.
            p.moveTo(7.5, 3.5);
            p.lineTo(7.5, 7);
            p.lineTo(12, 12);
            p.lineTo(7.5, 17);
            p.lineTo(7.5, 20.5);
            p.moveTo(16.5, 3.5);
            p.lineTo(16.5, 7);
            p.lineTo(12, 12);
            p.lineTo(16.5, 17);
            p.lineTo(16.5, 20.5);
            return stroked(p);
        }
        case Glyph::folder:
            return stroked(folderOutline());
        // Three glyphs share the folder and differ in the mark laid on it. The last one has no
        // test of its own: whatever is not caught by the two ifs gets the arrow, so a further
        // label added to this group needs its own branch before that.
        case Glyph::folderOff:
        case Glyph::createNewFolder:
        case Glyph::driveFileMove: {
            QPainterPath shape = stroked(folderOutline());
            if (glyph == Glyph::folderOff) {
                return shape.united(stroked(line(3.5, 3.5, 20.5, 20.5), 1.8));
            }
            if (glyph == Glyph::createNewFolder) {
                // The plus has arms of 3 units around (12, 13.5), the middle of the folder's body,
                // which spans x 3 to 21 and y 8 to 19.
                return shape.united(stroked(line(12, 10.5, 12, 16.5), 1.8))
                    .united(stroked(line(9, 13.5, 15, 13.5), 1.8));
            }
            QPainterPath arrow;
            // The shaft and the bent head meet at the tip (15.5, 13.5); the barbs go 2.5 back and
            // 2.5 up or down, which gives right angles.
            arrow.moveTo(8, 13.5);
            arrow.lineTo(15.5, 13.5);
            arrow.moveTo(13, 11);
            arrow.lineTo(15.5, 13.5);
            arrow.lineTo(13, 16);
            return shape.united(stroked(arrow, 1.8));
        }
        case Glyph::deleteForever: {
            QPainterPath p;
            // All parts are open lines in one path, stroked together: the rim, the handle standing
            // on it, the sides that lean in by one unit towards the bottom, and the two strokes of
            // the cross.
            p.moveTo(4.5, 6.5);
            p.lineTo(19.5, 6.5);
            p.moveTo(9.5, 6.5);
            p.lineTo(9.5, 4);
            p.lineTo(14.5, 4);
            p.lineTo(14.5, 6.5);
            p.moveTo(6.5, 6.5);
            p.lineTo(7.5, 20);
            p.lineTo(16.5, 20);
            p.lineTo(17.5, 6.5);
            p.moveTo(10, 10.5);
            p.lineTo(14, 15.5);
            p.moveTo(14, 10.5);
            p.lineTo(10, 15.5);
            return stroked(p);
        }
        case Glyph::deleteSweep: {
            // A small bin with three lines swept out to its end, shortest at the bottom.
            QPainterPath p;
            p.moveTo(2.5, 7.5);
            p.lineTo(12.5, 7.5);
            p.moveTo(6, 7.5);
            p.lineTo(6, 5.5);
            p.lineTo(9, 5.5);
            p.lineTo(9, 7.5);
            p.moveTo(3.8, 7.5);
            p.lineTo(4.6, 18.5);
            p.lineTo(10.4, 18.5);
            p.lineTo(11.2, 7.5);
            // The three lines share their left end at x 15, 2.5 clear of the bin's rim, and shrink
            // by 1.5 each time: 6.5, 5 and 3.5 long.
            p.moveTo(15, 8);
            p.lineTo(21.5, 8);
            p.moveTo(15, 12.5);
            p.lineTo(20, 12.5);
            p.moveTo(15, 17);
            p.lineTo(18.5, 17);
            return stroked(p);
        }
        // Three bars from a common left edge, 5 apart, each 5.5 shorter than the one above: 17,
        // 11.5 and 6.
        case Glyph::sort: {
            QPainterPath p;
            p.moveTo(3.5, 7);
            p.lineTo(20.5, 7);
            p.moveTo(3.5, 12);
            p.lineTo(15, 12);
            p.moveTo(3.5, 17);
            p.lineTo(9.5, 17);
            return stroked(p, 2);
        }
        case Glyph::menuBook: {
            QPainterPath p;
            // Runs from the top of the spine round the left page to the spine's foot, then round
            // the right page back to the top. The last line goes down the spine itself, which the
            // outline has touched only at its two ends.
            p.moveTo(12, 6.5);
            p.cubicTo(9.5, 5, 6, 4.5, 3, 5.5);
            p.lineTo(3, 19);
            p.cubicTo(6, 18, 9.5, 18.5, 12, 20);
            p.cubicTo(14.5, 18.5, 18, 18, 21, 19);
            p.lineTo(21, 5.5);
            p.cubicTo(18, 4.5, 14.5, 5, 12, 6.5);
            p.lineTo(12, 20);
            return stroked(p);
        }
        case Glyph::infoOutline: {
            QPainterPath p;
            p.addEllipse(QPointF(12, 12), 9, 9);
            QPainterPath dot;
            // The dot joins the union unstroked, so it is a solid disc. At 2.4 across it is a
            // little wider than the stem's 2.
            dot.addEllipse(QPointF(12, 7.8), 1.2, 1.2);
            return stroked(p).united(stroked(line(12, 11, 12, 16.5), 2)).united(dot);
        }
        case Glyph::helpOutline: {
            // A question mark in a ring.
            QPainterPath mark;
            // The curves join smoothly because the control points on both sides of a joint lie on
            // one line: level at (12, 6.8), upright at (14.8, 9.4). Moving a joint means moving
            // its two neighbouring control points as well.
            mark.moveTo(9.2, 9.6);
            mark.cubicTo(9.2, 7.9, 10.5, 6.8, 12, 6.8);
            mark.cubicTo(13.6, 6.8, 14.8, 7.9, 14.8, 9.4);
            mark.cubicTo(14.8, 11.4, 12, 11.6, 12, 13.9);
            QPainterPath dot;
            dot.addEllipse(QPointF(12, 17), 1.2, 1.2);
            return stroked(circle(12, 12, 9)).united(stroked(mark, 2)).united(dot);
        }
        case Glyph::mapOutline: {
            // A map folded in three panels.
            QPainterPath sheet;
            // The upper and lower edges zigzag in step by 2.2, so the sheet is 13.8 high at every
            // corner, and the folds at x 9 and x 15 split it into panels 6 wide.
            sheet.moveTo(3, 6.2);
            sheet.lineTo(9, 4);
            sheet.lineTo(15, 6.2);
            sheet.lineTo(21, 4);
            sheet.lineTo(21, 17.8);
            sheet.lineTo(15, 20);
            sheet.lineTo(9, 17.8);
            sheet.lineTo(3, 20);
            sheet.closeSubpath();
            return stroked(sheet).united(stroked(line(9, 4, 9, 17.8))).united(stroked(line(15, 6.2, 15, 20)));
        }
        case Glyph::searchOff: {
            QPainterPath p;
            p.addEllipse(QPointF(10, 10), 6, 6);
            // The handle begins about where the diagonal leaves the lens: a radius of 6 at 45
            // degrees reaches 10 + 4.24 = 14.24, just short of 14.5. The slash stays within the
            // lens, centred on it.
            p.moveTo(14.5, 14.5);
            p.lineTo(20, 20);
            return stroked(p, 2).united(stroked(line(7.5, 7.5, 12.5, 12.5), 1.8));
        }
        case Glyph::alternateEmail: {
            QPainterPath p;
            p.addEllipse(QPointF(12, 12), 3.5, 3.5);
            // The tail leaves the inner ring at its rightmost point, 12 + 3.5 = 15.5, hooks out to
            // (20.5, 12), then goes anticlockwise over the top and round to the bottom. It stops
            // at x 16 so that the lower right stays open.
            p.moveTo(15.5, 12);
            p.lineTo(15.5, 13.5);
            p.cubicTo(15.5, 16.5, 20.5, 16.5, 20.5, 12);
            p.cubicTo(20.5, 7, 16.5, 3.5, 12, 3.5);
            p.cubicTo(7.3, 3.5, 3.5, 7.3, 3.5, 12);
            p.cubicTo(3.5, 16.7, 7.3, 20.5, 12, 20.5);
            p.lineTo(16, 20.5);
            return stroked(p);
        }
        // A closed area returned without stroking, hence a solid heart. The halves mirror each
        // other about x 12, and the notch at y 6.3 lies 2.8 below the tops of the lobes.
        case Glyph::favorite: {
            QPainterPath p;
            p.moveTo(12, 20.5);
            p.cubicTo(5, 15.5, 2.5, 12, 2.5, 8.5);
            p.cubicTo(2.5, 5.5, 4.8, 3.5, 7.4, 3.5);
            p.cubicTo(9.3, 3.5, 11, 4.6, 12, 6.3);
            p.cubicTo(13, 4.6, 14.7, 3.5, 16.6, 3.5);
            p.cubicTo(19.2, 3.5, 21.5, 5.5, 21.5, 8.5);
            p.cubicTo(21.5, 12, 19, 15.5, 12, 20.5);
            p.closeSubpath();
            return p;
        }
        case Glyph::description: {
            QPainterPath p;
            p.moveTo(14, 3);
            p.lineTo(6, 3);
            p.lineTo(6, 21);
            p.lineTo(18, 21);
            p.lineTo(18, 7);
            p.closeSubpath();
            // Closing the sheet drew the slanted edge from (18, 7) to (14, 3). These two lines
            // complete the triangle of the folded corner. fileOutline repeats the same sheet
            // without the text lines, so the two need the same edits to keep matching.
            p.moveTo(14, 3);
            p.lineTo(14, 7);
            p.lineTo(18, 7);
            return stroked(p).united(stroked(line(9, 12, 15, 12))).united(stroked(line(9, 16, 15, 16)));
        }
        case Glyph::fileOutline: {
            QPainterPath p;
            p.moveTo(14, 3);
            p.lineTo(6, 3);
            p.lineTo(6, 21);
            p.lineTo(18, 21);
            p.lineTo(18, 7);
            p.closeSubpath();
            p.moveTo(14, 3);
            p.lineTo(14, 7);
            p.lineTo(18, 7);
            return stroked(p);
        }
        case Glyph::save: {
            // The case with its top right corner cut, the shutter at the top and the label below.
            QPainterPath body;
            body.moveTo(4, 4);
            body.lineTo(17, 4);
            body.lineTo(20, 7);
            body.lineTo(20, 20);
            body.lineTo(4, 20);
            body.closeSubpath();
            QPainterPath shutter;
            shutter.addRect(QRectF(7.5, 4, 8, 5));
            QPainterPath label;
            label.addEllipse(QPointF(12, 14.5), 2.6, 2.6);
            // Only the label goes in unstroked, which makes it a solid disc among outlines. The
            // shutter's top edge lies on the body's at y 4 and ends at x 15.5, before the cut
            // corner begins at 17.
            return stroked(body).united(stroked(shutter)).united(label);
        }
        case Glyph::apps: {
            QPainterPath squares;
            // Squares of 4 at a step of 6 leave gaps of 2 and a margin of 4 all round. They never
            // touch, so one path can hold them without a union.
            for (const qreal y : {4.0, 10.0, 16.0}) {
                for (const qreal x : {4.0, 10.0, 16.0}) {
                    squares.addRect(QRectF(x, y, 4, 4));
                }
            }
            return squares;
        }
        case Glyph::wavingHand: {
            // A raised palm leaning into the wave: four fingers, the thumb, and two motion lines.
            QPainterPath hand;
            hand.addRoundedRect(QRectF(7, 10, 10, 10), 4, 4);
            // Each row is a finger's left edge, top and height; the width is 2.3 and the corner
            // radius half of that, for round ends. Lefts are 2.5 apart, which leaves 0.2 between
            // fingers, and top plus height is 13.5 in every row (4.5 + 9, 3 + 10.5), so a new top
            // needs a new height.
            const qreal fingers[][3] = {{7.6, 4.5, 9}, {10.1, 3, 10.5}, {12.6, 3.5, 10}, {15.1, 5.5, 8}};
            for (const auto& f : fingers) {
                hand.addRoundedRect(QRectF(f[0], f[1], 2.3, f[2]), 1.15, 1.15);
            }
            QPainterPath thumb;
            // The thumb is drawn upright around its own origin, so the turn below pivots it near
            // its lower end. It is turned first and moved second: its upper end (0, -4.5) lands
            // near (3.9, 11.1).
            thumb.addRoundedRect(QRectF(-1.15, -4.5, 2.3, 7), 1.15, 1.15);
            QTransform t;
            t.translate(6.8, 14.5);
            t.rotate(-40);
            hand = hand.united(t.map(thumb)).simplified();
            QTransform lean;
            lean.translate(12, 12);
            lean.rotate(18);
            lean.translate(-12, -12);
            QPainterPath waves;
            waves.moveTo(19.5, 3.5);
            waves.quadTo(21.5, 5, 21.5, 7.5);
            waves.moveTo(3, 17);
            waves.quadTo(3, 19.5, 5, 21);
            // Only the hand is tilted, by 18 degrees clockwise about the centre; the motion lines
            // are joined afterwards and keep the coordinates written above.
            return lean.map(hand).united(stroked(waves, 1.5));
        }
        case Glyph::psychology: {
            // The outline of a head facing left, its neck at the bottom right, and a gear inside.
            QPainterPath head;
            // Left open on purpose of the shape: it starts at (17, 21) and ends at (9, 21) with no
            // line between, so the neck has no lower edge.
            head.moveTo(17, 21);
            head.lineTo(17, 16.5);
            head.cubicTo(19.5, 15, 20.5, 12.5, 20.5, 10);
            head.cubicTo(20.5, 5.5, 16.5, 2.5, 12, 2.5);
            head.cubicTo(7.5, 2.5, 4.5, 5.5, 4.5, 9.5);
            head.lineTo(2.8, 13.5);
            head.lineTo(4.5, 13.8);
            head.lineTo(4.5, 16.5);
            head.cubicTo(4.5, 17.6, 5.4, 18.5, 6.5, 18.5);
            head.lineTo(9, 18.5);
            head.lineTo(9, 21);
            QPainterPath gear;
            const QPointF centre(12.5, 9.8);
            for (int i = 0; i < 8; ++i) {
                QTransform t;
                t.translate(centre.x(), centre.y());
                t.rotate(i * 45);
                QPainterPath tooth;
                // A tooth reaches from radius 2.6 to 4.4, while the disc added below has radius
                // 3.2, so the two overlap by 0.6 and the union leaves no seam.
                tooth.addRect(QRectF(-0.9, -4.4, 1.8, 1.8));
                gear = gear.united(t.map(tooth));
            }
            QPainterPath ring;
            ring.addEllipse(centre, 3.2, 3.2);
            QPainterPath hole;
            hole.addEllipse(centre, 1.3, 1.3);
            // The hole has to be cut after the disc is joined, or the disc would fill it again.
            gear = gear.united(ring).subtracted(hole);
            return stroked(head).united(gear);
        }
        case Glyph::storefront: {
            // A shop front: the scalloped awning over the window, the counter below.
            QPainterPath awning;
            awning.moveTo(3, 9);
            awning.lineTo(4.5, 4);
            awning.lineTo(19.5, 4);
            awning.lineTo(21, 9);
            // The scallops run from right to left, x being the right end of each. The first goes
            // from 21 to 16.5 with its control point at 18.75, and sags to y 10.5, halfway to the
            // control point. The last ends at 7.5 - 4.5 = 3, where the awning began.
            for (const qreal x : {21.0, 16.5, 12.0, 7.5}) {
                awning.quadTo(x - 2.25, 12, x - 4.5, 9);
            }
            QPainterPath front;
            front.moveTo(5, 11);
            front.lineTo(5, 20);
            front.lineTo(19, 20);
            front.lineTo(19, 11);
            QPainterPath door = line(10, 20, 10, 15);
            door.lineTo(14, 15);
            door.lineTo(14, 20);
            return stroked(awning).united(stroked(front)).united(stroked(door));
        }
        case Glyph::schedule: {
            // A clock at ten past three.
            QPainterPath face;
            face.addEllipse(QPointF(12, 12), 9, 9);
            // Both hands are one line bent at the centre, so they share a join there: 5 units
            // straight up, then about 4 towards the lower right.
            QPainterPath hands = line(12, 7, 12, 12);
            hands.lineTo(15.5, 14);
            return stroked(face).united(stroked(hands));
        }
        case Glyph::gradient: {
            // A square that fades from full on the left through ever sparser squares to empty.
            QPainterPath box;
            box.addRect(QRectF(3.9, 3.9, 16.2, 16.2));
            QPainterPath fill;
            // The square is a grid of six by six cells of 2.7 (16.2 / 6), and this block fills the
            // two left columns.
            fill.addRect(QRectF(3.9, 3.9, 5.4, 16.2));
            for (int row = 0; row < 6; ++row) {
                const qreal y = 3.9 + row * 2.7;
                // Even rows fill the cells at 9.3 and 14.7, odd rows the one at 12, which gives a
                // checkerboard; the last column, from 17.4, stays empty.
                fill.addRect(QRectF(row % 2 ? 12 : 9.3, y, 2.7, 2.7));
                if (row % 2 == 0) {
                    fill.addRect(QRectF(14.7, y, 2.7, 2.7));
                }
            }
            // Cells of the even rows share an edge with the full block at x 9.3; simplified merges
            // them before the union with the frame.
            return stroked(box, 1.8, Qt::SquareCap).united(fill.simplified());
        }
        case Glyph::wallpaper: {
            // A picture's corners held by four brackets, a hill and the sun inside.
            QPainterPath corners;
            for (const auto& c : {QPointF(4, 4), QPointF(20, 4), QPointF(20, 20), QPointF(4, 20)}) {
                // The signs point the arms inwards from each corner. For (20, 4) they are -4.5 and
                // 4.5, so the bracket runs (15.5, 4), (20, 4), (20, 8.5).
                const qreal dx = c.x() < 12 ? 4.5 : -4.5;
                const qreal dy = c.y() < 12 ? 4.5 : -4.5;
                corners.moveTo(c.x() + dx, c.y());
                corners.lineTo(c);
                corners.lineTo(c.x(), c.y() + dy);
            }
            QPainterPath hill;
            hill.moveTo(7, 16.5);
            hill.lineTo(10.5, 12);
            hill.lineTo(13, 15);
            hill.lineTo(14.5, 13.5);
            hill.lineTo(17, 16.5);
            hill.closeSubpath();
            return stroked(corners).united(hill).united(circle(15.5, 8.5, 1.6));
        }
        case Glyph::opacity: {
            // A drop of water whose left half is filled.
            QPainterPath drop;
            drop.moveTo(12, 3);
            drop.cubicTo(8, 7.5, 5.5, 10.5, 5.5, 14);
            drop.cubicTo(5.5, 17.8, 8.5, 20.5, 12, 20.5);
            drop.cubicTo(15.5, 20.5, 18.5, 17.8, 18.5, 14);
            drop.cubicTo(18.5, 10.5, 16, 7.5, 12, 3);
            QPainterPath left;
            // This covers the left half of the design square, so the intersection keeps the drop's
            // area up to x 12. The outline is joined on top and still shows the empty right half.
            left.addRect(QRectF(0, 0, 12, 24));
            return stroked(drop).united(drop.intersected(left));
        }
        case Glyph::attachFile: {
            // A paper clip standing at a slant: two nested loops of one wire.
            QPainterPath clip;
            // The wire goes down the outer right side, round the bottom, up the left, over the top
            // and down into the inner loop. Neighbouring strands are 2 apart (15.5 and 13.5, 8.5
            // and 10.5), so the stroke of 1.6 leaves only 0.4 between them; a width of 2 would
            // close the clip up.
            clip.moveTo(15.5, 7);
            clip.lineTo(15.5, 16.5);
            clip.cubicTo(15.5, 18.5, 14, 20, 12, 20);
            clip.cubicTo(10, 20, 8.5, 18.5, 8.5, 16.5);
            clip.lineTo(8.5, 6);
            clip.cubicTo(8.5, 4.6, 9.6, 3.5, 11, 3.5);
            clip.cubicTo(12.4, 3.5, 13.5, 4.6, 13.5, 6);
            clip.lineTo(13.5, 15.5);
            clip.cubicTo(13.5, 16.3, 12.8, 17, 12, 17);
            clip.cubicTo(11.2, 17, 10.5, 16.3, 10.5, 15.5);
            clip.lineTo(10.5, 7);
            QTransform slant;
            slant.translate(12, 12);
            slant.rotate(40);
            slant.translate(-12, -12);
            return slant.map(stroked(clip, 1.6));
        }
        default:
            return {};
    }
}

}  // namespace zt
