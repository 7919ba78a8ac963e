/*
 * Lays out and paints the list row of a message that carries a game. layout fixes the card's
 * height and the row's width, and bindEmbed and paint later rebuild the same box from them through
 * cardBox. When views are given, the card is an embedded widget and paint adds just the date
 * divider; otherwise paint draws a plain card itself.
 */
#include "features/chat/presentation/widgets/game_card_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/row_backdrop.h"

namespace zt {

namespace {
// Card height without views, enough for the two text lines that paint places in it.
constexpr double kPlainCard = 72;

struct GameCardLayout final : PaintedRowLayout {
    double card = 0;
    int width = 0;
};
}  // namespace

QRectF GameCardKind::cardBox(const GameCardRow& row, double width, double cardHeight) const {
    const double top = (row.dateAbove ? kBand : 0) + kGap;
    const double max = views_ ? views_->maxWidth() : 360;
    // Example without views: a 400 wide row gives a 360 wide card starting at 20, and a 300 wide
    // row gives 276 starting at 12. Below 24 the width stops at 0 instead of going negative.
    const double w = std::max(0.0, std::min(max, width - 2 * kSide));
    return QRectF((width - w) / 2, top, w, cardHeight);
}

std::shared_ptr<PaintedRowLayout> GameCardKind::layout(const PaintedRow& row,
                                                       const RowLayoutContext& context) const {
    const GameCardRow& card = dataAs<GameCardRow>(row);
    auto out = std::make_shared<GameCardLayout>();
    out->width = context.width;
    out->card = kPlainCard;
    if (views_) {
        // Only the box's width matters here, so the height, not known yet, is passed as 0. The
        // width is cut to an int just as in bindEmbed, so the card is measured at the width it is
        // bound to.
        const QRectF box = cardBox(card, context.width, 0);
        out->card = views_->heightFor(card, int(box.width()));
    }
    // Example: a plain card with a date above takes 28 + 8 + 72 + 8 = 116.
    out->height = (card.dateAbove ? kBand : 0) + kGap + out->card + kGap;
    return out;
}

double GameCardKind::estimatedHeight(const PaintedRow& row, int) const {
    // A guess that ignores the width and does not ask the views: 240 + 16 = 256 with views, 284
    // with a date as well.
    return (views_ ? 240 : kPlainCard) + 2 * kGap + (dataAs<GameCardRow>(row).dateAbove ? kBand : 0);
}

QWidget* GameCardKind::createEmbed(int, QWidget* parent) const {
    return views_ ? views_->create(parent) : nullptr;
}

QRectF GameCardKind::bindEmbed(QWidget* embed, const PaintedRow& row, const PaintedRowLayout& base,
                               double) const {
    const auto& layout = static_cast<const GameCardLayout&>(base);
    const GameCardRow& card = dataAs<GameCardRow>(row);
    // Uses the width stored by layout, since the card's height was measured for that width.
    const QRectF box = cardBox(card, layout.width, layout.card);
    if (views_) {
        views_->bind(embed, card, int(box.width()));
    }
    return box;
}

void GameCardKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
                         const RowPaintContext& context) const {
    const GameCardRow& card = dataAs<GameCardRow>(row);
    const ZtTokens& tokens = *context.tokens;
    if (card.dateAbove) {
        paintDayDivider(painter, QRectF(0, 0, context.width, kBand), card.dateText,
                        backdrop_ ? backdrop_->viewport() : nullptr);
    }
    if (views_) {
        return;  // the card is its own view
    }
    const auto& layout = static_cast<const GameCardLayout&>(base);
    const QRectF box = cardBox(card, context.width, layout.card);
    painter.setPen(QPen(card.highlighted ? tokens.colors.primary : tokens.colors.line, 1));
    painter.setBrush(tokens.colors.surface);
    painter.drawRoundedRect(box, tokens.borderRadius(12), tokens.borderRadius(12));
    QFont f;
    f.setPixelSize(13);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(tokens.colors.ink);
    // In the 72 high card the title gets the strip from 10 to 36 and the text below the one from
    // 36 to 62, so the two do not overlap.
    painter.drawText(box.adjusted(14, 10, -14, -36), Qt::AlignLeft | Qt::AlignVCenter, card.title);
    f.setBold(false);
    painter.setFont(f);
    painter.setPen(tokens.colors.inkMuted);
    // The 28 is the 14 px inset on both sides, so the text is shortened to exactly the strip it is
    // drawn in.
    const QString text = QFontMetricsF(f).elidedText(card.message.content, Qt::ElideRight, box.width() - 28);
    painter.drawText(box.adjusted(14, 36, -14, -10), Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace zt
