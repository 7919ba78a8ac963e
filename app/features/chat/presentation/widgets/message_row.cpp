#include "features/chat/presentation/widgets/message_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "core/utils/username_rules.h"

namespace zt {

namespace {

constexpr double kBand = 28;
constexpr double kMaxBubbleShare = 0.78;

QFont bodyFont() {
    QFont f;
    f.setPixelSize(14);
    return f;
}

QFont nameFont() {
    QFont f;
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

// Lays `text` out wrapped at `width`; returns its height.
double wrap(QTextLayout& layout, double width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

double naturalWidth(const QTextLayout& layout) {
    double w = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        w = std::max(w, layout.lineAt(i).naturalTextWidth());
    return std::ceil(w);
}

struct MessageRowLayout final : PaintedRowLayout {
    double dividerHeight = 0;
    double unreadHeight = 0;
    QString dateText;
    QRectF bubble;  // row coordinates
    QString name;
    std::unique_ptr<QTextLayout> body;
    QPointF bodyAt;
    QPointF nameAt;
};

QColor bubbleColour(const Message& m, const ZtTokens& tokens) {
    switch (m.messageType) {
        case MessageType::ooc:
            return tokens.colors.bubbleOoc;
        case MessageType::narrator:
            return tokens.colors.bubbleNarrator;
        default:
            return tokens.colors.bubbleIc;
    }
}

}  // namespace

QString MessageRow::senderName(const QString& fallback) const {
    const auto participant = participants.constFind(message.userId);
    if (participant != participants.cend()) {
        const QString name = sanitizeUsername(participant->username, QString());
        if (!name.isEmpty())
            return name;
    }
    return sanitizeUsername(message.username, fallback);
}

MessageRowKind::MessageRowKind(MessageRowTexts texts, std::function<QDateTime()> now)
    : texts_(std::move(texts)), now_(std::move(now)) {}

QString MessageRowKind::dateText(const QDateTime& at) const {
    const QDate today = (now_ ? now_() : QDateTime::currentDateTime()).date();
    const qint64 days = at.date().daysTo(today);
    if (days == 0)
        return texts_.today;
    if (days == 1)
        return texts_.yesterday;
    return QLocale().toString(at.date(), QLocale::ShortFormat);
}

std::shared_ptr<PaintedRowLayout> MessageRowKind::layout(const PaintedRow& row,
                                                         const RowLayoutContext& context) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    auto out = std::make_shared<MessageRowLayout>();
    double y = 0;
    if (r.dateAbove) {
        out->dividerHeight = kBand;
        out->dateText = dateText(r.message.createdAt);
        y += kBand;
    }
    if (r.showUnreadDivider) {
        out->unreadHeight = kBand;
        y += kBand;
    }
    y += 4;
    const double maxBubble = std::max(60.0, (context.width - 2 * kSide) * kMaxBubbleShare);
    const double textWidth = maxBubble - 2 * kBubblePadding;
    out->name = r.senderName(texts_.unknownUser);
    const QFontMetricsF nameMetrics(nameFont());
    out->body = std::make_unique<QTextLayout>(r.message.content, bodyFont());
    const double bodyHeight = r.message.content.isEmpty() ? 0 : wrap(*out->body, textWidth);
    const double width = std::clamp(
        std::max(naturalWidth(*out->body), nameMetrics.horizontalAdvance(out->name)) + 2 * kBubblePadding,
        60.0, maxBubble);
    const double height =
        kBubblePadding + nameMetrics.height() + (bodyHeight > 0 ? 2 + bodyHeight : 0) + kBubblePadding;
    const double x = r.mine() ? context.width - kSide - width : kSide;
    out->bubble = QRectF(x, y, width, height);
    out->nameAt = QPointF(x + kBubblePadding, y + kBubblePadding);
    out->bodyAt = QPointF(x + kBubblePadding, y + kBubblePadding + nameMetrics.height() + 2);
    out->height = y + height + kGap;
    return out;
}

double MessageRowKind::estimatedHeight(const PaintedRow& row, int width) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    // About 60 characters a line at a typical width.
    const double perLine = std::max(20.0, width * kMaxBubbleShare / 7.5);
    const double lines = std::ceil(std::max<qsizetype>(1, r.message.content.size()) / perLine);
    return 4 + 2 * kBubblePadding + 16 + 2 + lines * 18 + kGap + (r.dateAbove ? kBand : 0) +
           (r.showUnreadDivider ? kBand : 0);
}

SwipeRange MessageRowKind::swipeRange(const PaintedRow& row) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    if (!r.onReply && !r.onInfo)
        return {};
    return SwipeRange{r.onInfo ? -80.0 : 0.0, r.onReply ? 80.0 : 0.0};
}

void paintDayDivider(QPainter& painter, const QRectF& band, const QString& text, const ZtTokens& tokens) {
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    painter.setFont(f);
    const QFontMetricsF metrics(f);
    const double w = metrics.horizontalAdvance(text) + 20;
    const QRectF pill(band.center().x() - w / 2, band.center().y() - 10, w, 20);
    painter.setPen(Qt::NoPen);
    QColor fill = tokens.colors.surface;
    fill.setAlphaF(tokens.isDark() ? 0.35 : 0.55);
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, tokens.borderRadius(10), tokens.borderRadius(10));
    painter.setPen(tokens.colors.inkMuted);
    painter.drawText(pill, Qt::AlignCenter, text);
}

void MessageRowKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
                           const RowPaintContext& context) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    const auto& l = static_cast<const MessageRowLayout&>(base);
    const ZtTokens& tokens = *context.tokens;
    if (r.highlighted) {
        QColor glow = tokens.colors.primaryContainer;
        glow.setAlphaF(0.3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawRoundedRect(QRectF(4, 0, context.width - 8, context.height), tokens.borderRadius(8),
                                tokens.borderRadius(8));
    }
    if (l.dividerHeight > 0)
        paintDayDivider(painter, QRectF(0, 0, context.width, kBand), l.dateText, tokens);
    if (l.unreadHeight > 0) {
        const QRectF band(0, l.dividerHeight, context.width, kBand);
        painter.setPen(QPen(tokens.notice(), 1));
        painter.drawLine(QPointF(kSide, band.center().y()),
                         QPointF(context.width - kSide, band.center().y()));
        paintDayDivider(painter, band, texts_.unreadDivider, tokens);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(bubbleColour(r.message, tokens));
    const double radius = tokens.borderRadius(12);
    painter.drawRoundedRect(l.bubble, radius, radius);
    painter.setPen(tokens.colors.bubbleInk);
    painter.setFont(nameFont());
    const QFontMetricsF nameMetrics(nameFont());
    painter.drawText(l.nameAt + QPointF(0, nameMetrics.ascent()), l.name);
    painter.setPen(tokens.colors.bubbleInk);
    if (l.body)
        l.body->draw(&painter, l.bodyAt);
    if (context.current) {
        painter.setPen(QPen(tokens.colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(l.bubble.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
}

}  // namespace zt
