/*
 * Decides which status mark a line carries, where it hangs at the bubble's lower right corner and
 * how it is drawn, and which choices a failed line offers. kindOf reduces sender, delivery status
 * and read state to one kind, which place, tint and paint then work from. The box given to paint
 * should come from place with the same kind and failed text, because both use the same paddings
 * and font. Nothing is kept between calls: the spinner's angle comes from the time passed in.
 */
#include "features/chat/presentation/widgets/message_status_badge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/zt_tokens.h"
#include "libs/canvas/image_bands.h"

namespace zt {

namespace {

// Shared by place, which measures the text, and paint, which draws it. With two different fonts
// the text would no longer fit its box.
QFont failedFont() {
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    return f;
}

// `at` is the top left of a square of side `size`. For size 10 the stroke runs from (0, 5) through
// (3.5, 8.5) to (10, 1.5). The caller sets the pen and clears the brush, or the open path would be
// filled.
void tick(QPainter& painter, const QPointF& at, double size) {
    QPainterPath p;
    p.moveTo(at + QPointF(0, size * 0.5));
    p.lineTo(at + QPointF(size * 0.35, size * 0.85));
    p.lineTo(at + QPointF(size, size * 0.15));
    painter.drawPath(p);
}

}  // namespace

BadgeKind MessageStatusBadge::kindOf(const Message& m, const std::optional<QString>& me, ReadState read) {
    if (!me || *me != m.userId)
        return BadgeKind::none;
    // Delivery status comes first: the read state counts only once the line is sent.
    switch (m.status) {
        case MessageStatus::sending:
            return BadgeKind::sending;
        case MessageStatus::failed:
            return BadgeKind::failed;
        case MessageStatus::sent:
            break;
    }
    switch (read) {
        case ReadState::sent:
            return BadgeKind::sent;
        case ReadState::partly:
            return BadgeKind::partly;
        case ReadState::all:
            return BadgeKind::all;
    }
    return BadgeKind::sent;
}

QString MessageStatusBadge::key(BadgeKind kind) {
    switch (kind) {
        case BadgeKind::sent:
            return QStringLiteral("ticks-sent");
        case BadgeKind::partly:
            return QStringLiteral("ticks-partly");
        case BadgeKind::all:
            return QStringLiteral("ticks-all");
        default:
            return {};
    }
}

// For a sent line under a plain bubble with right edge 300 and bottom 100, the edges move to 308
// and 110, so the box is 22 by 20 at (286, 90) and half its height overlaps the bubble.
QRectF MessageStatusBadge::place(BadgeKind kind, const QRectF& bubble, bool jumbo,
                                 const QString& failedText) {
    if (kind == BadgeKind::none)
        return {};
    const double h = 20;
    double w = kind == BadgeKind::partly || kind == BadgeKind::all ? 26 : 22;
    // Left padding, icon, gap, text width and right padding. A 40 px text gives 74. The failed
    // case in paint repeats the 8, 14 and 4, so change them together.
    if (kind == BadgeKind::failed)
        w = 8 + 14 + 4 + QFontMetricsF(failedFont()).horizontalAdvance(failedText) + 8;
    const double right = bubble.right() + outside(jumbo);
    const double bottom = bubble.bottom() + drop(jumbo);
    return QRectF(right - w, bottom - h, w, h);
}

QColor MessageStatusBadge::tint(BadgeKind kind, const ZtTokens& tokens) {
    switch (kind) {
        case BadgeKind::all:
            return tokens.colors.primary;
        case BadgeKind::failed:
            return tokens.colors.danger;
        default:
            return tokens.colors.inkMuted;
    }
}

void MessageStatusBadge::paint(QPainter& painter, const QRectF& box, BadgeKind kind, const ZtTokens& tokens,
                               const QString& failedText, qint64 nowMs) {
    if (kind == BadgeKind::none)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The shadow and the plate filled as their one draws fill them, the translucent shadow in bands of
    // device rows: its one draw's spans would wake QPainter's threads and wait for them, for a badge.
    const auto plate = [&](const QRectF& at) {
        // Half the box height as radius gives round ends: 10 for a 20 px badge.
        QPainterPath shape;
        shape.addRoundedRect(at, box.height() / 2, box.height() / 2);
        return shape;
    };
    // The shadow lies one pixel lower and goes first, so the plate covers all of it but the lower
    // rim.
    canvas::fillPathInBands(painter, plate(box.translated(0, 1)), QColor(0, 0, 0, 30));
    canvas::fillPathInBands(painter, plate(box), tokens.colors.surface);
    const QColor colour = tint(kind, tokens);
    const QPointF c = box.center();
    switch (kind) {
        case BadgeKind::sending: {
            painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // One turn a second: 250 ms into a second gives 90 degrees. drawArc counts sixteenths
            // of a degree, counter-clockwise when positive, so the minus sign makes it turn
            // clockwise. The arc moves only if the caller repaints with a new time.
            const int start = int((nowMs % 1000) * 360 / 1000);
            painter.drawArc(QRectF(c.x() - 6, c.y() - 6, 12, 12), -start * 16, 270 * 16);
            break;
        }
        case BadgeKind::failed: {
            const QRectF icon(box.left() + 8, c.y() - 7, 14, 14);
            painter.setPen(QPen(colour, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(icon.adjusted(1, 1, -1, -1));
            // A short line and a dot below it make the exclamation mark inside the ring.
            painter.drawLine(QPointF(icon.center().x(), icon.top() + 4),
                             QPointF(icon.center().x(), icon.top() + 8));
            painter.drawPoint(QPointF(icon.center().x(), icon.top() + 10.5));
            painter.setFont(failedFont());
            painter.setPen(colour);
            // The text area runs to the box's right edge, over the right padding, which leaves
            // room for small differences in measured width.
            painter.drawText(
                QRectF(icon.right() + 4, box.top(), box.right() - icon.right() - 4, box.height()),
                Qt::AlignLeft | Qt::AlignVCenter, failedText);
            break;
        }
        case BadgeKind::sent:
            painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            tick(painter, QPointF(c.x() - 5, c.y() - 5), 10);
            break;
        case BadgeKind::partly:
        case BadgeKind::all:
            painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            // Two 10 px ticks set 5 px apart overlap and together span from 8 left to 7 right of
            // the centre. Partly and all share this drawing; only the tint tells them apart.
            tick(painter, QPointF(c.x() - 8, c.y() - 5), 10);
            tick(painter, QPointF(c.x() - 3, c.y() - 5), 10);
            break;
        case BadgeKind::none:
            break;
    }
    painter.restore();
}

// Removing is offered in every case and comes last. A refused line with no composer, or with only
// white space as content, offers nothing else.
FailedMessageSheet::Offer FailedMessageSheet::offer(bool refused, bool hasComposer, const QString& content) {
    Offer out;
    out.refused = refused;
    if (!refused)
        out.options.append(Option::retry);
    else if (hasComposer && !content.trimmed().isEmpty())
        out.options.append(Option::edit);
    out.options.append(Option::remove);
    return out;
}

}  // namespace zt
