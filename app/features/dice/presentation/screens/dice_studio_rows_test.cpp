// The studio's grid rows: how many cells a width takes (never wider than 120), the page's content box,
// which part of a row a point hits (the painting placeholder and the gaps take no taps), and which rows
// keep the list ticking (a ring, a turning or fading swatch) while still ones let it rest; the sets'
// heading draws its "New" dot after the text only while it is asked for.

#include "features/dice/presentation/screens/dice_studio_rows.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "core/theme/theme_scope.h"
#include "features/dice/presentation/widgets/dice_theme_swatch.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The name repeats the key so the tile has text to lay out. Everything else keeps its default: not
// selected, not busy, no label and no swatch, so a test sets just the field it is about.
DiceStudioCell cellOf(DiceStudioCell::Kind kind, const QString& key) {
    DiceStudioCell cell;
    cell.kind = kind;
    cell.key = key;
    cell.name = key;
    return cell;
}

// Lays a row out with a throwaway kind and default tokens. Both are gone when this returns, so a
// caller may use the returned layout but must not expect anything in it to reach back to these
// tokens.
std::shared_ptr<PaintedRowLayout> laidOut(const PaintedRow& row, int width) {
    const ZtTokens tokens;
    return DiceStudioGridKind().layout(row, RowLayoutContext{width, &tokens, 1});
}

TEST(DiceStudioRows, ColumnsKeepCellsAtMost120) {
    const struct {
        double width;
        int columns;
    } cases[] = {{60, 1}, {120, 1}, {121, 2}, {250, 2}, {251, 3}, {388, 4}, {1008, 8}};
    // The cases sit on both sides of a change. At 250 two columns give (250 - 10) / 2 = 120, just
    // allowed; at 251 they would give 120.5, so a third column is needed and cells shrink to 77.
    for (const auto& c : cases) {
        const int columns = DiceStudioGridRow::columnsFor(c.width);
        EXPECT_EQ(columns, c.columns) << c.width;
        // The gaps lie between cells, one fewer than the columns. For 1008 with 8 columns that is
        // (1008 - 70) / 8 = 117.25, while 7 columns would give about 135.
        const double cell = (c.width - DiceStudioGridRow::kGap * (columns - 1)) / columns;
        EXPECT_LE(cell, DiceStudioGridRow::kMaxCell) << c.width;
    }
    // At most 1040 wide and centred, 16 in on both sides.
    EXPECT_EQ(DiceStudioContent::in(1300), QRectF(146, 0, 1008, 0));
    // At 1300 the 1040 box leaves 130 on each side, and 16 of padding makes 146. A width of 400 is
    // below the maximum, so just the padding comes off: 400 - 32 = 368.
    EXPECT_EQ(DiceStudioContent::in(400), QRectF(16, 0, 368, 0));
}

TEST(DiceStudioRows, TapsHitTheTappableCellsOnly) {
    const DiceStudioStyle style = DiceStudioStyle();
    const PaintedRow row = DiceStudioGridRow::row(u"dice-grid:0"_s,
                                                  {cellOf(DiceStudioCell::Kind::die, u"dice-tile-ruby"_s),
                                                   cellOf(DiceStudioCell::Kind::painting, u"dice-painting"_s),
                                                   cellOf(DiceStudioCell::Kind::add, u"dice-add"_s)},
                                                  style, 3);
    // 400 px: a content box of 368 from 16, three cells of 116 with 10 between.
    const auto layout = laidOut(row, 400);
    // The row was made without a `below`, so the default gap of 10 is part of its height, while a
    // cell's box ends at the tile height.
    EXPECT_EQ(layout->height, style.tileHeight() + DiceStudioGridRow::kGap);
    // Cells are (368 - 20) / 3 = 116 wide and start 126 apart, which puts the third at 16 + 252 =
    // 268.
    EXPECT_EQ(DiceStudioGridKind::cellBox(*layout, 2), QRectF(16 + 2 * 126, 0, 116, style.tileHeight()));
    const DiceStudioGridKind kind;
    const double middle = style.tileHeight() / 2.0;
    const struct {
        double x, y;
        int part;
    } points[] = {{20, middle, 1},
                  {16 + 116 + 5, middle, -1},   // the gap
                  {16 + 126 + 50, middle, -1},  // the painting placeholder
                  {16 + 252 + 50, middle, 3},
                  {16 + 252 + 50, style.tileHeight() + 5.0, -1},  // the gap below
                  {8, middle, -1}};
    // A part is 1 + the cell's index in the row, and the placeholder keeps its index though it
    // takes no taps. The add tile in third place is therefore part 3, not 2.
    for (const auto& p : points) {
        EXPECT_EQ(kind.hitTest(row, *layout, QPointF(p.x, p.y)), p.part) << p.x << ", " << p.y;
    }
    EXPECT_EQ(kind.cursorAt(row, *layout, QPointF(20, middle)), Qt::PointingHandCursor);
    // Over the placeholder the answer is an empty optional, not some other cursor shape.
    EXPECT_FALSE(kind.cursorAt(row, *layout, QPointF(16 + 126 + 50, middle)));
}

TEST(DiceStudioRows, OnlyMovingTilesKeepTheListTicking) {
    async::FakeClock clock;
    // This source has no atlas for whatever key is asked, so the swatch made from it stays without
    // one and has nothing to turn or fade in.
    const DiceAtlasSource none{[](const DiceFaceAtlasKey&) { return std::shared_ptr<const DiceFaceAtlas>(); },
                               {}};
    const DiceStudioStyle style = DiceStudioStyle();
    DiceStudioCell still = cellOf(DiceStudioCell::Kind::die, u"dice-tile-ruby"_s);
    still.swatch = DiceSwatchPaint::create(resolveDiceTheme(u"ruby"_s), 20, 64, true, none, clock);
    DiceStudioCell buying = cellOf(DiceStudioCell::Kind::set, u"dice-set-reef"_s);
    // The busy flag alone has to make this tile move, as it has no swatch.
    buying.busy = true;
    const struct {
        const char* what;
        DiceStudioCell cell;
        bool moving;
    } cases[] = {
        {"a swatch without its atlas", still, false},
        {"a set being bought", buying, true},
        {"the painting placeholder", cellOf(DiceStudioCell::Kind::painting, u"dice-painting"_s), true},
        {"the add tile", cellOf(DiceStudioCell::Kind::add, u"dice-add"_s), false}};
    const DiceStudioGridKind kind;
    for (const auto& c : cases) {
        const PaintedRow row = DiceStudioGridRow::row(u"r"_s, {c.cell}, style, 4);
        // The fake clock is not advanced between the cases, so the answers differ by the cell and
        // not by the time passed.
        EXPECT_EQ(kind.movingAt(row, *laidOut(row, 600), clock.monotonicMs()), c.moving) << c.what;
    }
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

TEST(DiceStudioRows, KeptBoxesStayBoundedAndOnlyForPlainTransforms) {
    // The tiles' boxes are laid from images kept per device place (scale and fraction of a pixel): a
    // scroll through many places keeps a bounded number of them, and a painter scaled unevenly draws
    // the boxes as vectors and keeps none.
    ZtTokens tokens;
    // Each colour is set apart from the image's fill, so that a pixel of the box can be told from
    // the background.
    tokens.colors.surface = QColor(0xFFFDFBF7);
    tokens.colors.line = QColor(0xFFB8B0A0);
    tokens.colors.primary = QColor(0x6750A4);
    DiceStudioCell chosen = cellOf(DiceStudioCell::Kind::die, u"dice-tile-ruby"_s);
    chosen.selected = true;
    const PaintedRow row =
        DiceStudioGridRow::row(u"dice-grid:0"_s,
                               {chosen, cellOf(DiceStudioCell::Kind::die, u"dice-tile-ivory"_s),
                                cellOf(DiceStudioCell::Kind::painting, u"dice-painting"_s),
                                cellOf(DiceStudioCell::Kind::add, u"dice-add"_s)},
                               DiceStudioStyle(), 4);
    // Kept boxes belong to a kind, so the unevenly scaled painting gets its own one. With a shared
    // kind the images from the first painting would still be counted.
    const DiceStudioGridKind kept;
    const DiceStudioGridKind drawn;
    const auto layout = kept.layout(row, RowLayoutContext{540, &tokens, 1});
    const auto paint = [&](const DiceStudioGridKind& kind, QPointF at, double yScale) {
        // The image is larger than the laid-out row, because the loop below shifts the painting by
        // up to 99 × 0.013 = 1.287 across and 0.693 down.
        QImage image(560, int(layout->height) + 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(0xFFF4F1EA);
        QPainter painter(&image);
        painter.translate(at);
        painter.scale(1, yScale);
        RowPaintContext context;
        context.tokens = &tokens;
        context.width = 540;
        kind.paint(painter, row, *layout, context);
        painter.end();
        return image;
    };
    const QImage first = paint(kept, QPointF(0, 0), 1);
    // The first cell runs from 16 to 135.5, as (508 - 30) / 4 = 119.5. The point (60, 60) is thus
    // inside it, and without a swatch the surface colour shows there.
    EXPECT_EQ(first.pixel(60, 60), QColor(0xFFFDFBF7).rgb()) << "the box is laid";
    EXPECT_GT(kept.keptBytes(), 0);
    paint(drawn, QPointF(0, 0), 0.999);
    EXPECT_EQ(drawn.keptBytes(), 0) << "an uneven scale keeps nothing";
    // The offsets are fractions of a pixel, so the painter meets many different places. This is
    // the case in which images kept per place would pile up without a limit.
    for (int i = 0; i < 100; ++i) {
        paint(kept, QPointF(i * 0.013, i * 0.007), 1);
    }
    // The limit does not depend on how many places were painted. At text scale 1 a tile is 138
    // tall, so it comes to 24 × 4 × 123 × 141 = 1,664,928 bytes.
    EXPECT_LE(kept.keptBytes(),
              qsizetype(24) * 4 * (DiceStudioGridRow::kMaxCell + 3) * (DiceStudioStyle().tileHeight() + 3));
}

TEST(DiceStudioRows, TheHeadingsDotFollowsItsText) {
    ZtTokens tokens;
    tokens.colors.surface = Qt::white;
    tokens.colors.ink = Qt::black;
    tokens.colors.primary = QColor(0x6750A4);
    const DiceStudioTextKind kind;
    const auto paint = [&](bool dot) {
        DiceStudioTextData data;
        data.text = u"Ready-made sets"_s;
        data.style = DiceStudioStyle();
        data.dot = dot;
        const PaintedRow row = DiceStudioTextRow::row(u"dice-sets-heading"_s, data);
        const auto layout = kind.layout(row, RowLayoutContext{600, &tokens, 1});
        // A text's height may be fractional, so it is rounded up to keep the last line of pixels
        // in the image.
        QImage image(600, int(std::ceil(layout->height)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        RowPaintContext context;
        context.tokens = &tokens;
        context.width = 600;
        kind.paint(painter, row, *layout, context);
        painter.end();
        return image;
    };
    const QImage with = paint(true);
    const QImage without = paint(false);
    ASSERT_EQ(with.size(), without.size());
    // The dot sits 8 after the text, in the notice colour; nothing is there without it.
    const double x = 16 + QFontMetricsF(QFont()).horizontalAdvance(u"Ready-made sets"_s) + 8 + 5;
    // The row has no room above its text, so half the font's height is the middle of the line.
    // Across, the dot begins 8 after the text and is 10 wide, hence the extra 5 to its centre.
    const int y = int(QFontMetricsF(QFont()).height() / 2);
    EXPECT_EQ(with.pixel(int(x), y), tokens.notice().rgb());
    // The same point without the dot proves that the colour found above is the dot's and not part
    // of the text.
    EXPECT_EQ(without.pixel(int(x), y), QColor(Qt::white).rgb());
}

TEST(DiceStudioRows, BeingPaintedAndPricesWearTheThemesTertiary) {
    // The painting ring and a set's price are in the tertiary colour of the studio's theme; the
    // secondary stands in only where the theme has none.
    ZtTokens tokens;
    tokens.colors.surface = Qt::white;
    tokens.colors.line = Qt::lightGray;
    tokens.colors.ink = Qt::black;
    tokens.colors.primary = QColor(0x6750A4);
    tokens.colors.secondary = QColor(0x2050D0);
    auto theme = std::make_shared<ToolkitTheme>();
    // The tertiary is set in the toolkit theme and not in the tokens, so a kind can reach it
    // through a widget that carries the theme.
    theme->scheme.tertiary = QColor(0x10B020);
    QWidget studio;
    ThemeScope::install(&studio, theme);
    DiceStudioCell price = cellOf(DiceStudioCell::Kind::set, u"dice-set-reef"_s);
    price.label = u"25 credits"_s;
    const PaintedRow row = DiceStudioGridRow::row(
        u"dice-grid:0"_s, {cellOf(DiceStudioCell::Kind::painting, u"dice-painting"_s), price},
        DiceStudioStyle(), 2);
    // Sums the differences of the three channels, so slightly blended edge pixels still count.
    // Tertiary and secondary are 16 + 96 + 176 = 288 apart, so a pixel can't pass for both.
    const auto near = [](QRgb a, const QColor& b) {
        return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) <
               40;
    };
    // Paints the row afresh for each call and counts the matching pixels in `part`. A null
    // rectangle stands for the whole image.
    const auto count = [&](const DiceStudioGridKind& kind, const QColor& colour, QRectF part) {
        const auto layout = kind.layout(row, RowLayoutContext{300, &tokens, 1});
        QImage image(300, int(layout->height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        RowPaintContext context;
        context.tokens = &tokens;
        context.width = 300;
        kind.paint(painter, row, *layout, context);
        painter.end();
        const QRect box = part.isNull() ? image.rect() : part.toAlignedRect();
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                n += near(image.pixel(x, y), colour) ? 1 : 0;
            }
        }
        return n;
    };
    const DiceStudioGridKind themed(&studio);
    const auto layout = themed.layout(row, RowLayoutContext{300, &tokens, 1});
    const QRectF ring = DiceStudioGridKind::cellBox(*layout, 0);
    const QRectF set = DiceStudioGridKind::cellBox(*layout, 1);
    EXPECT_GT(count(themed, theme->scheme.tertiary, ring), 8) << "the painting ring";
    EXPECT_GT(count(themed, theme->scheme.tertiary, set), 5) << "the price";
    // Searching the whole image makes sure that the secondary isn't mixed in somewhere outside the
    // two boxes.
    EXPECT_EQ(count(themed, tokens.colors.secondary, QRectF()), 0);
    const DiceStudioGridKind plain;
    EXPECT_GT(count(plain, tokens.colors.secondary, ring), 8) << "no theme: the secondary";
}

}  // namespace
}  // namespace zt
