/*
 * Turns a chat event into one row: a sentence wrapped inside a centred capsule, with an optional
 * day divider above. The row's text comes from textOf; layout measures it and stores the text
 * layout, capsule rectangle and divider height, and paint and hitTest read that stored result
 * instead of measuring again. All stored geometry is in the row's own coordinates, so it holds
 * only for the width it was laid out at.
 */
#include "features/chat/presentation/lines/chat_event_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "features/chat/presentation/lines/chat_line_text.h"
#include "features/chat/presentation/widgets/row_backdrop.h"
#include "features/chat/presentation/widgets/row_pieces.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

QFont lineFont() {
    QFont f;
    f.setPixelSize(13);  // 12.5 rounded to the pixel grid
    f.setWeight(QFont::Medium);
    return f;
}

// A null text means the row has no capsule, which paint and hitTest both check; a divider of 0
// means no day divider.
struct LineLayout final : PaintedRowLayout {
    std::unique_ptr<QTextLayout> text;
    QRectF capsule;
    double divider = 0;
};

}  // namespace

QColor ChatLineCapsule::fillOf(const ZtTokens& tokens) {
    QColor fill = tokens.colors.surface;
    fill.setAlphaF(0.85);
    return fill;
}

QString ChatEventLine::textOf(const AppLocalizations& l10n, const Message& message,
                              const std::optional<QString>& me, const std::optional<QList<Message>>& run,
                              const QString&, std::function<std::optional<QString>(const QString&)> userName,
                              std::function<std::optional<QString>(const QString&)> characterName) {
    // A run takes precedence: when it is set, message is ignored and the sentence covers the whole
    // run.
    const ChatLineText text{l10n, me, l10n.localeName(), std::move(userName), std::move(characterName), {}};
    const std::optional<QString> sentence = run ? text.ofRun(*run) : text.of(message);
    return sentence.value_or(QString());
}

std::shared_ptr<PaintedRowLayout> ChatEventLineKind::layout(const PaintedRow& row,
                                                            const RowLayoutContext& context) const {
    const ChatEventLine& line = dataAs<ChatEventLine>(row);
    auto out = std::make_shared<LineLayout>();
    if (!line.drawn)
        return out;
    double y = 0;
    if (line.dateAbove) {
        out->divider = DateDivider::kHeight;
        y = out->divider;
    }
    if (!line.text.isEmpty()) {
        // Keeps 16 px free on each side, then takes off the padding: a 1000 px row gives min(560,
        // 968) - 24 = 536, a 300 px row 268 - 24 = 244. The floor of 40 keeps the wrap width
        // positive in very narrow rows.
        const double maxText = std::max(
            40.0, std::min(ChatLineCapsule::kMaxWidth, context.width - 32.0) - 2 * ChatLineCapsule::kPadX);
        out->text = std::make_unique<QTextLayout>(line.text, lineFont());
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        out->text->setTextOption(option);
        // Extra space between wrapped lines; a 16 px font height gives about 3.7 px. The loop adds
        // it after every line, so the last one is taken off again below.
        const double leading = QFontMetricsF(lineFont()).height() * 0.3 / 1.3;
        out->text->beginLayout();
        double h = 0, w = 0;
        for (;;) {
            QTextLine l = out->text->createLine();
            if (!l.isValid())
                break;
            l.setLineWidth(maxText);
            l.setPosition(QPointF(0, h));
            h += l.height() + leading;
            // The natural width of the widest line, not the wrap width, sizes the capsule, so a
            // short sentence gets a narrow one.
            w = std::max(w, l.naturalTextWidth());
        }
        out->text->endLayout();
        h -= leading;
        w = std::ceil(w);
        const double cw = w + 2 * ChatLineCapsule::kPadX;
        out->capsule = QRectF((context.width - cw) / 2, y, cw, h + 2 * ChatLineCapsule::kPadY);
        y += out->capsule.height() + ChatLineCapsule::kBelow;
    }
    out->height = y;
    return out;
}

int ChatEventLineKind::hitTest(const PaintedRow&, const PaintedRowLayout& base, QPointF local) const {
    const auto& l = static_cast<const LineLayout&>(base);
    return l.text && l.capsule.contains(local) ? kCapsule : -1;
}

// Adds a fixed 28 for the capsule however the sentence will wrap, so a long sentence ends up
// taller once layout has measured it.
double ChatEventLineKind::estimatedHeight(const PaintedRow& row, int) const {
    const ChatEventLine& line = dataAs<ChatEventLine>(row);
    if (!line.drawn)
        return 0;
    return (line.text.isEmpty() ? 0 : 28 + ChatLineCapsule::kBelow) +
           (line.dateAbove ? DateDivider::kHeight : 0);
}

void ChatEventLineKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
                              const RowPaintContext& context) const {
    const ChatEventLine& line = dataAs<ChatEventLine>(row);
    const auto& l = static_cast<const LineLayout&>(base);
    if (!line.drawn)
        return;
    const ZtTokens& tokens = *context.tokens;
    if (l.divider > 0)
        DateDivider::paint(painter, QRectF(0, 0, context.width, l.divider), line.dateText,
                           backdrop_ ? backdrop_->viewport() : nullptr);
    if (!l.text)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = tokens.borderRadius(12);
    // The backdrop goes first because the fill above it is translucent and lets it show through.
    if (backdrop_)
        backdrop_->paintUnder(painter, l.capsule, r);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ChatLineCapsule::fillOf(tokens));
    painter.drawRoundedRect(l.capsule, r, r);
    painter.setPen(tokens.colors.ink);
    // The text is laid out centred in its widest line; centre that block in the capsule.
    double maxLine = 0;
    // width() is the wrap width given in layout, not the natural one. With a wrap width of 536 and
    // a widest line of 200, that line starts at 168 inside the layout; shifting the drawing left
    // by (536 - 200) / 2 = 168 puts it right at the capsule's padding.
    for (int i = 0; i < l.text->lineCount(); ++i)
        maxLine = std::max(maxLine, l.text->lineAt(i).width());
    const double textWidth = l.capsule.width() - 2 * ChatLineCapsule::kPadX;
    l.text->draw(&painter, QPointF(l.capsule.left() + ChatLineCapsule::kPadX - (maxLine - textWidth) / 2,
                                   l.capsule.top() + ChatLineCapsule::kPadY));
}

}  // namespace zt
