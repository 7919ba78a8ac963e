/*
 * Lays out and paints a dice roll from times its caller passes in. Creation either takes all
 * atlases from the source at once or starts a coroutine that holds the view weakly, loads them one
 * by one and ends in reveal. Both routes mark the view ready with a pending start, and the next
 * painted frame turns that into the start times of fade and tumble. Measuring and painting each
 * recompute the grid and the result line from the roll, so their gaps and widths must stay in
 * step. The widget at the end drives one such view from a repeating timer.
 */
#include "features/dice/presentation/widgets/dice_roll_view.h"

#include <QFontMetricsF>
#include <QJsonObject>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/errors/app_exception.h"
#include "core/theme/zt_tokens.h"
#include "features/dice/presentation/widgets/roll_card_style.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {

using rollcard::labelFont;
QFont notationFont() {
    return rollcard::chipFont();
}
QFont breakdownFont() {
    QFont f;
    f.setPixelSize(12);
    return f;
}
QFont tagFont() {
    QFont f;
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}
QFont totalFont() {
    return rollcard::resultFont();
}

// Fixed English: the tags are part of the roll's look, not catalogue texts.
QString tagText(DiceRollView::Tag tag) {
    // The empty string for none is what resultLine and paint test to leave out the tag and its
    // gap.
    switch (tag) {
        case DiceRollView::Tag::critical:
            return QStringLiteral("Critical");
        case DiceRollView::Tag::fumble:
            return QStringLiteral("Fumble");
        case DiceRollView::Tag::none:
            break;
    }
    return {};
}

constexpr double kNotationPadX = 6;

// The result line's pieces at `width`: notation and breakdown share what the tag and total leave,
// 2 : 3, each taking no more than it needs.
struct ResultLine {
    QString notation;
    double notationWidth = 0;  // with its box
    QString breakdown;
    double breakdownWidth = 0;
    QString tag;
    double tagWidth = 0;
    QString total;
    double totalWidth = 0;
    // The whole line with its gaps; sizeFor uses it to decide how wide the roll is.
    double width = 0;
};

ResultLine resultLine(const DiceRoll& roll, double width) {
    ResultLine l;
    const QFontMetricsF nm(notationFont()), bm(breakdownFont()), tm(tagFont()), sm(totalFont());
    l.tag = tagText(DiceRollView::tagOf(roll));
    l.tagWidth = l.tag.isEmpty() ? 0 : tm.horizontalAdvance(l.tag);
    l.total = QString::number(roll.total);
    l.totalWidth = sm.horizontalAdvance(l.total);
    // The parts that never shrink: 8 after the notation, 8 after the breakdown, the tag with 6
    // behind it if there is one, and the total. paint steps x by the same amounts, so a gap
    // changed here must change there and in the sum below.
    const double fixed = 8 + (l.tag.isEmpty() ? 8 : 8 + l.tagWidth + 6) + l.totalWidth;
    const double spare = std::max(0.0, width - fixed);
    const QString breakdown = DiceRollView::breakdown(roll);
    const double notationNatural = nm.horizontalAdvance(roll.notation) + 2 * kNotationPadX;
    const double breakdownNatural = bm.horizontalAdvance(breakdown);
    // Both whole when they fit; otherwise the notation gets 2 parts of the room and the breakdown 3.
    const bool fits = notationNatural + breakdownNatural <= spare + 0.01;
    // With 360 to fill and an untagged total 24 wide, fixed is 40 and spare 320; texts that need
    // more than that get 128 and 192.
    const double notationRoom = fits ? notationNatural : spare * 2 / 5;
    const double breakdownRoom = fits ? breakdownNatural : spare * 3 / 5;
    // The extra 0.5 keeps rounding from eliding a text that fits exactly. The padding comes off
    // first because the room includes the box, and the max keeps a tiny room from going negative.
    l.notation =
        nm.elidedText(roll.notation, Qt::ElideRight, std::max(0.0, notationRoom - 2 * kNotationPadX + 0.5));
    l.notationWidth = nm.horizontalAdvance(l.notation) + 2 * kNotationPadX;
    l.breakdown = bm.elidedText(breakdown, Qt::ElideRight, breakdownRoom + 0.5);
    // The half pixel of slack above could let the text exceed its room, so the width is capped
    // again.
    l.breakdownWidth = std::min(breakdownRoom, bm.horizontalAdvance(l.breakdown));
    l.width =
        l.notationWidth + 8 + l.breakdownWidth + (l.tag.isEmpty() ? 8 : 8 + l.tagWidth + 6) + l.totalWidth;
    return l;
}

// Infinity and NaN become 280, and anything above 360 becomes 360. There is no lower limit, so
// callers must cope with very small widths.
double boundedWidth(double width) {
    return std::min(std::isfinite(width) ? width : 280.0, DiceRollView::kMaxWidth);
}

}  // namespace

DiceLayout DiceLayout::forRoll(int count, double availableHeight, double availableWidth, bool hasLabel) {
    DiceLayout l;
    // An empty roll is laid out as one die, which keeps the divisions by columns and rows below
    // away from zero.
    count = std::max(count, 1);
    const double w = boundedWidth(availableWidth);
    // 36 is the result line of 28 with its 8 above, 24 the label line of 20 with its 4 below;
    // sizeFor and paint add the same amounts.
    double h = availableHeight - 36 - (hasLabel ? 24 : 0);
    const int c = std::min(count, 5);
    // Rounds up: 12 dice in 5 columns give (12 + 4) / 5 = 3 rows.
    const int r = (count + c - 1) / c;
    l.columns = c;
    // Five columns at 360 give (360 - 54) / 10 = 30.6, held to 30; at 280 they give 22.6. The
    // floor of 14 wins over the width, so five columns take at least 194 even where less is
    // available.
    l.radius = std::clamp((w - (c + 1) * kGap) / (2.0 * c), 14.0, 30.0);
    if (std::isfinite(availableHeight)) {
        // Three rows in a height of 200 without a label leave 164, and (164 - 36) / 6 is about
        // 21.3, which replaces a radius of 30. If even 5 does not fit, the grid comes out taller
        // than asked.
        h = (h - (r + 1) * kGap) / (2.0 * r);
        if (h < l.radius)
            l.radius = std::clamp(h, 5.0, 30.0);
    }
    l.width = c * 2 * l.radius + (c + 1) * kGap;
    l.height = r * 2 * l.radius + (r + 1) * kGap;
    return l;
}

// Fills row by row from the left, an incomplete last row included. With 5 columns, radius 30 and
// gap 9, index 6 is column 1, row 1, centred at (108, 108).
QPointF DiceLayout::centerOf(int index) const {
    const int column = index % columns, row = index / columns;
    return {column * (2 * radius + gap) + radius + gap, row * (2 * radius + gap) + radius + gap};
}

DiceAtlasSource DiceAtlasSource::cache() {
    return {[](const DiceFaceAtlasKey& key) { return DiceFaceAtlasCache::instance().peek(key); },
            [](DiceFaceAtlasKey key, DiceThemeSpec spec) {
                return DiceFaceAtlasCache::instance().atlasFor(std::move(key), std::move(spec));
            }};
}

// Uses the largest radius whatever the layout, so a view's atlas keys do not depend on the width
// it is painted at.
int DiceRollView::atlasTileFor(int sides) {
    return DiceFaceAtlasCache::tileFor(sides, 30, DiceFaceAtlasCache::screenPixelRatio());
}

std::shared_ptr<DiceRollView> DiceRollView::create(DiceRoll roll, bool animate, std::function<void()> onDone,
                                                   DiceAtlasSource atlases) {
    std::shared_ptr<DiceRollView> view(
        new DiceRollView(std::move(roll), animate, std::move(onDone), std::move(atlases)));
    // Has to run before prepare is considered: a view that finds everything here starts no
    // coroutine and does not fade.
    view->takeReadyAssets();
    if (!view->ready_)
        async::detach(prepare(view), QStringLiteral("DiceRollView"));
    return view;
}

DiceRollView::DiceRollView(DiceRoll roll, bool animate, std::function<void()> onDone, DiceAtlasSource atlases)
    : roll_(std::move(roll)), animate_(animate), onDone_(std::move(onDone)), atlases_(std::move(atlases)) {
    std::optional<DiceThemeSpec> snapshot;
    if (roll_.theme) {
        try {
            snapshot = DiceThemeSpec::fromJson(*roll_.theme);
        } catch (const std::exception&) {
            // A snapshot that does not read falls back to the theme of the id.
        }
    }
    theme_ = resolveDiceTheme(roll_.themeId, snapshot);
    for (int i = 0; i < roll_.dice.size(); ++i) {
        const DieResult& die = roll_.dice[i];
        // Throws are stored in dice order; painterAt pairs throws_[i] with roll_.dice[i] by index.
        throws_.push_back(DiceTumble::forDie(i, DiceMesh::forSides(die.sides), roll_.seed, die.value));
    }
}

DiceFaceAtlasKey DiceRollView::atlasKeyFor(int die) const {
    const DieResult& d = roll_.dice[die];
    DiceFaceAtlasKey key;
    key.themeKey = DiceFaceAtlasKey::themeKeyOf(theme_);
    key.sides = d.sides;
    // A mesh with fewer faces than the die has sides cannot show every value, so the rolled value
    // joins the key and different values need different atlases. Otherwise dice with the same
    // number of sides share one key.
    if (DiceMesh::forSides(d.sides).faceCount() < d.sides)
        key.faceValue = d.value;
    key.tile = atlasTileFor(d.sides);
    return key;
}

void DiceRollView::takeReadyAssets() {
    if (!atlases_.peek)
        return;
    // Collected locally and moved in only when complete, so a miss leaves atlasMap_ empty for
    // prepare. A roll without dice passes the loop at once and is ready.
    std::map<QString, std::shared_ptr<const DiceFaceAtlas>> found;
    for (int i = 0; i < roll_.dice.size(); ++i) {
        const DiceFaceAtlasKey key = atlasKeyFor(i);
        std::shared_ptr<const DiceFaceAtlas> atlas = atlases_.peek(key);
        if (!atlas)
            return;  // keep nothing from this pass
        found[key.id()] = std::move(atlas);
    }
    atlasMap_ = std::move(found);
    ready_ = true;
    pendingStart_ = true;  // no fade: shown at full opacity from the first frame
}

// Locks the view only in short stretches and holds no strong reference across the wait, so a
// pending load does not keep a dropped view alive. Everything needed during the wait is copied out
// first.
QCoro::Task<> DiceRollView::prepare(std::weak_ptr<DiceRollView> self) {
    int count = 0;
    {
        const auto view = self.lock();
        if (!view)
            co_return;
        count = int(view->roll_.dice.size());
    }
    for (int i = 0; i < count; ++i) {
        DiceFaceAtlasKey key;
        std::function<QCoro::Task<std::shared_ptr<const DiceFaceAtlas>>(DiceFaceAtlasKey, DiceThemeSpec)>
            atlasFor;
        DiceThemeSpec theme;
        {
            const auto view = self.lock();
            if (!view)
                co_return;
            key = view->atlasKeyFor(i);
            // Dice that share a key are loaded once.
            if (view->atlasMap_.count(key.id()))
                continue;
            if (!view->atlases_.atlasFor) {
                view->reveal(true);
                co_return;
            }
            atlasFor = view->atlases_.atlasFor;
            theme = view->theme_;
        }
        std::shared_ptr<const DiceFaceAtlas> atlas;
        try {
            QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> wait = atlasFor(key, theme);
            atlas = co_await wait;
        } catch (...) {
            // An exception is treated like a null atlas. One failure puts the whole roll on the
            // plain path, not just that die.
            atlas.reset();
        }
        const auto view = self.lock();
        if (!view)
            co_return;  // removed meanwhile
        if (!atlas) {
            // No atlas can be made: the roll still shows, its dice on the plain path.
            view->reveal(true);
            co_return;
        }
        view->atlasMap_[key.id()] = std::move(atlas);
    }
    if (const auto view = self.lock())
        view->reveal(false);
}

// Does nothing once the view is ready. No time is known here, so the clocks are left to the next
// frame through pendingStart_; a plain reveal fades in too.
void DiceRollView::reveal(bool plain) {
    if (ready_)
        return;
    plain_ = plain;
    if (plain)
        atlasMap_.clear();
    ready_ = true;
    fades_ = true;
    pendingStart_ = true;
}

// Not a pure read: the first call after the view is ready fixes the start times. If that is at
// 1000, a fading view gives 0 then, 0.25 at 1050 and 1 from 1200 on. Without a fade, fadeSince_
// stays empty and the result is 1.
double DiceRollView::opacityAt(qint64 nowMs) {
    if (!ready_)
        return 0;
    if (pendingStart_) {
        pendingStart_ = false;
        if (fades_)
            fadeSince_ = nowMs;
        tumbleSince_ = nowMs;
    }
    if (!fadeSince_)
        return 1;
    return std::clamp(double(nowMs - *fadeSince_) / kFadeMs, 0.0, 1.0);
}

double DiceRollView::tumbleAt(qint64 nowMs) {
    if (!animate_)
        return 1;
    opacityAt(nowMs);  // starts the clocks on the first frame after the reveal
    if (!tumbleSince_)
        return 0;
    const double t = double(nowMs - *tumbleSince_) / kTumbleMs;
    // done_ is set before the callback, so a callback that reads the tumble again does not fire
    // twice. It runs inside paint, before anything is drawn, so it must not destroy the view.
    if (t >= 1 && !done_) {
        done_ = true;
        if (onDone_)
            onDone_();
    }
    return std::clamp(t, 0.0, 1.0);
}

// Starts no clock itself. A pending start counts as moving so that the caller goes on to paint the
// frame that starts the clocks, and an animated view counts as moving until a frame past the end
// has set done_.
bool DiceRollView::moving(qint64 nowMs) const {
    if (!ready_ || pendingStart_)
        return true;
    if (fadeSince_ && nowMs - *fadeSince_ < kFadeMs)
        return true;
    return animate_ && !done_;
}

QString DiceRollView::breakdown(const DiceRoll& roll) {
    QStringList values;
    for (const DieResult& d : roll.dice)
        values.append(QString::number(d.value));
    QString out = values.join(QStringLiteral(" + "));
    if (roll.modifier != 0) {
        // Negating the lowest qint64 would overflow, so the magnitude is taken in unsigned
        // arithmetic, which wraps to the right value: -2 gives 2.
        const QString magnitude = roll.modifier < 0 ? QString::number(quint64(0) - quint64(roll.modifier))
                                                    : QString::number(roll.modifier);
        out += QStringLiteral(" (") + (roll.modifier > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
               magnitude + u')';
    }
    return out;
}

DiceRollView::Tag DiceRollView::tagOf(const DiceRoll& roll) {
    // all_of holds for an empty list, so without this exit a roll with no dice would be critical.
    if (roll.dice.isEmpty())
        return Tag::none;
    // Checked before the all-ones test, so a value that is both 1 and the die's highest counts as
    // critical.
    const bool allHigh = std::all_of(roll.dice.begin(), roll.dice.end(),
                                     [](const DieResult& d) { return d.value == d.sides; });
    if (allHigh)
        return Tag::critical;
    const bool allOne =
        std::all_of(roll.dice.begin(), roll.dice.end(), [](const DieResult& d) { return d.value == 1; });
    return allOne ? Tag::fumble : Tag::none;
}

QSizeF DiceRollView::sizeFor(const DiceRoll& roll, double width, double height) {
    const bool label = roll.label.has_value();
    const DiceLayout layout = DiceLayout::forRoll(int(roll.dice.size()), height, width, label);
    const double w = boundedWidth(width);
    double shown = std::max(layout.width, resultLine(roll, w).width);
    if (label)
        shown = std::max(shown, std::min(w, QFontMetricsF(labelFont()).horizontalAdvance(*roll.label)));
    // A long label or result line is cut at the bounded width, but a grid wider than that keeps
    // its own. Five dice with a label at 360 are 24 + 78 + 8 + 28 = 138 high.
    return {std::min(shown, std::max(w, layout.width)),
            (label ? kLabelLine + 4 : 0) + layout.height + 8 + kResultLine};
}

DicePainter DiceRollView::painterAt(double t, const DiceLayout& layout) const {
    std::vector<DieRender> dice;
    dice.reserve(throws_.size());
    for (int i = 0; i < int(throws_.size()); ++i) {
        const DieResult& d = roll_.dice[i];
        const DiceTumble& tumble = throws_[i];
        const QPointF offset = tumble.offsetAt(t, layout.radius);
        const double swing = tumble.swingAt(t);
        DieRender die;
        die.mesh = &DiceMesh::forSides(d.sides);
        // The swing about z goes to the left of the tumble's own orientation; quaternion products
        // do not commute, so swapping the factors would give another pose.
        die.orientation = swing == 0 ? tumble.at(t) : Quat::axisAngle(Vec3{0, 0, 1}, swing) * tumble.at(t);
        die.value = d.value;
        die.centre = layout.centerOf(i) + offset;
        die.size = layout.radius * tumble.scaleAt(t);
        // Screen y grows downwards, so a die drawn above its cell has a negative offset and a
        // positive lift.
        die.lift = -offset.y();
        if (!plain_) {
            // A key that is not in the map leaves faceAtlas unset; the die is still added to the
            // frame.
            const auto it = atlasMap_.find(atlasKeyFor(i).id());
            if (it != atlasMap_.end())
                die.faceAtlas = it->second;
        }
        dice.push_back(die);
    }
    DicePainter painter;
    painter.dice = DicePainter::list(std::move(dice));
    painter.theme = theme_;
    // t as seconds of the 1,500 ms tumble, so 1.5 has to follow kTumbleMs.
    painter.time = t * 1.5;
    painter.pixelRatio = DiceFaceAtlasCache::screenPixelRatio();
    return painter;
}

void DiceRollView::paint(QPainter& painter, QPointF topLeft, double width, qint64 nowMs,
                         const ZtTokens& tokens) {
    // Both clocks are read before the early return: the first frame of a fade has opacity 0 and
    // draws nothing, yet it must start the clocks.
    const double opacity = opacityAt(nowMs);
    const double t = tumbleAt(nowMs);
    if (opacity <= 0)
        return;  // preparing: the room is kept, nothing shows
    const double w = boundedWidth(width);
    const bool label = roll_.label.has_value();
    // The height is unbounded here, so the drawing fits the room from sizeFor when that was asked
    // without a height too.
    const DiceLayout layout =
        DiceLayout::forRoll(int(roll_.dice.size()), std::numeric_limits<double>::infinity(), width, label);
    const QColor muted = rollcard::mutedInk(tokens);
    painter.save();
    // Multiplied with the painter's own opacity, so a caller that is already fading its row keeps
    // that effect.
    painter.setOpacity(painter.opacity() * opacity);
    double y = topLeft.y();
    if (label) {
        painter.setFont(labelFont());
        painter.setPen(muted);
        painter.drawText(QRectF(topLeft.x(), y, w, kLabelLine), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(labelFont()).elidedText(*roll_.label, Qt::ElideRight, w));
        y += kLabelLine + 4;
    }
    // The canvas draws the grid from its own origin; this inner save confines the translation to
    // the dice, and the text below goes on in the caller's coordinates.
    painter.save();
    painter.translate(topLeft.x(), y);
    {
        canvas::RasterCanvas canvas(painter);
        painterAt(t, layout).paint(canvas, QSizeF(layout.width, layout.height));
        canvas.end();
    }
    painter.restore();
    y += layout.height + 8;

    const ResultLine line = resultLine(roll_, w);
    const Tag tag = tagOf(roll_);
    const QColor emphasis = tag == Tag::critical ? tokens.colors.warning
                            : tag == Tag::fumble ? tokens.colors.danger
                                                 : tokens.colors.ink;
    double x = topLeft.x();
    const QRectF lineBox(x, y, w, kResultLine);
    const QFontMetricsF nm(notationFont());
    const QRectF notation(x, lineBox.center().y() - (nm.height() + 4) / 2, line.notationWidth,
                          nm.height() + 4);
    rollcard::paintChip(painter, notation, line.notation, tokens);
    painter.setPen(muted);
    x = notation.right() + 8;
    painter.setFont(breakdownFont());
    // The extra pixel widens only the text's box against clipping; x moves on by the measured
    // width.
    painter.drawText(QRectF(x, y, line.breakdownWidth + 1, kResultLine), Qt::AlignLeft | Qt::AlignVCenter,
                     line.breakdown);
    x += line.breakdownWidth + 8;
    if (!line.tag.isEmpty()) {
        painter.setFont(tagFont());
        painter.setPen(emphasis);
        painter.drawText(QRectF(x, y, line.tagWidth + 1, kResultLine), Qt::AlignLeft | Qt::AlignVCenter,
                         line.tag);
        x += line.tagWidth + 6;
    }
    painter.setFont(totalFont());
    painter.setPen(emphasis);
    painter.drawText(QRectF(x, y, line.totalWidth + 2, kResultLine), Qt::AlignLeft | Qt::AlignVCenter,
                     line.total);
    painter.restore();
}

DiceRollWidget::DiceRollWidget(const DiceRoll& roll, bool animate, std::function<void()> onDone,
                               QWidget* parent)
    : QWidget(parent), view_(DiceRollView::create(roll, animate, std::move(onDone))) {
    ticker_ = async::defaultClock().createTimer([this] {
        // Asked for before the check, so the tick that stops the timer still leaves one last
        // repaint.
        update();
        if (!view_->moving(async::defaultClock().monotonicMs()))
            ticker_->cancel();
    });
    ticker_->startRepeating(16);
}

DiceRollWidget::~DiceRollWidget() = default;

QSize DiceRollWidget::sizeHint() const {
    // toSize rounds to nearest and could lose part of a pixel; the added 1 makes up for it.
    return DiceRollView::sizeFor(view_->roll(), DiceRollView::kMaxWidth).toSize() + QSize(1, 1);
}

int DiceRollWidget::heightForWidth(int width) const {
    return int(std::ceil(DiceRollView::sizeFor(view_->roll(), width).height()));
}

void DiceRollWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Must be the clock the ticker passes to moving, since the view compares those times with the
    // start times set here.
    view_->paint(painter, QPointF(0, 0), width(), async::defaultClock().monotonicMs(), zt(this));
}

}  // namespace zt
