// Rounded rectangles and ellipses filled for painted rows lay the pixels QPainter's own draws lay, at
// whole and fractional device ratios, on sub-pixel boxes, under translucent and opaque brushes, on
// clear and coloured ground, and leave the painter's pen and brush as they found them.

#include "core/widgets/row_fills.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "libs/canvas/canvas_test_support.h"

namespace zt {
namespace {

enum class Shape { roundedRect, ellipse };

struct Case {
    const char* name;
    Shape shape;
    QRectF box;
    double radius = 0;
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
};

QImage filled(const Case& c, double ratio, QColor ground, QColor colour, bool banded) {
    QImage image(QSize(280, 220) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(3, 2);
    if (!banded) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        if (c.shape == Shape::roundedRect)
            painter.drawRoundedRect(c.box, c.radius, c.radius);
        else
            painter.drawEllipse(c.box);
    } else if (c.shape == Shape::roundedRect) {
        fillRoundedRect(painter, c.box, c.radius, c.radius, colour);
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
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(colour);
                    c.shape == Shape::roundedRect ? painter.drawRoundedRect(c.box, c.radius, c.radius)
                                                  : painter.drawEllipse(c.box);
                } else {
                    c.shape == Shape::roundedRect
                        ? fillRoundedRect(painter, c.box, c.radius, c.radius, colour)
                        : fillEllipse(painter, c.box, colour);
                }
            }
            EXPECT_EQ(canvas::testing::maxDifference(images[0], images[1]), 0);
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
        EXPECT_EQ(painter.pen(), pen);
        EXPECT_EQ(painter.brush(), brush);
    }
}

}  // namespace
}  // namespace zt
