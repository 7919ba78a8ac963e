/*
 * Draws several cards as one list row by handing every job to the card kind, one cell at a time.
 * The row's data goes through layout(), whose result keeps a row and a layout per card; painting,
 * hit tests, heights and tips then cast that result back and work from it, so they must be given a
 * layout made by the same kind. Column i starts at i × cellWidth, and points and rectangles are
 * shifted by that much on their way into a card or out of it. A second, independent kind draws the
 * turning ring shown below the cards.
 */
#include "features/world/presentation/world_card_grid.h"

#include <QPainter>

namespace zt {

namespace {

// What layout() leaves for the later calls. `cells` and `layouts` run in parallel: index i in both
// is the card of column i, and both hold real cards only, so their size may be smaller than the
// column count.
struct GridLayout : PaintedRowLayout {
    QList<PaintedRow> cells;
    QList<std::shared_ptr<PaintedRowLayout>> layouts;
    double cellWidth = 0;
};

}  // namespace

PaintedRow WorldCardGrid::row(const QString& key, QList<std::shared_ptr<DiscoverChatCardData>> cards,
                              int columns) {
    auto data = std::make_shared<WorldCardGridData>();
    data->cards = std::move(cards);
    // At least one column, since layout() and estimatedHeight() divide by this number without
    // checking it.
    data->columns = std::max(1, columns);
    return PaintedRow{key, kKind, data};
}

WorldCardGridKind::WorldCardGridKind(std::shared_ptr<DiscoverChatCardKind> cards)
    : cards_(std::move(cards)) {}

std::shared_ptr<PaintedRowLayout> WorldCardGridKind::layout(const PaintedRow& row,
                                                            const RowLayoutContext& context) const {
    const auto& d = dataAs<WorldCardGridData>(row);
    auto l = std::make_shared<GridLayout>();
    // The divisor is the column count, not the number of cards, so two cards in a three-column row
    // still take a third each.
    l->cellWidth = double(context.width) / d.columns;
    RowLayoutContext cell = context;
    // Cards are laid out at whole pixels while columns start at the fractional width: 1000 px in 3
    // columns gives cards of 333 px starting at 0, 333.3 and 666.7. Rounding down keeps a card
    // from reaching into its neighbour's column.
    cell.width = int(std::floor(l->cellWidth));
    for (const auto& card : d.cards) {
        PaintedRow one{row.key, DiscoverChatCard::kKind, card};
        auto laid = cards_->layout(one, cell);
        l->height = std::max(l->height, laid->height);
        l->cells.append(one);
        l->layouts.append(laid);
    }
    // Equal cells of equal height: every card of the row reaches down as far as the tallest.
    for (const auto& laid : l->layouts) {
        DiscoverChatCardKind::stretchTo(*laid, l->height);
    }
    return l;
}

QList<QRectF> WorldCardGridKind::cardFrames(const PaintedRowLayout& layout) {
    QList<QRectF> frames;
    for (const auto& laid : static_cast<const GridLayout&>(layout).layouts) {
        frames.append(DiscoverChatCardKind::frameOf(*laid));
    }
    return frames;
}

QList<QRectF> WorldCardGridKind::movingFrames(const PaintedRowLayout& layout) {
    const auto& l = static_cast<const GridLayout&>(layout);
    QList<QRectF> frames;
    for (int i = 0; i < l.layouts.size(); ++i) {
        if (const std::optional<QRectF> frame = DiscoverChatCardKind::movingFrameOf(*l.layouts[i])) {
            frames.append(frame->translated(i * l.cellWidth, 0));
        }
    }
    return frames;
}

void WorldCardGridKind::paint(QPainter& painter, const PaintedRow&, const PaintedRowLayout& layout,
                              const RowPaintContext& context) const {
    const auto& l = static_cast<const GridLayout&>(layout);
    for (int i = 0; i < l.cells.size(); ++i) {
        const double x = i * l.cellWidth;
        // A moving plate's step repaints its own card: the cards beside it, clipped away whole,
        // are not painted for nothing (their texts and fills cost as much as the plate's).
        if (!context.dirty.isNull() &&
            (context.dirty.right() <= x || context.dirty.left() >= x + l.cellWidth)) {
            continue;
        }
        painter.save();
        painter.translate(x, 0);
        RowPaintContext cell = context;
        cell.width = int(std::floor(l.cellWidth));
        cell.height = l.layouts[i]->height;  // the settled height; the card draws its fold itself
        cell.visible = context.visible.translated(-x, 0);
        cell.dirty = context.dirty.isNull() ? QRectF() : context.dirty.translated(-x, 0);
        cards_->paint(painter, l.cells[i], *l.layouts[i], cell);
        painter.restore();
    }
}

// Integer division gives the same cell width as the rounding down in layout(), so the estimate is
// asked for at the width the card will really get.
double WorldCardGridKind::estimatedHeight(const PaintedRow& row, int width) const {
    const auto& d = dataAs<WorldCardGridData>(row);
    double height = 0;
    for (const auto& card : d.cards) {
        height = std::max(height, cards_->estimatedHeight(PaintedRow{row.key, DiscoverChatCard::kKind, card},
                                                          width / d.columns));
    }
    return height;
}

int WorldCardGridKind::hitTest(const PaintedRow&, const PaintedRowLayout& layout, QPointF local) const {
    const auto& l = static_cast<const GridLayout&>(layout);
    if (l.cellWidth <= 0) {
        return -1;
    }
    const int column = int(local.x() / l.cellWidth);
    // In a row with fewer cards than columns, the empty places at the end are no hit.
    if (column < 0 || column >= l.cells.size()) {
        return -1;
    }
    const int part =
        cards_->hitTest(l.cells[column], *l.layouts[column], local - QPointF(column * l.cellWidth, 0));
    // Card part 3 in column 2 becomes 20003, and split() turns it back into {2, 3}. This holds
    // only while a card's own parts stay below kPartStride. A miss stays -1 and must not be
    // offset, or it would look like a part of the column before.
    return part < 0 ? -1 : column * WorldCardGrid::kPartStride + part;
}

// Asks every card at this moment, as the row can shrink only as far as its tallest card allows:
// with one card folding from 400 to 300 beside one of 350, the row stops at 350.
double WorldCardGridKind::shownHeight(const PaintedRow&, const PaintedRowLayout& layout, qint64 nowMs) const {
    const auto& l = static_cast<const GridLayout&>(layout);
    double height = 0;
    for (int i = 0; i < l.cells.size(); ++i) {
        height = std::max(height, cards_->shownHeight(l.cells[i], *l.layouts[i], nowMs));
    }
    return height;
}

bool WorldCardGridKind::movingAt(const PaintedRow&, const PaintedRowLayout& layout, qint64 nowMs) const {
    const auto& l = static_cast<const GridLayout&>(layout);
    for (int i = 0; i < l.cells.size(); ++i) {
        if (cards_->movingAt(l.cells[i], *l.layouts[i], nowMs)) {
            return true;
        }
    }
    return false;
}

bool WorldCardGridKind::selectable(const PaintedRow&) const {
    return false;
}

QString WorldCardGridKind::toolTipAt(const PaintedRow&, const PaintedRowLayout& layout, QPointF local) const {
    const auto& l = static_cast<const GridLayout&>(layout);
    if (l.cellWidth <= 0) {
        return {};
    }
    const int column = int(local.x() / l.cellWidth);
    if (column < 0 || column >= l.cells.size()) {
        return {};
    }
    return cards_->toolTipAt(l.cells[column], *l.layouts[column], local - QPointF(column * l.cellWidth, 0));
}

std::optional<Qt::CursorShape> WorldCardGridKind::cursorAt(const PaintedRow& row,
                                                           const PaintedRowLayout& layout,
                                                           QPointF local) const {
    const int part = hitTest(row, layout, local);
    if (part < 0) {
        return std::nullopt;
    }
    // The column is stripped before comparing. Without that, a plain tap area in any column but
    // the first would carry the stride and wrongly get the hand.
    const int card = WorldCardGrid::split(part).second;
    if (card == DiscoverChatCard::tap) {
        return std::nullopt;
    }
    return Qt::PointingHandCursor;
}

PaintedRow WorldMoreRow::row() {
    return PaintedRow{QStringLiteral("world-more"), kKind, std::make_shared<PaintedRowData>()};
}

std::shared_ptr<PaintedRowLayout> WorldMoreRowKind::layout(const PaintedRow&, const RowLayoutContext&) const {
    auto l = std::make_shared<PaintedRowLayout>();
    // Must equal the 64 that estimatedHeight() returns, so the row does not change height once it
    // is laid out.
    l->height = 64;
    return l;
}

void WorldMoreRowKind::paint(QPainter& painter, const PaintedRow&, const PaintedRowLayout& layout,
                             const RowPaintContext& context) const {
    const QRectF ring(context.width / 2.0 - 12, layout.height / 2 - 12, 24, 24);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(context.tokens ? context.tokens->colors.primary : QColor(Qt::gray), 3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // One turn a second, taken from the paint time alone, so no angle is stored: 250 ms into a
    // second gives 90 degrees.
    const int start = int((context.nowMs % 1000) * 360 / 1000);
    // drawArc() counts in sixteenths of a degree and runs counter-clockwise, so the negated start
    // makes the ring turn clockwise. The 270 degree span leaves a quarter open, which makes the
    // turning visible.
    painter.drawArc(ring, -start * 16, 270 * 16);
    painter.restore();
}

}  // namespace zt
