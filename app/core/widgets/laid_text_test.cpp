// A paragraph laid out again from its values draws the pixels of the layout it came from, on another
// thread as on the one that laid it out, whatever its formats, wrapping, direction and pixel ratio.

#include "core/widgets/laid_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <thread>

namespace zt {
namespace {

// Sets the foreground alone, so a range keeps the layout's own font except for what a case adds to
// it, such as weight, underline or italic.
QTextCharFormat colourFormat(const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

// `width` and `at` are in logical units, and `ratio` scales only the image's pixels, so a case
// wraps by its width whatever its ratio.
struct Case {
    const char* name;
    QString text;
    QList<QTextLayout::FormatRange> formats;
    double width;
    double ratio;
    QPointF at;
};

// The layout as a message row lays its body out: wrapped at word boundaries at `width`.
std::unique_ptr<QTextLayout> laidOut(const Case& c) {
    QFont font;
    font.setPixelSize(14);
    auto layout = std::make_unique<QTextLayout>(c.text, font);
    layout->setFormats(c.formats);
    // Keeps the shaped glyphs between draws, so the repeated draws of this layout work from the
    // same shaping.
    layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    // A line takes its text only once its width is set, so the width comes before the height is
    // read and before the next line is made. The loop ends when no text is left and `createLine`
    // returns an invalid line.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(c.width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

template <typename Draw>
QImage drawn(const Case& c, Draw&& draw) {
    // At ratio 2 this is 520 by 240 pixels, still addressed as 260 by 120 because the ratio is set
    // before the painter opens.
    QImage image(QSize(260, 120) * c.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.ratio);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter);
    painter.end();
    return image;
}

TEST(LaidText, DrawsTheLayoutsPixelsOnAnotherThread) {
    QTextCharFormat bold = colourFormat(QColor(0x20, 0x30, 0x40));
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat link = colourFormat(QColor(0x10, 0x60, 0xD0));
    link.setFontUnderline(true);
    QTextCharFormat italic = colourFormat(QColor(0x60, 0x20, 0x20));
    italic.setFontItalic(true);
    const QString road =
        QStringLiteral("The caravan leaves at dawn; bring water, maps and a spare wheel for the cart.");
    // Format ranges are start and length, laid end to end: in the mixed case 0+11, 11+16, 27+20
    // and 47+30 reach 77, the length of `road`.
    const Case cases[] = {
        {"one line",
         QStringLiteral("Ready when you are."),
         {{0, 19, colourFormat(Qt::black)}},
         240,
         1,
         QPointF(10, 8)},
        {"wrapped, mixed formats",
         road,
         {{0, 11, bold}, {11, 16, colourFormat(Qt::black)}, {27, 20, link}, {47, 30, italic}},
         150,
         1,
         QPointF(12.5, 6.25)},
        {"wrapped at ratio 2", road, {{0, 40, italic}, {40, 37, bold}}, 170, 2, QPointF(10, 8)},
        {"a word longer than the line",
         QStringLiteral("Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa end"),
         {{0, 41, colourFormat(Qt::darkGreen)}},
         120,
         2,
         QPointF(3, 4)},
        {"right to left",
         QStringLiteral("قافلة الفجر تغادر عند الفجر مع الماء"),
         {{0, 10, bold}, {10, 25, colourFormat(Qt::black)}},
         120,
         2,
         QPointF(6, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QTextLayout> layout = laidOut(c);
        const QImage expected = drawn(c, [&](QPainter& p) { layout->draw(&p, c.at); });
        // Taken on the thread that laid the layout out, before the worker exists.
        const LaidText value(*layout);
        EXPECT_EQ(value.lineCount(), layout->lineCount());
        QImage here = drawn(c, [&](QPainter& p) { value.draw(p, c.at); });
        EXPECT_EQ(here, expected);
        // On a worker, while the layout it came from is drawn here again.
        QImage there;
        // The worker shares only `value` and `c`, which it reads, and `there`, which is read here
        // only after the join.
        std::thread worker([&] { there = drawn(c, [&](QPainter& p) { value.draw(p, c.at); }); });
        const QImage again = drawn(c, [&](QPainter& p) { layout->draw(&p, c.at); });
        worker.join();
        EXPECT_EQ(there, expected);
        // Fails if the worker's draw disturbed the fonts or formats of the original layout.
        EXPECT_EQ(again, expected);
    }
}

}  // namespace
}  // namespace zt
