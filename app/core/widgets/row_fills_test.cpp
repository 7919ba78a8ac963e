// Rounded rectangles and ellipses filled for painted rows lay the pixels QPainter's own draws lay, at
// whole and fractional device ratios, on sub-pixel boxes, under translucent and opaque brushes, on
// clear and coloured ground, outlines of every width, and leave the painter's pen and brush as they found
// them. A kept frame lays what its fills drawn in turn lay, over whatever ground, and bakes once for each
// size and place within a device pixel where it comes again. A kept piece named apart from its place is
// baked at its first paint, and once seen waits for its second paint at any other place; one baked
// ahead on a worker for its paint is laid as the paint would have baked it.

#include "core/widgets/row_fills.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <span>

#include "core/widgets/kept_pixels.h"
#include "libs/canvas/canvas_test_support.h"

namespace zt {
namespace {

enum class Shape { roundedRect, ellipse, outline };

struct Case {
    const char* name;
    Shape shape;
    QRectF box;
    double radius = 0;
    double pen = 0;  // an outline's width
};

// A bubble of a few lines, a tall one, a one-line chip whose radius is its half height, an avatar and
// its shadow, a long flat pill: each on whole and half pixels and off them.
const Case kCases[] = {
    {"bubble", Shape::roundedRect, QRectF(12.5, 6, 240, 64), 12},
    {"tall bubble", Shape::roundedRect, QRectF(7.3, 4.6, 180.4, 196.2), 12},
    {"chip", Shape::roundedRect, QRectF(20.25, 30.75, 64, 26), 13},
    {"radius past half", Shape::roundedRect, QRectF(9, 11.5, 90, 30), 20},
    {"avatar", Shape::ellipse, QRectF(8, 10, 36, 36), 0},
    {"avatar shadow", Shape::ellipse, QRectF(8.5, 12.5, 35, 35), 0},
    {"large circle", Shape::ellipse, QRectF(30.4, 20.7, 150.3, 150.3), 0},
    {"card outline", Shape::outline, QRectF(10.75, 8.75, 250.5, 190.5), 12, 1.5},
    {"hairline outline", Shape::outline, QRectF(10.5, 8.5, 251, 191), 12, 1},
    {"wide outline", Shape::outline, QRectF(20.3, 18.6, 120, 140), 16, 2.5},
};

// The tests' canvas at a device pixel ratio.
QImage canvasAt(double ratio) {
    QImage image(QSize(280, 220) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

// The canvas on a light ground, and a painter on it anti-aliased under a clip of the whole canvas
// (which sends fills down their route for clips of rectangles), moved by `shift`.
QImage groundAt(double ratio) {
    QImage image = canvasAt(ratio);
    image.fill(QColor(240, 236, 230));
    return image;
}

void underWholeClip(QPainter& painter, QPointF shift) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRectF(0, 0, 280, 220));
    painter.translate(shift);
}

QImage filled(const Case& c, double ratio, QColor ground, QColor colour, bool banded) {
    QImage image = canvasAt(ratio);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(3, 2);
    if (!banded) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        if (c.shape == Shape::outline) {
            painter.setPen(QPen(colour, c.pen));
            painter.setBrush(Qt::NoBrush);
        }
        if (c.shape == Shape::ellipse)
            painter.drawEllipse(c.box);
        else
            painter.drawRoundedRect(c.box, c.radius, c.radius);
    } else if (c.shape == Shape::roundedRect) {
        fillRoundedRect(painter, c.box, c.radius, c.radius, colour);
    } else if (c.shape == Shape::outline) {
        strokeRoundedRect(painter, c.box, c.radius, c.radius, QPen(colour, c.pen));
    } else {
        fillEllipse(painter, c.box, colour);
    }
    return image;
}

TEST(RowFills, LayThePixelsOfQPaintersOwnDraws) {
    const struct {
        QColor ground;
        QColor colour;
    } kPaints[] = {
        {Qt::transparent, QColor(0, 0, 0, 12)},
        {QColor(240, 236, 230), QColor(0, 0, 0, 0x33)},
        {QColor(30, 40, 60), QColor(90, 140, 230)},
    };
    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (const Case& c : kCases) {
            for (const auto& paint : kPaints) {
                SCOPED_TRACE(testing::Message() << c.name << " at " << ratio << " in "
                                                << qPrintable(paint.colour.name(QColor::HexArgb)));
                EXPECT_LE(canvas::testing::maxDifference(filled(c, ratio, paint.ground, paint.colour, false),
                                                         filled(c, ratio, paint.ground, paint.colour, true)),
                          1);
            }
        }
    }
}

// Under a clip of rectangles a translucent rounded rectangle is laid from a layer whose sides between
// its corners were rasterised once and laid again: the pixels of the same fill under any clip.
TEST(RowFills, ARoundedRectangleLaidUnderRectanglesLaysThePixelsOfItsFill) {
    const Case kLarge[] = {
        {"wide bubble", Shape::roundedRect, QRectF(6.5, 5.25, 262.3, 48), 12},
        {"large bubble", Shape::roundedRect, QRectF(4.4, 3.6, 268.2, 205.7), 15},
    };
    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (const auto& cases : {std::span<const Case>(kCases), std::span<const Case>(kLarge)}) {
            for (const Case& c : cases) {
                if (c.shape != Shape::roundedRect)
                    continue;
                SCOPED_TRACE(testing::Message() << c.name << " at " << ratio);
                QImage images[2];
                for (int laid = 0; laid < 2; ++laid) {
                    images[laid] = groundAt(ratio);
                    QPainter painter(&images[laid]);
                    underWholeClip(painter, QPointF(1, 0.5));
                    for (int i = 3; i >= 1; --i)
                        fillRoundedRect(painter, c.box.adjusted(i, i, -i, -i), c.radius, c.radius,
                                        QColor(0, 0, 0, 12 * i), laid ? FillClip::rectangles : FillClip::unknown);
                }
                EXPECT_EQ(canvas::testing::maxDifference(images[0], images[1]), 0);
            }
        }
    }
}

TEST(RowFills, DrawAsQPainterDoesWhereTheyCannotBand) {
    // Without anti-aliasing and under a turn the fills are QPainter's own draws.
    for (const bool turned : {false, true}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << (turned ? " turned" : " aliased"));
            QImage images[2];
            for (int banded = 0; banded < 2; ++banded) {
                images[banded] = QImage(280, 220, QImage::Format_ARGB32_Premultiplied);
                images[banded].fill(Qt::white);
                QPainter painter(&images[banded]);
                painter.setRenderHint(QPainter::Antialiasing, turned);
                if (turned)
                    painter.rotate(7);
                const QColor colour(200, 60, 90, 200);
                if (banded == 0) {
                    painter.setPen(c.shape == Shape::outline ? QPen(colour, c.pen) : QPen(Qt::NoPen));
                    painter.setBrush(c.shape == Shape::outline ? QBrush() : QBrush(colour));
                    if (c.shape == Shape::ellipse)
                        painter.drawEllipse(c.box);
                    else
                        painter.drawRoundedRect(c.box, c.radius, c.radius);
                } else if (c.shape == Shape::outline) {
                    strokeRoundedRect(painter, c.box, c.radius, c.radius, QPen(colour, c.pen));
                } else if (c.shape == Shape::roundedRect) {
                    fillRoundedRect(painter, c.box, c.radius, c.radius, colour);
                } else {
                    fillEllipse(painter, c.box, colour);
                }
            }
            EXPECT_EQ(canvas::testing::maxDifference(images[0], images[1]), 0);
        }
    }
}

// Every device pixel `insideRoundedRect` and `insideEllipse` name takes the whole colour of a fill of
// the shape, so a translucent fill laid under an opaque body with those pixels covered gives the
// picture of it laid whole: bubbles on and off pixels, a chip whose radius is its half height, a radius
// past half and none, avatars and a large circle, at whole and fractional ratios, over coloured ground.
TEST(RowFills, AShadowLaidRoundAnOpaqueBodyGivesThePictureOfItLaidWhole) {
    const QColor body(187, 222, 251);
    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (const Case& c : kCases) {
            if (c.shape == Shape::outline)
                continue;
            const bool round = c.shape == Shape::ellipse;
            for (const double radius : {c.radius, 0.0}) {
                if (round && radius != c.radius)
                    continue;
                SCOPED_TRACE(testing::Message() << c.name << " radius " << radius << " at " << ratio);
                QImage images[2];
                QRegion inside;
                for (int covered = 0; covered < 2; ++covered) {
                    images[covered] = groundAt(ratio);
                    QPainter painter(&images[covered]);
                    underWholeClip(painter, QPointF(3, 2.5));
                    if (round) {
                        inside = insideEllipse(painter, c.box);
                        fillEllipse(painter, c.box.translated(0, 2).adjusted(0.5, 0.5, -0.5, -0.5),
                                    QColor(0, 0, 0, 0x33), FillClip::rectangles,
                                    covered ? inside : QRegion());
                        fillEllipse(painter, c.box, body);
                        continue;
                    }
                    inside = insideRoundedRect(painter, c.box, radius);
                    for (int i = 3; i >= 1; --i)
                        fillRoundedRect(painter, c.box.translated(0, 2).adjusted(-i, -i + 1, i, i),
                                        radius + i, radius + i, QColor(0, 0, 0, 12), FillClip::rectangles,
                                        covered ? inside : QRegion());
                    fillRoundedRect(painter, c.box, radius, radius, body);
                }
                EXPECT_FALSE(inside.isEmpty());
                EXPECT_EQ(canvas::testing::maxDifference(images[0], images[1]), 0);
                int notBody = 0;
                for (const QRect& r : inside)
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        for (int x = r.left(); x <= r.right(); ++x)
                            notBody += images[0].pixel(x, y) != body.rgba() ? 1 : 0;
                EXPECT_EQ(notBody, 0);
            }
        }
    }
}

TEST(RowFills, LeaveThePaintersPenAndBrush) {
    for (const bool antialiased : {true, false}) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        const QPen pen(Qt::red, 2.5);
        const QBrush brush(Qt::blue, Qt::Dense4Pattern);
        painter.setPen(pen);
        painter.setBrush(brush);
        fillRoundedRect(painter, QRectF(4, 4, 80, 60), 12, 12, QColor(10, 20, 30));
        fillEllipse(painter, QRectF(10, 10, 40, 40), QColor(10, 20, 30));
        strokeRoundedRect(painter, QRectF(4, 4, 80, 60), 12, 12, QPen(QColor(10, 20, 30), 1.5));
        EXPECT_EQ(painter.pen(), pen);
        EXPECT_EQ(painter.brush(), brush);
    }
}

// A ground that differs from frame to frame, as an animated plate under a card does.
void paintGround(QPainter& painter, const QSize& size, int frame) {
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor::fromHsv((frame * 53) % 360, 160, 220));
    ground.setColorAt(1, QColor::fromHsv((frame * 97 + 120) % 360, 200, 90));
    painter.fillRect(QRect(QPoint(0, 0), size), ground);
}

TEST(KeptFrames, LayTheVeilAndOutlineDrawnInTurnOverWhatMovesUnder) {
    const struct {
        const char* name;
        QRectF frame;
        QColor veil;
        QPen outline;
        double inset;
    } kFrames[] = {
        {"boosted card", QRectF(12.5, 20.25, 240, 176), QColor(20, 30, 60, 110),
         QPen(QColor(230, 160, 20, 140), 1.5), 0.75},
        {"plain card", QRectF(8, 6.6, 250.3, 150), QColor(240, 240, 250, 60), QPen(QColor(200, 200, 210), 1),
         0.5},
        {"veil alone", QRectF(30.7, 12.1, 200, 190), QColor(0, 0, 0, 90), QPen(Qt::NoPen), 0},
    };
    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (const auto& f : kFrames) {
            SCOPED_TRACE(testing::Message() << f.name << " at " << ratio);
            KeptFrames kept;
            // The same frame over three grounds: drawn the first time, baked the second, laid as kept the
            // third.
            for (int frame = 0; frame < 3; ++frame) {
                QImage images[2];
                for (int keptWay = 0; keptWay < 2; ++keptWay) {
                    images[keptWay] = canvasAt(ratio);
                    QPainter painter(&images[keptWay]);
                    paintGround(painter, QSize(280, 220), frame);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.translate(2, 3);
                    if (keptWay == 1) {
                        kept.paint(painter, f.frame, 12, f.veil, f.outline, f.inset);
                        continue;
                    }
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(f.veil);
                    painter.drawRoundedRect(f.frame, 12, 12);
                    if (f.outline.style() != Qt::NoPen) {
                        painter.setPen(f.outline);
                        painter.setBrush(Qt::NoBrush);
                        painter.drawRoundedRect(f.frame.adjusted(f.inset, f.inset, -f.inset, -f.inset), 12,
                                                12);
                    }
                }
                EXPECT_LE(canvas::testing::maxDifference(images[0], images[1]), 2) << "over ground " << frame;
            }
            EXPECT_EQ(kept.bakes(), 1);
        }
    }
}

TEST(KeptFrames, BakeAFrameThatComesAgainOnceForEveryPlaceWithinADevicePixel) {
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    KeptFrames kept;
    const QPen outline(QColor(10, 20, 30), 1.5);
    const auto paint = [&](const QRectF& frame, const QColor& veil = QColor(0, 0, 0, 40)) {
        kept.paint(painter, frame, 12, veil, outline, 0.75);
        return kept.bakes();
    };
    // Met once, a frame is drawn; met again, baked; moved by whole pixels, it is the same image.
    EXPECT_EQ(paint(QRectF(10.5, 10.25, 100, 80)), 0);
    EXPECT_EQ(paint(QRectF(10.5, 10.25, 100, 80)), 1);
    EXPECT_EQ(paint(QRectF(150.5, 40.25, 100, 80)), 1);
    EXPECT_EQ(paint(QRectF(10.5, 210.25, 100, 80)), 1);
    // By a fraction of a pixel, resized or in another veil it is another, baked when it comes again.
    const struct {
        QRectF frame;
        QColor veil;
    } kOthers[] = {
        {QRectF(10.5, 210.75, 100, 80), QColor(0, 0, 0, 40)},
        {QRectF(10.5, 210.75, 100, 81), QColor(0, 0, 0, 40)},
        {QRectF(10.5, 210.75, 100, 81), QColor(0, 0, 0, 41)},
    };
    int bakes = 1;
    for (const auto& other : kOthers) {
        EXPECT_EQ(paint(other.frame, other.veil), bakes);
        EXPECT_EQ(paint(other.frame, other.veil), ++bakes);
    }
    // Turned, the fills are drawn in turn, nothing baked.
    painter.rotate(5);
    paint(QRectF(10.5, 10.25, 100, 80));
    EXPECT_EQ(paint(QRectF(10.5, 10.25, 100, 80)), bakes);
}

TEST(KeptPixels, BakeAPieceNewAtItsSizeAtItsFirstPaintAndAnyOtherAtItsSecond) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image(QSize(300, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(250, 245, 235));
        QImage direct = image.copy();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainter directly(&direct);
        directly.setRenderHint(QPainter::Antialiasing);
        KeptPixels kept;
        const auto piece = [](const QColor& fill) {
            return [fill](QPainter& p) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 30));
                p.drawRoundedRect(QRectF(-2, 0, 84, 44), 12, 12);
                p.setBrush(fill);
                p.drawRoundedRect(QRectF(0, 0, 80, 40), 10, 10);
            };
        };
        const QRectF extent(-4, -4, 90, 52);
        // Each paint: where (the piece's origin), its look, its look less its place (none: not named),
        // and how many bakes and lays it leaves.
        const struct {
            QPointF at;
            quint64 look;
            std::optional<quint64> placeless;
            int bakes;
            int laid;
        } kPaints[] = {
            {{10.25, 10.5}, 1, 1, 1, 1},    // new at this size: baked at once
            {{10.25, 60.5}, 1, 1, 1, 2},    // moved by whole pixels: the same image
            {{10.5, 110.5}, 1, 1, 1, 2},    // seen, at another place within a pixel: drawn directly
            {{10.5, 160.5}, 1, 1, 2, 3},    // there again: baked
            {{150.5, 10.25}, 2, 1, 2, 3},   // a look that follows its place (a scroll): drawn directly
            {{150.5, 60.25}, 3, 1, 2, 3},   // and again
            {{150.5, 110.25}, 4, 4, 3, 4},  // another look: new, baked at once
            {{150.5, 160.75}, 5, std::nullopt, 3, 4},  // not named apart from its place: drawn first
            {{150.5, 210.75}, 5, std::nullopt, 4, 5},  // and baked at its second paint
        };
        for (const auto& p : kPaints) {
            SCOPED_TRACE(testing::Message() << p.at.x() << "," << p.at.y());
            const QColor fill = p.look == 4 ? QColor(40, 120, 200) : QColor(200, 90, 40);
            painter.save();
            painter.translate(p.at);
            kept.paint(painter, extent, p.look, piece(fill), p.placeless);
            painter.restore();
            directly.save();
            directly.translate(p.at);
            piece(fill)(directly);
            directly.restore();
            EXPECT_EQ(kept.bakes(), p.bakes);
            EXPECT_EQ(kept.laid(), p.laid);
        }
        painter.end();
        directly.end();
        EXPECT_LE(canvas::testing::maxDifference(image, direct), 2);
    }
}

// A piece baked ahead on a worker for the painter of its first paint is laid by that paint, the
// pixels of the image the paint would have baked itself; a paint through another painter (another
// place within a pixel, other render hints or font) draws as it would have, and a piece seen before is
// not sent.
TEST(KeptPixels, LayAPieceBakedAheadForTheirPaintAsTheyWouldHaveBakedIt) {
    const auto piece = [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 0x33));
        p.drawEllipse(QRectF(0.5, 2.5, 31, 31));
        p.setBrush(QColor(90, 60, 200));
        p.drawEllipse(QRectF(0, 0, 32, 32));
        QFont f;
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("M"));
    };
    const QRectF extent(-2, -2, 41, 41);
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPixelSize(11);
    const struct {
        const char* name;
        QPointF paintedAt;  // the paint's place; sent for (10.25, 20.5)
        bool antialiased;
        std::optional<QFont> font;
        bool seenBefore;
        bool sent;
        int taken;
    } kCases[] = {
        {"the painter it was sent for", {10.25, 20.5}, true, std::nullopt, false, true, 1},
        {"moved by whole pixels", {11.25, 40.5}, true, std::nullopt, false, true, 1},
        {"another place within a pixel", {10.5, 20.5}, true, std::nullopt, false, true, 0},
        {"other render hints", {10.25, 20.5}, false, std::nullopt, false, true, 0},
        {"another font", {10.25, 20.5}, true, serif, false, true, 0},
        {"a piece seen before", {10.25, 20.5}, true, std::nullopt, true, false, 0},
    };
    for (const double ratio : {1.0, 2.0}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << " at ratio " << ratio);
            // Painted through `kept`, with the piece sent ahead first when `ahead`.
            const auto shot = [&](KeptPixels& kept, bool ahead) {
                QImage image(QSize(80, 90) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(QColor(250, 245, 235));
                QPainter painter(&image);
                if (ahead) {
                    QTransform sentFor = painter.deviceTransform();
                    sentFor.translate(10.25, 20.5);
                    QPainter::RenderHints hints = painter.renderHints() | QPainter::Antialiasing;
                    EXPECT_EQ(kept.bakeAhead(sentFor, hints, painter.font(), extent, 1, 1, piece), c.sent);
                }
                if (c.antialiased)
                    painter.setRenderHint(QPainter::Antialiasing);
                if (c.font)
                    painter.setFont(*c.font);
                painter.translate(c.paintedAt);
                kept.paint(painter, extent, 1, piece, 1);
                return image;
            };
            KeptPixels kept;
            KeptPixels itself;
            if (c.seenBefore) {
                shot(kept, false);
                shot(itself, false);
            }
            const QImage laid = shot(kept, true);
            EXPECT_EQ(kept.bakedAhead(), c.taken);
            EXPECT_EQ(canvas::testing::maxDifference(laid, shot(itself, false)), 0);
        }
    }
}

}  // namespace
}  // namespace zt
