/*
 * Cuts a flat list of emojis into rows of cards and draws, measures and hit-tests those rows
 * inside a painted list. show() stores the list and the rule, relayout() turns them into keyed
 * rows for the model, and the row delegate computes cell geometry and picture objects that it
 * paints later. A hit is reported as the card's position counted from 1, and both the click
 * handler and emojiAt() subtract 1 to get back to the emoji. The list is held through a QPointer,
 * because it may be destroyed before the grid.
 */
#include "features/emojis/presentation/screens/emoji_grid.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_rows.h"
#include "core/widgets/row_picture.h"

namespace zt {

namespace {

struct GridRow : PaintedRowData {
    QList<CustomEmoji> emojis;
    // Kept with the row so that the delegate can measure, paint and hit-test it without reaching
    // back to the grid.
    AdaptiveGridRule rule;
    double bottomSpace = 0;  // the last row leaves room for the floating button
};

struct GridRowLayout : PaintedRowLayout {
    QSizeF cell;
    int columns = 1;
    // Runs parallel to GridRow::emojis: paint() uses one index for both lists.
    QList<std::shared_ptr<InstantImagePaint>> pictures;
};

constexpr double kPad = 8;

// In the row's own coordinates. With cells 100 wide and a spacing of 12, column 2 starts at 2 *
// 112 = 224. Painting and hit testing both go through here, so what is drawn and what is clickable
// agree.
QRectF cellRect(const GridRowLayout& layout, const AdaptiveGridRule& rule, int column) {
    return QRectF(column * (layout.cell.width() + rule.crossAxisSpacing), 0, layout.cell.width(),
                  layout.cell.height());
}

// The largest square that leaves room for the name. A cell of 120 by 140 with a name height of 14
// gives min(120, 122) - 16 = 104, placed 8 from the left and 8 from the top. A cell too small for
// the padding gives an empty box instead of a negative size.
QRectF pictureBox(const QRectF& cell, double nameHeight) {
    const double side = std::max(0.0, std::min(cell.width(), cell.height() - nameHeight - 4) - 2 * kPad);
    return QRectF(cell.center().x() - side / 2, cell.top() + kPad, side, side);
}

// The 16 px loading ring drawn while a picture is on its way.
void paintRing(QPainter& painter, const QRectF& box, const QColor& colour) {
    const QRectF ring(box.center() - QPointF(8, 8), QSizeF(16, 16));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    // QPainter counts angles in sixteenths of a degree and negative spans run clockwise, so this
    // starts at the top and leaves the upper left quarter open. The inset of 1 keeps the 2 px pen
    // inside the 16 px square.
    painter.drawArc(ring.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
    painter.restore();
}

class GridRowKind : public PaintedRowDelegate {
public:
    // The clock is kept by reference and must outlive the delegate.
    GridRowKind(QPointer<PaintedList> list, async::Clock& clock) : list_(std::move(list)), clock_(clock) {}

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override {
        const GridRow& data = dataAs<GridRow>(row);
        auto layout = std::make_shared<GridRowLayout>();
        layout->columns = data.rule.columnsIn(context.width);
        layout->cell = data.rule.cellSize(context.width);
        // The spacing and the bottom space lie below the cards but belong to the row, so a click
        // there finds the row yet no card.
        layout->height = layout->cell.height() + data.rule.mainAxisSpacing + data.bottomSpace;
        InstantImageOptions options;
        options.fit = ImageFit::contain;
        for (const CustomEmoji& emoji : data.emojis) {
            layout->pictures.append(
                rowPicture(AppImages::emoji(emoji.url), options, clock_, list_, row.key, false));
        }
        return layout;
    }

    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
               const RowPaintContext& context) const override {
        const GridRow& data = dataAs<GridRow>(row);
        const auto& layout = static_cast<const GridRowLayout&>(base);
        const ZtTokens& tokens = *context.tokens;
        QFont font = painter.font();
        font.setPointSizeF(EmojiGrid::kNameSize);
        const QFontMetricsF metrics(font);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (qsizetype i = 0; i < data.emojis.size(); ++i) {
            const QRectF cell = cellRect(layout, data.rule, int(i));
            const qreal radius = tokens.borderRadius(12);
            painter.setPen(QPen(tokens.colors.line, 1));
            painter.setBrush(tokens.colors.surface);
            // Half a pixel inward, so that the 1 px outline falls on whole pixels and stays within
            // the cell.
            painter.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            const QRectF box = pictureBox(cell, metrics.height());
            const QColor muted = tokens.colors.inkMuted;
            layout.pictures.at(i)->paint(
                painter, box, context.nowMs,
                [muted](QPainter& p, const QRectF& b) { paintRing(p, b, muted); },
                [muted](QPainter& p, const QRectF& b) {
                    // At most 32 px, and smaller when the box is, so the glyph does not spill over
                    // the name.
                    const double side = std::min(32.0, std::min(b.width(), b.height()));
                    paintGlyph(p, Glyph::brokenImage,
                               QRectF(b.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), muted);
                });
            const QRectF nameBox(cell.left() + 4, box.bottom() + 4, cell.width() - 8, metrics.height());
            painter.setFont(font);
            painter.setPen(tokens.colors.ink);
            painter.drawText(nameBox, Qt::AlignCenter,
                             metrics.elidedText(data.emojis.at(i).name, Qt::ElideRight, nameBox.width()));
        }
    }

    // The same sum as in layout(), reached without creating pictures, so the estimate matches the
    // final height at an equal width.
    double estimatedHeight(const PaintedRow& row, int width) const override {
        const GridRow& data = dataAs<GridRow>(row);
        return data.rule.cellSize(width).height() + data.rule.mainAxisSpacing + data.bottomSpace;
    }

    // Returns the column plus 1, or -1 for the gaps and for the vacant places of a short last row,
    // since the loop ends at the row's last emoji.
    int hitTest(const PaintedRow& row, const PaintedRowLayout& base, QPointF local) const override {
        const GridRow& data = dataAs<GridRow>(row);
        const auto& layout = static_cast<const GridRowLayout&>(base);
        for (qsizetype i = 0; i < data.emojis.size(); ++i)
            if (cellRect(layout, data.rule, int(i)).contains(local))
                return int(i) + 1;
        return -1;
    }

    bool selectable(const PaintedRow&) const override { return false; }

private:
    QPointer<PaintedList> list_;
    async::Clock& clock_;
};

}  // namespace

EmojiGrid::EmojiGrid(PaintedList& list, async::Clock& clock) : list_(&list) {
    list.setDelegate(kRowKind, std::make_shared<GridRowKind>(list_, clock));
    list.setModel(&model_);
    // The viewport is watched, not the list, because its width is what the columns are computed
    // from.
    list.viewport()->installEventFilter(this);
    connect(&list, &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        if (index < 0 || index >= model_.size() || part < 1)
            return;
        const GridRow& row = dataAs<GridRow>(model_.at(index));
        if (part - 1 < row.emojis.size())
            Q_EMIT emojiTapped(row.emojis.at(part - 1));
    });
}

// A resize that keeps the column count leaves the rows alone. The event is passed on in either
// case, so the viewport still handles it.
bool EmojiGrid::eventFilter(QObject* watched, QEvent* event) {
    // A new width may fit another number of cards per row.
    if (event->type() == QEvent::Resize && list_ && watched == list_->viewport() &&
        rule_.columnsIn(list_->viewport()->width()) != columns_)
        relayout();
    return QObject::eventFilter(watched, event);
}

EmojiGrid::~EmojiGrid() {
    // The model is a member and dies with the grid, so a list that is still alive has to let go of
    // it first.
    if (list_)
        list_->setModel(nullptr);
}

void EmojiGrid::show(QList<CustomEmoji> emojis, AdaptiveGridRule rule) {
    emojis_ = std::move(emojis);
    rule_ = rule;
    columns_ = 0;
    relayout();
}

void EmojiGrid::relayout() {
    const int width = list_ ? list_->viewport()->width() : 0;
    const int columns = rule_.columnsIn(width);
    QList<PaintedRow> rows;
    // Ten emojis in 4 columns give rows starting at 0, 4 and 8, keyed emojis:0 to emojis:2. The
    // last holds two cards and alone gets the bottom space, as 8 + 4 >= 10. Both this step and the
    // key's division need columns to be at least 1.
    for (qsizetype first = 0; first < emojis_.size(); first += columns) {
        auto data = std::make_shared<GridRow>();
        data->emojis = emojis_.mid(first, columns);
        data->rule = rule_;
        data->bottomSpace = first + columns >= emojis_.size() ? kBottomSpace : 0;
        const QString key = QStringLiteral("emojis:%1").arg(first / columns);
        // A row whose cards did not change keeps its data, so its pictures stay laid out.
        const qsizetype at = model_.indexOf(key);
        if (at >= 0 && columns == columns_) {
            const GridRow& old = dataAs<GridRow>(model_.at(at));
            if (old.emojis == data->emojis && old.rule == rule_ && old.bottomSpace == data->bottomSpace) {
                rows.append(model_.at(at));
                continue;
            }
        }
        rows.append(PaintedRow{key, kRowKind, data});
    }
    // eventFilter() compares later widths with this count.
    columns_ = columns;
    model_.update(rows);
}

std::optional<CustomEmoji> EmojiGrid::emojiAt(QPointF viewportPoint) const {
    if (!list_)
        return std::nullopt;
    const qsizetype index = list_->indexAt(viewportPoint);
    if (index < 0 || index >= model_.size())
        return std::nullopt;
    const PaintedRowLayout* layout = list_->layoutOf(index);
    if (!layout)
        return std::nullopt;
    const QRectF rect = list_->rowRect(index);
    const PaintedRow& row = model_.at(index);
    // hitTest() works in row coordinates, so the row's top left corner is subtracted from the
    // viewport point first.
    const int part = list_->delegateFor(kRowKind)->hitTest(row, *layout, viewportPoint - rect.topLeft());
    const GridRow& data = dataAs<GridRow>(row);
    if (part < 1 || part - 1 >= data.emojis.size())
        return std::nullopt;
    return data.emojis.at(part - 1);
}

}  // namespace zt
