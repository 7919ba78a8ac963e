#include "features/chat/presentation/widgets/game_card_row.h"

#include <QFontMetricsF>
#include <QPainter>

#include "features/chat/presentation/widgets/message_row.h"

namespace zt {

namespace {
constexpr double kBand = 28;
constexpr double kCard = 72;
}  // namespace

std::shared_ptr<PaintedRowLayout> GameCardKind::layout(const PaintedRow& row, const RowLayoutContext&) const {
    auto out = std::make_shared<PaintedRowLayout>();
    out->height = estimatedHeight(row, 0);
    return out;
}

double GameCardKind::estimatedHeight(const PaintedRow& row, int) const {
    return kCard + 8 + (dataAs<GameCardRow>(row).dateAbove ? kBand : 0);
}

void GameCardKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout&,
                         const RowPaintContext& context) const {
    const GameCardRow& card = dataAs<GameCardRow>(row);
    const ZtTokens& tokens = *context.tokens;
    double y = 4;
    if (card.dateAbove) {
        paintDayDivider(painter, QRectF(0, 0, context.width, kBand), card.dateText, tokens);
        y += kBand;
    }
    const QRectF box(16, y, std::min(360, context.width - 32), kCard);
    painter.setPen(QPen(card.highlighted ? tokens.colors.primary : tokens.colors.line, 1));
    painter.setBrush(tokens.colors.surface);
    painter.drawRoundedRect(box, tokens.borderRadius(12), tokens.borderRadius(12));
    QFont f;
    f.setPixelSize(13);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(tokens.colors.ink);
    painter.drawText(box.adjusted(14, 10, -14, -36), Qt::AlignLeft | Qt::AlignVCenter, card.title);
    f.setBold(false);
    painter.setFont(f);
    painter.setPen(tokens.colors.inkMuted);
    const QString text = QFontMetricsF(f).elidedText(card.message.content, Qt::ElideRight, box.width() - 28);
    painter.drawText(box.adjusted(14, 36, -14, -10), Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace zt
