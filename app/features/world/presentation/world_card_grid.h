#pragma once
// A row of World cards side by side: the feed's grid on wide windows is rows of this kind in the one
// painted list, each cell a card of DiscoverChatCardKind laid out at the cell's width, the row as tall
// as its tallest card. The last row of a feed is padded with empty cells so every cell keeps its width.
//
//     list.setDelegate(WorldCardGrid::kKind, std::make_shared<WorldCardGridKind>(cards));
//     model.update({WorldCardGrid::row(u"world-grid-0"_s, {cardA, cardB, cardC}, 3)});
//
// A click's part names the cell: column × kPartStride + the card's own part. UI thread only.

#include <QList>
#include <QRectF>
#include <memory>

#include "core/widgets/painted_list_rows.h"
#include "features/world/presentation/discover_chat_card.h"

namespace zt {

struct WorldCardGridData : PaintedRowData {
    // The cards in column order (fewer than `columns` in a padded last row).
    QList<std::shared_ptr<DiscoverChatCardData>> cards;
    int columns = 1;
};

struct WorldCardGrid {
    static constexpr int kKind = 56;
    static constexpr int kPartStride = 10000;
    // The cards carry the grid row's key, so a picture that arrives repaints the row that shows it.
    static PaintedRow row(const QString& key, QList<std::shared_ptr<DiscoverChatCardData>> cards,
                          int columns);
    // {column, card part} of a clicked part.
    static std::pair<int, int> split(int part) { return {part / kPartStride, part % kPartStride}; }
};

class WorldCardGridKind : public PaintedRowDelegate {
public:
    explicit WorldCardGridKind(std::shared_ptr<DiscoverChatCardKind> cards);
    // The frames of a laid-out row's cards, each in its own cell's coordinates.
    static QList<QRectF> cardFrames(const PaintedRowLayout& layout);
    // The frames of the row's cards whose backdrops move, in the row's coordinates.
    static QList<QRectF> movingFrames(const PaintedRowLayout& layout);

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    // The tallest card's, while a card's threads line folds.
    double shownHeight(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    bool selectable(const PaintedRow& row) const override;
    // The card's own tip (its Boosted mark).
    QString toolTipAt(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    // A hand over a card's buttons and its threads line.
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local) const override;

private:
    std::shared_ptr<DiscoverChatCardKind> cards_;
};

// The row under the cards while the next page loads: a turning ring.
struct WorldMoreRow {
    static constexpr int kKind = 57;
    static PaintedRow row();
};

class WorldMoreRowKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return 64; }
    bool movingAt(const PaintedRow&, const PaintedRowLayout&, qint64) const override { return true; }
    bool selectable(const PaintedRow&) const override { return false; }
};

}  // namespace zt
