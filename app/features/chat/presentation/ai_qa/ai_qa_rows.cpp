/*
 * Measures, paints and hit-tests the bubbles of the questions list. layout() turns a row into a
 * TurnLayout holding the bubble's rectangle and either a Markdown or a plain text layout;
 * painting, hit-testing and copying read that result back through an unchecked cast, so they must
 * be given a layout made here for the same row. Positions found under the pointer are the ones the
 * text is later cut by. The selection belongs to someone else and is read through a pointer at
 * each paint, so its owner must keep it alive and have the row repainted after a change.
 */
#include "features/chat/presentation/ai_qa/ai_qa_rows.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "core/widgets/markdown_layout.h"

namespace zt {

namespace {

constexpr double kRadius = 16;
constexpr double kTail = 4;  // the nearly square corner
constexpr double kSpinner = 16;

// Both rectangle and text origin are in row coordinates. Exactly one of the two text layouts is
// set, and the other methods choose their path by which one it is.
struct TurnLayout : PaintedRowLayout {
    QRectF bubble;
    QPointF textAt;
    std::unique_ptr<MarkdownLayout> markdown;  // answers
    std::unique_ptr<QTextLayout> plain;        // questions, the thinking and error labels
};

QFont bodyFont() {
    QFont f;
    f.setPixelSize(15);
    return f;
}

// Breaks `text` into lines of at most `width`; answers the used width and height.
QSizeF breakLines(QTextLayout& layout, double width) {
    const QFontMetricsF metrics(layout.font());
    // Lines stand 1.3 font heights apart, rounded up: a font height of 18 gives 24.
    const double lineHeight = std::ceil(metrics.height() * 1.3);
    layout.beginLayout();
    double y = 0;
    double used = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // The spare height is split above and below the glyphs, 3 and 3 in that example, so the
        // text sits centred in its line.
        line.setPosition(QPointF(0, y + (lineHeight - metrics.height()) / 2));
        // The natural width is what the words take, not the width they were wrapped at, so a short
        // question gets a narrow bubble.
        used = std::max(used, line.naturalTextWidth());
        y += lineHeight;
    }
    layout.endLayout();
    return {std::ceil(used), y};
}

// Runs clockwise from the top edge, each corner a curve pulled towards the rectangle's own corner.
// A question gets the small radius at the bottom right, the other rows at the bottom left.
QPainterPath bubblePath(const QRectF& r, bool right) {
    QPainterPath path;
    const double bl = right ? kRadius : kTail;
    const double br = right ? kTail : kRadius;
    path.moveTo(r.left() + kRadius, r.top());
    path.lineTo(r.right() - kRadius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + kRadius));
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
    path.lineTo(r.left() + bl, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bl));
    path.lineTo(r.left(), r.top() + kRadius);
    path.quadTo(r.topLeft(), QPointF(r.left() + kRadius, r.top()));
    return path;
}

}  // namespace

std::shared_ptr<PaintedRowLayout> AiQaTurnKind::layout(const PaintedRow& row,
                                                       const RowLayoutContext& context) const {
    const auto& data = dataAs<AiQaTurnRow>(row);
    auto out = std::make_shared<TurnLayout>();
    const double rowWidth = std::max(120, context.width - 32);
    // The padding comes off the share first, so the whole bubble stays within it. A list 400 wide
    // leaves 368 between the margins; 80 % is 294.4, and less 28 of padding the text may take
    // 266.4.
    const double maxText = std::max(40.0, rowWidth * kMaxShare - 2 * kPadX);
    const bool right = data.kind == AiQaTurnRow::Kind::question;
    QSizeF text;
    double lead = 0;
    if (data.kind == AiQaTurnRow::Kind::answer) {
        out->markdown = std::make_unique<MarkdownLayout>(data.text);
        MarkdownStyle style;
        style.body = bodyFont();
        style.bodyLineHeight = 1.4;
        style.heading = bodyFont();
        style.heading.setBold(true);
        style.heading.setPixelSize(16);
        style.bullet = bodyFont();
        style.bullet.setPixelSize(13);
        style.code = QFont(QStringLiteral("monospace"));
        style.code.setPixelSize(14);
        // Layout may run without tokens; the style then keeps its own colours.
        if (context.tokens) {
            style.ink = context.tokens->colors.ink;
            style.link = context.tokens->colors.primary;
            style.muted = context.tokens->colors.inkMuted;
        }
        out->markdown->setStyle(style);
        // An answer that has no text yet skips the Markdown layout and gets its size from the
        // minimums below: 8 by 20 of text, which makes a bubble of 36 by 40.
        const double h = data.text.isEmpty() ? 0 : out->markdown->layout(maxText);
        double used = 0;
        if (!data.text.isEmpty()) {
            // The widest line decides the bubble: lay out once more at that width would cost a pass;
            // the full width is kept for multi-line answers.
            QTextLayout probe(out->markdown->plainText(), bodyFont());
            // Only the width is taken from this pass; the height stays the one the Markdown layout
            // reported.
            used = breakLines(probe, maxText).width();
        }
        text = QSizeF(std::min(maxText, std::max(used, 8.0)), std::max(h, 20.0));
    } else {
        QFont font = bodyFont();
        if (data.kind == AiQaTurnRow::Kind::thinking) {
            font.setPixelSize(14);
            // Room for the spinner and a gap, 24 in all. It is taken off the wrapping width and
            // added back to the result, so the bubble still keeps within its share.
            lead = kSpinner + 8;
        }
        out->plain = std::make_unique<QTextLayout>(data.text, font);
        text = breakLines(*out->plain, maxText - lead);
        text.setWidth(text.width() + lead);
    }
    const double bubbleW = text.width() + 2 * kPadX;
    const double bubbleH = text.height() + 2 * kPadY;
    // A question is set from the right: with a row width of 368 and a bubble of 100 it starts at
    // 284 and ends at 384, the same 16 from the edge as an answer on the left.
    const double left = right ? 16 + rowWidth - bubbleW : 16;
    // Half the gap lies above the bubble and half below, so two neighbours stand 8 apart. The row
    // height has to count both halves.
    out->bubble = QRectF(left, kGap / 2, bubbleW, bubbleH);
    out->textAt = QPointF(left + kPadX + lead, kGap / 2 + kPadY);
    out->height = bubbleH + kGap;
    return out;
}

namespace {

bool selectableKind(const AiQaTurnRow& data) {
    return data.kind == AiQaTurnRow::Kind::question || data.kind == AiQaTurnRow::Kind::answer;
}

// The nearest cursor position of a plain layout to `point` (relative to its top-left).
int plainPositionAt(const QTextLayout& layout, QPointF point) {
    if (layout.lineCount() == 0) {
        return 0;
    }
    QTextLine line = layout.lineAt(0);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine candidate = layout.lineAt(i);
        // Stops at the first line whose bottom lies below the point. A point above the text
        // therefore takes the first line, and one below it keeps the last.
        line = candidate;
        if (point.y() < candidate.y() + candidate.height()) {
            break;
        }
    }
    return line.xToCursor(point.x());
}

}  // namespace

std::optional<int> AiQaTurnKind::positionAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local, bool nearest) {
    const auto& data = dataAs<AiQaTurnRow>(row);
    const auto& laid = static_cast<const TurnLayout&>(layout);
    // Without `nearest` the test is against the whole bubble, so a press on its padding also finds
    // a position.
    if (!selectableKind(data) || data.text.isEmpty() || (!nearest && !laid.bubble.contains(local))) {
        return std::nullopt;
    }
    const QPointF at = local - laid.textAt;
    if (laid.markdown) {
        return laid.markdown->positionAt(at);
    }
    if (laid.plain) {
        return plainPositionAt(*laid.plain, at);
    }
    return std::nullopt;
}

QString AiQaTurnKind::textBetween(const PaintedRow& row, const PaintedRowLayout& layout, int from, int to) {
    const auto& data = dataAs<AiQaTurnRow>(row);
    const auto& laid = static_cast<const TurnLayout&>(layout);
    if (!selectableKind(data) || to <= from) {
        return {};
    }
    // An answer's positions come from the Markdown layout and must be cut by it, since they need
    // not match offsets in the Markdown source. A question's index its text directly.
    return laid.markdown ? laid.markdown->textBetween(from, to) : data.text.mid(from, to - from);
}

std::optional<Qt::CursorShape> AiQaTurnKind::cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                                      QPointF local) const {
    if (positionAt(row, layout, local)) {
        return Qt::IBeamCursor;
    }
    return std::nullopt;
}

// The thinking row's arc is drawn from the current time, so it is the only kind that reports
// movement.
bool AiQaTurnKind::movingAt(const PaintedRow& row, const PaintedRowLayout&, qint64) const {
    return dataAs<AiQaTurnRow>(row).kind == AiQaTurnRow::Kind::thinking;
}

void AiQaTurnKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                         const RowPaintContext& context) const {
    const auto& data = dataAs<AiQaTurnRow>(row);
    const auto& laid = static_cast<const TurnLayout&>(layout);
    const ThemeColors& colors = context.tokens->colors;
    QColor fill = colours_.answer.isValid() ? colours_.answer : colors.surfaceMuted;
    QColor ink = colors.ink;
    switch (data.kind) {
        case AiQaTurnRow::Kind::question:
            fill = colors.primary;
            ink = colors.onPrimary;
            break;
        case AiQaTurnRow::Kind::error:
            if (colours_.error.isValid()) {
                fill = colours_.error;
                ink = colours_.errorInk.isValid() ? colours_.errorInk : colors.danger;
            } else {
                // With no error colour in the scheme the bubble is a 16 % tint of the danger
                // colour, with the label in the full colour.
                fill = colors.danger;
                fill.setAlphaF(0.16);
                ink = colors.danger;
            }
            break;
        default:
            break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(bubblePath(laid.bubble, data.kind == AiQaTurnRow::Kind::question));
    const bool selected = selection_ && !selection_->empty() && selection_->key == row.key;
    // The selected range on a tint of the bubble's ink, which reads on both bubble colours.
    QColor highlight = data.kind == AiQaTurnRow::Kind::question ? ink : colors.primary;
    highlight.setAlphaF(0.3f);
    if (laid.markdown) {
        if (!data.text.isEmpty()) {
            std::optional<MarkdownSelection> range;
            if (selected) {
                range = MarkdownSelection{selection_->from(), selection_->to(), highlight};
            }
            laid.markdown->paint(painter, laid.textAt, range);
        }
    } else if (laid.plain) {
        painter.setPen(data.kind == AiQaTurnRow::Kind::thinking ? colors.inkMuted : ink);
        QList<QTextLayout::FormatRange> ranges;
        if (selected) {
            QTextLayout::FormatRange range;
            // The ordered ends are used because a drag may run backwards: anchor 7 and caret 3
            // give start 3 and length 4.
            range.start = selection_->from();
            range.length = selection_->to() - selection_->from();
            range.format.setBackground(highlight);
            ranges.append(range);
        }
        laid.plain->draw(&painter, laid.textAt, ranges);
    }
    if (data.kind == AiQaTurnRow::Kind::thinking) {
        const QRectF arc(laid.bubble.left() + kPadX, laid.bubble.center().y() - kSpinner / 2, kSpinner,
                         kSpinner);
        QPen pen(colors.primary, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // One turn a second: at 1250 ms the remainder 250 gives 90 degrees.
        const int start = static_cast<int>((context.nowMs % 1000) * 360 / 1000);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated start makes
        // the arc run clockwise. The inset of 1 keeps the 2 wide pen inside the spinner's square.
        painter.drawArc(arc.adjusted(1, 1, -1, -1), -start * 16, 270 * 16);
    }
    painter.restore();
}

}  // namespace zt
