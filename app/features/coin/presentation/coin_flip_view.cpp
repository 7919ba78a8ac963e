/*
 * Plays a coin flip as one message row, driven by a clock value t from 0 to 1. Construction
 * derives the toss from the flip; the first clock reading fixes the start time, and later ones
 * turn the current time into t, which sets the coin's pose and the pop-in of the result word.
 * Measuring and painting share one column layout, so a row's size matches what is drawn when both
 * get the same width and texts.
 */
#include "features/coin/presentation/coin_flip_view.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "core/theme/zt_tokens.h"
#include "features/dice/presentation/widgets/roll_card_style.h"
#include "l10n/app_localizations.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {

constexpr double kPi = 3.141592653589793;
// The view's box constants are written out for this radius: 2.5 × 27 = 67.5 wide and 2.45 × 27 =
// 66.15 high. Change them together.
constexpr double kRadius = 27;
constexpr double kTagPadX = 6, kTagPadY = 2;

class Xorshift31 {
public:
    explicit Xorshift31(std::uint32_t seed) {
        // Bit 31 is masked off, so seeds that differ in that bit alone give the same toss.
        x_ = (seed ^ CoinToss::kSeedMix) & 0x7FFFFFFFu;
        // Xorshift never leaves zero, and a seed equal to kSeedMix would start there.
        if (x_ == 0)
            x_ = CoinToss::kZeroStateReplacement;
    }
    double draw() {
        x_ ^= (x_ << 13) & 0x7FFFFFFFu;
        x_ ^= x_ >> 17;
        x_ ^= (x_ << 5) & 0x7FFFFFFFu;
        if (x_ == 0)
            x_ = CoinToss::kZeroStateReplacement;
        // The state lies in 1 … 2147483647, so a draw is above 0 and can be exactly 1.
        return double(x_) / 2147483647.0;
    }

private:
    std::uint32_t x_;
};

using rollcard::labelFont;
QFont tagFont() {
    return rollcard::chipFont();
}
QFont wordFont() {
    return rollcard::resultFont();
}

// `text` wrapped at `width` into at most `maxLines` lines, the last cut with an ellipsis.
QStringList wrapLines(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last permitted line gets the whole remaining text, so elidedText can tell whether
        // anything is cut. maxLines must be at least 1: with 0 this test never holds and nothing
        // limits the lines.
        if (out.size() == maxLines - 1) {
            out.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                                      width));
            break;
        }
        out.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

struct Column {
    QStringList label;
    double labelHeight = 0;
    QString tag;
    QSizeF tagBox;
    QString word;
    double wordHeight = 0;
    double width = 0;
    double height = 0;
};

// Stacks label, tag and word; the gaps of 4 and 2 must match the steps paint takes. A full row
// leaves 360 − 67.5 − 10 = 282.5 of room.
Column columnFor(const CoinFlipView& view, double room, const CoinFlipTexts& texts) {
    Column c;
    room = std::max(0.0, room);
    const QFontMetricsF lm(labelFont()), tm(tagFont()), wm(wordFont());
    if (view.flip().label) {
        c.label = wrapLines(*view.flip().label, labelFont(), room, 2);
        for (const QString& line : c.label)
            c.width = std::max(c.width, std::min(room, lm.horizontalAdvance(line)));
        c.labelHeight = c.label.size() * lm.height();
        c.height += c.labelHeight + 4;
    }
    c.tag = tm.elidedText(texts.name, Qt::ElideRight, std::max(0.0, room - 2 * kTagPadX));
    c.tagBox = QSizeF(tm.horizontalAdvance(c.tag) + 2 * kTagPadX, tm.height() + 2 * kTagPadY);
    c.width = std::max(c.width, c.tagBox.width());
    c.height += c.tagBox.height() + 2;
    c.word = wm.elidedText(view.resultWord(texts), Qt::ElideRight, room);
    c.wordHeight = wm.height();
    // The tag box keeps its padding even without room for text, so the cap to the room comes last.
    c.width = std::min(room, std::max(c.width, wm.horizontalAdvance(c.word)));
    c.height += c.wordHeight;
    return c;
}

}  // namespace

// The draws go to half turns, tilt and wobble in that order; swapping two would change the toss
// for a given seed. The side picks the rest angle and nothing else.
CoinToss CoinToss::forFlip(const CoinFlip& flip) {
    Xorshift31 random(std::uint32_t(flip.seed));
    CoinToss toss;
    const double d1 = random.draw();
    // A draw of 0.5 gives floor(1.5) = 1, so 7 half turns; a draw of exactly 1 gives 3, which the
    // clamp brings back to 2.
    toss.halfTurns = 6 + std::clamp(int(std::floor(3 * d1)), 0, 2);
    toss.tilt = (2 * random.draw() - 1) * 0.32;
    toss.wobble = 0.2 + 0.1 * random.draw();
    toss.restAngle = flip.side == CoinSide::heads ? 0.52 : 0.52 + kPi;
    return toss;
}

// Both phases write the angle as an offset from restAngle that shrinks to zero, so the coin ends
// on the decided side whatever the number of half turns.
CoinPose CoinToss::at(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    CoinPose pose;
    if (t < 0.66) {
        const double v = t / 0.66, w = 1 - v;
        pose.angle = restAngle - halfTurns * kPi * std::pow(w, 1.7);
        // 4vw peaks at 1 for v = 0.5, so at t = 0.33 the lift is 0.34 and the scale 1.17.
        pose.lift = 0.34 * 4 * v * w;
        pose.scale = 1 + 0.17 * 4 * v * w;
        pose.tilt = tilt * std::pow(w, 1.4);
        pose.glint = 0;
        return pose;
    }
    const double u = (t - 0.66) / 0.34;
    // A damped swing, zero where it joins the flight and zero again at the end. It stays within
    // 0.3 of rest, too little to show the other face.
    pose.angle = restAngle + wobble * std::pow(1 - u, 2.3) * std::sin(2.6 * kPi * u);
    pose.lift = u < 0.32 ? 0.07 * std::sin(kPi * u / 0.32) : 0;
    pose.scale = 1;
    pose.tilt = 0;
    pose.glint = u < 0.12 ? 0 : std::clamp((u - 0.12) / 0.6, 0.0, 1.0);
    return pose;
}

CoinFlipTexts CoinFlipTexts::of(const AppLocalizations& l10n) {
    return {l10n.coinFlipName(), l10n.coinHeads(), l10n.coinTails()};
}

// The toss is derived from flip_, since the parameter has been moved from; this relies on flip_
// being declared before toss_.
CoinFlipView::CoinFlipView(CoinFlip flip, bool animate, std::function<void()> onDone)
    : flip_(std::move(flip)),
      animate_(animate),
      onDone_(std::move(onDone)),
      toss_(CoinToss::forFlip(flip_)) {}

double CoinFlipView::valueAt(qint64 nowMs) {
    if (!animate_)
        return 1;
    if (!startedAt_)
        startedAt_ = nowMs;
    const double t = double(nowMs - *startedAt_) / kDurationMs;
    if (t >= 1 && !done_) {
        // Set before the call, so a callback that reads the clock again can't report twice. paint
        // keeps using the view afterwards, so the callback must leave it alive.
        done_ = true;
        if (onDone_)
            onDone_();
    }
    return std::clamp(t, 0.0, 1.0);
}

bool CoinFlipView::moving(qint64 nowMs) const {
    if (!animate_ || done_)
        return false;
    // The bound is inclusive: at exactly 1300 ms the toss still counts as moving until valueAt has
    // reported its end.
    return !startedAt_ || nowMs - *startedAt_ <= kDurationMs;
}

QString CoinFlipView::resultWord(const CoinFlipTexts& texts) const {
    return flip_.side == CoinSide::heads ? texts.heads : texts.tails;
}

QString CoinFlipView::accessibleLabel(const CoinFlipTexts& texts) const {
    QString out = texts.name + QStringLiteral(": ") + resultWord(texts);
    if (flip_.label)
        out += QStringLiteral(", ") + *flip_.label;
    return out;
}

double CoinFlipView::wordOpacity(double t) {
    return std::clamp((t - 0.66) / 0.14, 0.0, 1.0);
}

double CoinFlipView::wordScale(double t) {
    // The control point at y = 1.275 carries the curve past 1, which makes the word overshoot
    // before it settles.
    static const QEasingCurve backOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.175, 0.885), QPointF(0.32, 1.275), QPointF(1, 1));
        return curve;
    }();
    const double p = wordOpacity(t);
    return std::max(0.0, 0.82 + 0.18 * backOut.valueForProgress(p));
}

CoinPainter CoinFlipView::painterAt(double t, bool dark) const {
    return CoinPainter{toss_.at(t), kRadius, QPointF(1.25 * kRadius, 1.27 * kRadius), dark ? 1.4 : 1.0};
}

QSizeF CoinFlipView::sizeFor(double width, const CoinFlipTexts& texts) const {
    const double row = std::min(width, kMaxWidth);
    const Column c = columnFor(*this, row - kCoinWidth - kGap, texts);
    return {std::min(row, kCoinWidth + kGap + c.width), std::max(kCoinHeight, c.height)};
}

void CoinFlipView::paint(QPainter& painter, QPointF topLeft, double width, qint64 nowMs,
                         const ZtTokens& tokens, const CoinFlipTexts& texts) {
    // Comes first, as it starts the clock on the first paint and may run onDone.
    const double t = valueAt(nowMs);
    const double row = std::min(width, kMaxWidth);
    const Column c = columnFor(*this, row - kCoinWidth - kGap, texts);
    const double height = std::max(kCoinHeight, c.height);

    painter.save();
    painter.translate(topLeft + QPointF(0, (height - kCoinHeight) / 2));
    {
        canvas::RasterCanvas canvas(painter);
        painterAt(t, tokens.isDark()).paint(canvas, QSizeF(kCoinWidth, kCoinHeight));
        canvas.end();
    }
    painter.restore();

    painter.save();
    const QColor secondary = rollcard::mutedInk(tokens);
    double x = topLeft.x() + kCoinWidth + kGap, y = topLeft.y() + (height - c.height) / 2;
    if (!c.label.isEmpty()) {
        painter.setFont(labelFont());
        painter.setPen(secondary);
        const double lh = QFontMetricsF(labelFont()).height();
        for (const QString& line : c.label) {
            painter.drawText(QRectF(x, y, c.width + 1, lh), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lh;
        }
        y += 4;
    }
    const QRectF tag(x, y, c.tagBox.width(), c.tagBox.height());
    rollcard::paintChip(painter, tag, c.tag, tokens);
    y += tag.height() + 2;
    const double opacity = wordOpacity(t);
    // The column reserves the word's space from the first frame, so nothing shifts when it
    // appears.
    if (opacity > 0) {
        const double scale = wordScale(t);
        // Multiplied in, so an opacity set by the caller still applies.
        painter.setOpacity(painter.opacity() * opacity);
        painter.translate(x, y + c.wordHeight / 2);
        painter.scale(scale, scale);  // about the word's left middle
        painter.setFont(wordFont());
        painter.setPen(tokens.colors.ink);
        painter.drawText(QRectF(0, -c.wordHeight / 2, c.width + 2, c.wordHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, c.word);
    }
    painter.restore();
}

}  // namespace zt
