#include "features/chat/presentation/widgets/conversation_cards.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <vector>

#include "core/theme/zt_tokens.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/dice/domain/entities/dice_roll.h"
#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"
#include "l10n/app_localizations.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

std::shared_ptr<DiceRollView> DiceRollMessageBlock::viewFor(const DiceRoll& roll, bool tumble,
                                                            std::function<void()> onSettled) {
    static_assert(kThrowMs == DiceRollView::kTumbleMs);
    return DiceRollView::create(roll, tumble, std::move(onSettled));
}

namespace {

QFont bodyFont() {
    QFont f;
    f.setPixelSize(14);
    return f;
}

// Lays `layout` out at `width`; returns its height.
double wrapAt(QTextLayout& layout, double width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

}  // namespace

QString SafetyWarningCard::textFor(const AppLocalizations& l10n, SafetyWarning warning) {
    return warning == SafetyWarning::selling ? l10n.safetyWarningSelling() : l10n.safetyWarningMoney();
}

JoinRequestMessage::JoinRequestMessage(const QString& username, const QString& message,
                                       const std::function<QString(const QString&)>& filter, QWidget* parent)
    : QWidget(parent), text_(filter ? filter(message) : message) {
    setObjectName(QStringLiteral("join-request-message-bubble"));
    setAccessibleName(AppLocalizations::of(parent ? parent : this).joinRequestMessageFrom(username));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

double JoinRequestMessage::heightFor(const QString& text, double width) {
    QTextLayout layout(text, bodyFont());
    return std::ceil(wrapAt(layout, width - 24)) + 8 + 10;
}

int JoinRequestMessage::heightForWidth(int width) const {
    return int(heightFor(text_, width));
}

QSize JoinRequestMessage::sizeHint() const {
    return QSize(320, heightForWidth(320));
}

void JoinRequestMessage::paintBubble(QPainter& painter, const QRectF& rect, const QString& text,
                                     const ZtTokens& tokens) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = tokens.radiusScale;
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // 4 at the top left, 14 at the other corners.
    QPainterPath path;
    const double small = 4 * s, big = 14 * s;
    path.moveTo(box.left() + small, box.top());
    path.lineTo(box.right() - big, box.top());
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + big));
    path.lineTo(box.right(), box.bottom() - big);
    path.quadTo(box.bottomRight(), QPointF(box.right() - big, box.bottom()));
    path.lineTo(box.left() + big, box.bottom());
    path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - big));
    path.lineTo(box.left(), box.top() + small);
    path.quadTo(box.topLeft(), QPointF(box.left() + small, box.top()));
    painter.setPen(QPen(tokens.colors.line, 1));
    painter.setBrush(tokens.colors.surface);
    painter.drawPath(path);
    QTextLayout layout(text, bodyFont());
    wrapAt(layout, rect.width() - 24);
    painter.setPen(tokens.colors.ink);
    layout.draw(&painter, rect.topLeft() + QPointF(12, 8));
    painter.restore();
}

void JoinRequestMessage::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    paintBubble(painter, QRectF(rect()), text_, tokens);
}

QList<std::pair<QString, bool>> TourMessage::storyPieces(const QString& text) {
    QList<std::pair<QString, bool>> out;
    const QStringList parts = text.split(QLatin1Char('*'));
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            out.append({parts[i], i % 2 == 1});
    return out;
}

TourMessage::TourMessage(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {}

QSize TourMessage::sizeHint() const {
    return QSize(360, 96);
}

void TourMessage::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool own = fields_.isCurrentUser;
    const QString label =
        MessagePresentation::typeLabel(fields_.type, fields_.isAi, &AppLocalizations::of(this));
    QFont nameFont;
    nameFont.setPixelSize(12);
    nameFont.setBold(true);
    QFont small;
    small.setPixelSize(10);
    small.setBold(true);
    QFont timeFont;
    timeFont.setPixelSize(11);
    // Header: name, chip, time (reversed for the user's own).
    const double chipW = QFontMetricsF(small).horizontalAdvance(label) + 12;
    const double nameW = QFontMetricsF(nameFont).horizontalAdvance(fields_.name);
    const double timeW = QFontMetricsF(timeFont).horizontalAdvance(fields_.time);
    const double total = nameW + 6 + chipW + 6 + timeW;
    double x = own ? width() - total : 0;
    auto drawName = [&] {
        painter.setFont(nameFont);
        painter.setPen(tokens.colors.ink);
        painter.drawText(QRectF(x, 5, nameW + 1, 16), Qt::AlignVCenter, fields_.name);
        x += nameW + 6;
    };
    auto drawChip = [&] {
        QColor back = tokens.colors.primary;
        back.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        painter.drawRoundedRect(QRectF(x, 6, chipW, 14), 6, 6);
        painter.setFont(small);
        painter.setPen(tokens.colors.primary);
        painter.drawText(QRectF(x, 6, chipW, 14), Qt::AlignCenter, label);
        x += chipW + 6;
    };
    auto drawTime = [&] {
        painter.setFont(timeFont);
        painter.setPen(tokens.colors.inkMuted);
        painter.drawText(QRectF(x, 5, timeW + 1, 16), Qt::AlignVCenter, fields_.time);
        x += timeW + 6;
    };
    if (own) {
        drawTime();
        drawChip();
        drawName();
    } else {
        drawName();
        drawChip();
        drawTime();
    }
    // Bubble: 16 px corners but 4 at the top corner beside the avatar.
    QString text;
    QList<QTextLayout::FormatRange> formats;
    const bool narrator = fields_.type == MessageType::narrator;
    for (const auto& [piece, italic] : storyPieces(fields_.text)) {
        QTextLayout::FormatRange r;
        r.start = int(text.size());
        r.length = int(piece.size());
        r.format.setFontItalic(italic || narrator);
        formats.append(r);
        text += piece;
    }
    QTextLayout layout(text, bodyFont());
    layout.setFormats(formats);
    const double maxText = width() * 0.8 - 24;
    const double h = wrapAt(layout, maxText);
    double w = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        w = std::max(w, layout.lineAt(i).naturalTextWidth());
    const QRectF bubble(own ? width() - w - 24 : 0, 25, w + 24, h + 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MessagePresentation::typeColor(fields_.type, tokens, own));
    painter.drawRoundedRect(bubble, 16, 16);
    painter.drawRect(own ? QRectF(bubble.right() - 16, bubble.top(), 16, 16)
                         : QRectF(bubble.left(), bubble.top(), 16, 16));
    painter.setBrush(MessagePresentation::typeColor(fields_.type, tokens, own));
    painter.setPen(own ? tokens.colors.onPrimaryContainer : tokens.colors.bubbleInk);
    layout.draw(&painter, bubble.topLeft() + QPointF(12, 9));
}

}  // namespace zt
