/*
 * Turns elapsed time into the look of a chat picture, first while it is painted and then as it
 * arrives, and draws that look. Plain functions map a time to a look and paint it, while the
 * widgets read a clock, repaint on a timer and call those same functions. ChatPictureSlot follows
 * ChatPictureJobs and adds or deletes a PaintingPicture under the message body. PictureReveal asks
 * the same jobs how far a reveal has got, plays the rest through RevealPlayer and reports its end.
 * Start times from the jobs are wall time, read once; from then on progress runs on the monotonic
 * clock.
 */
#include "features/chat/pictures/picture_reveal.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "core/platform/platform_motion.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/canvas/blur.h"

namespace zt {

namespace {

// About 60 repaints a second. Frames are computed from the clock and not from a count of ticks, so
// a late tick skips ahead instead of slowing the animation.
constexpr qint64 kTickMs = 16;

// Unset: the platform's setting; tests force it.
MotionOverride& reducedFlag() {
    // One instance for the process, built on first use, so a forced value is seen by every later
    // call of reduced().
    static MotionOverride reduced;
    return reduced;
}

// NaN is caught first because std::clamp would hand it back unchanged.
double clamp01(double v) {
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

// Fast at first, then slowing: 0.5 gives 1 - 0.125 = 0.875.
double easeOutCubic(double t) {
    const double u = 1 - t;
    return 1 - u * u * u;
}

// Runs from 0 to 1 but overshoots on the way: 0.5 gives about 1.088. Callers must accept values
// above 1.
double easeOutBack(double t) {
    const double c1 = 1.70158;
    const double c3 = c1 + 1;
    const double u = t - 1;
    return 1 + c3 * u * u * u + c1 * u * u;
}

double easeOut(double t) {
    return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
}

double easeInOut(double t) {
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(clamp01(alpha));
    return c;
}

// A diagonal band of light from the top left to the bottom right of a box-sized rectangle whose left
// edge is at `left`.
void paintBand(QPainter& p, const QRectF& box, double left, const double stops[3], const double alphas[3]) {
    // Only the gradient is shifted; the fill below still covers the whole box. Beyond the
    // gradient's ends Qt repeats the end colours, which both callers give an alpha of 0, so the
    // rest of the box stays as it was.
    const QRectF band(box.left() + left, box.top(), box.width(), box.height());
    QLinearGradient gradient(band.topLeft(), band.bottomRight());
    for (int i = 0; i < 3; ++i) {
        gradient.setColorAt(stops[i], QColor::fromRgbF(1, 1, 1, clamp01(alphas[i])));
    }
    p.fillRect(box, gradient);
}

void paintSweep(QPainter& p, const QRectF& box, double phase, const QColor& a, const QColor& b) {
    const double w = box.width();
    const double h = box.height();
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    // Sized in device pixels so the discs stay sharp enough on dense screens: a box of 200 at
    // ratio 2 needs an image of 400.
    QImage discs(QSize(std::ceil(w * ratio), std::ceil(h * ratio)), QImage::Format_ARGB32_Premultiplied);
    discs.setDevicePixelRatio(ratio);
    discs.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur works on the image's pixels.
        QPainter d(&discs);
        d.setRenderHint(QPainter::Antialiasing);
        d.setPen(Qt::NoPen);
        const double radius = 0.42 * std::min(std::abs(w), std::abs(h));
        for (int k = 0; k < 2; ++k) {
            const double angle = k * M_PI + 2 * M_PI * phase;
            // The two discs sit half a turn apart and circle the centre once per period. In a box
            // of 200 at phase 0 they are centred at (156, 100) and (44, 100).
            const QPointF centre((std::cos(angle) * 0.28 + 0.5) * w, (std::sin(angle) * 0.28 + 0.5) * h);
            d.setBrush(withAlpha(k == 0 ? a : b, 0.16));
            d.drawEllipse(centre, radius, radius);
        }
    }
    canvas::blurImage(discs, 30 * ratio, 30 * ratio, canvas::TileMode::Decal);
    p.drawImage(box.topLeft(), discs);
    const double stops[3] = {0.3, 0.5, 0.7};
    const double alphas[3] = {0, 0.22, 0};
    // The band's left edge travels from one width before the box to two widths after its left
    // edge: for a width of 200, -200 at phase 0, 100 at 0.5 and 400 at 1.
    paintBand(p, box, -w + 3 * phase * w, stops, alphas);
}

void paintGlint(QPainter& p, const QRectF& box, double g) {
    const double stops[3] = {0.35, 0.5, 0.65};
    // The band fades as it crosses: its middle has alpha 0.35 at the start, 0.175 halfway and 0 at
    // the end.
    const double alphas[3] = {0, (1 - g) * 0.35, 0};
    paintBand(p, box, -box.width() + 2.2 * g * box.width(), stops, alphas);
}

}  // namespace

bool PictureMotion::reduced() {
    return reducedFlag().reduced();
}

void PictureMotion::setReduced(bool reduced) {
    reducedFlag().force(reduced);
}

PaintingLook paintingLookAt(qint64 elapsedMs, bool reduced) {
    if (reduced) {
        // The elapsed time is ignored here, so each repaint gives the same still picture.
        return PaintingLook{1, 0.35, 0.5, 1};
    }
    // A start that lies ahead of the clock counts as just started.
    const double t = std::max<qint64>(0, elapsedMs);
    PaintingLook look;
    look.grow = easeOutCubic(clamp01(t / kPaintingOpenMs));
    // Wraps each period, so the phase stays below 1: 2125 ms leaves 425 of 1700, phase 0.25, where
    // the pulse peaks at 1.
    look.phase = std::fmod(t, double(kPaintingPeriodMs)) / kPaintingPeriodMs;
    look.pulse = std::sin(2 * M_PI * look.phase) * 0.5 + 0.5;
    // Full opacity comes before the box is fully open, once grow reaches about 0.71, some 210 ms
    // in.
    look.opacity = clamp01(look.grow * 1.4);
    return look;
}

PaintingColours paintingColoursOf(const QWidget* widget) {
    const auto theme = ThemeScope::of(widget);
    const ColorScheme& s = theme->scheme;
    PaintingColours colours;
    colours.surface = s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface;
    colours.primary = s.primary;
    colours.tertiary = s.tertiary.isValid() ? s.tertiary : s.secondary;
    colours.radiusScale = zt(widget).radiusScale;
    return colours;
}

void paintPaintingPicture(QPainter& painter, const QRectF& area, double side, const PaintingLook& look,
                          const PaintingColours& colours) {
    const QRectF box(area.left() + (area.width() - side) / 2, area.top(), side, side);
    const qreal radius = 8 * colours.radiusScale;
    painter.save();
    // Opens downwards from nothing: only the top `grow` of the box shows.
    painter.setClipRect(QRectF(box.left() - 40, box.top() - 40, side + 80, side * look.grow + 40),
                        Qt::IntersectClip);
    // Multiplied, not replaced, so a caller that is itself fading keeps its fade.
    painter.setOpacity(painter.opacity() * look.opacity);
    effects::paintBoxShadow(
        painter, box, radius,
        BoxShadow{withAlpha(colours.primary, 0.12 + 0.18 * look.pulse), {}, 14 + 10 * look.pulse, 1});
    QPainterPath rounded;
    rounded.addRoundedRect(box, radius, radius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(rounded, colours.surface);
    // Narrowed only now, since the shadow above has to fall outside the rounded box, while the
    // sweep and the glyph must stay inside it.
    painter.setClipPath(rounded, Qt::IntersectClip);
    paintSweep(painter, box, look.phase, colours.primary, colours.tertiary);
    // With a side of 200 the glyph breathes between about 31 and 36.
    const double icon = 0.17 * side * (0.92 + 0.14 * look.pulse);
    paintGlyph(painter, Glyph::autoAwesome,
               QRectF(box.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
               withAlpha(colours.primary, 0.55 + 0.4 * look.pulse));
    painter.restore();
}

// At 1 the look is no blur, no glint, scale 1 and full opacity, which matches the plain picture,
// so switching to the real widget does not jump. At 0.5 the blur is down from 14 to 1.75.
RevealLook revealLookAt(double t) {
    t = clamp01(t);
    RevealLook look;
    look.blurSigma = (1 - easeOutCubic(t)) * 14;
    if (t > 0.35 && t < 1) {
        look.glint = easeInOut(clamp01((t - 0.35) / 0.65));
    }
    // The easing overshoots, so the picture grows slightly past its size, to about 1.005 at the
    // halfway point, before it settles.
    look.scale = 0.94 + 0.06 * easeOutBack(t);
    look.opacity = easeOut(clamp01(2.2 * t));
    return look;
}

void paintRevealFrame(QPainter& painter, const QImage& child, const QRectF& box, double t) {
    const RevealLook look = revealLookAt(t);
    if (look.opacity <= 0) {
        return;
    }
    const qreal ratio = child.devicePixelRatio();
    QImage layer = child.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    if (look.glint) {
        QPainter g(&layer);
        // Drawn into the copy before the blur, so the band is softened together with the picture.
        paintGlint(g, QRectF(QPointF(0, 0), layer.deviceIndependentSize()), *look.glint);
    }
    QRectF target(box.topLeft(), layer.deviceIndependentSize());
    if (look.blurSigma > 0.05) {
        // A wide blur loses nothing when it runs on a smaller copy: shrink by up to 4, blur with the
        // sigma shrunk alike, and draw it back at full size. Beyond the picture there is nothing.
        const double sigma = look.blurSigma * ratio;
        // A sigma of 14 at ratio 2 is 28 pixels: 28 / 3 gives 9, capped to 4, so a copy a quarter
        // as wide is blurred with sigma 7.
        const int shrink = std::clamp(static_cast<int>(sigma / 3), 1, 4);
        const double small = sigma / shrink;
        const int reach = canvas::blurReach(small);
        const QSize inner(std::max(1, layer.width() / shrink), std::max(1, layer.height() / shrink));
        // The transparent margin of `reach` on each side gives the blur room to spread past the
        // picture's edges instead of being cut there.
        QImage spread(inner + QSize(2 * reach, 2 * reach), QImage::Format_ARGB32_Premultiplied);
        spread.fill(Qt::transparent);
        {
            QPainter s(&spread);
            s.setRenderHint(QPainter::SmoothPixmapTransform);
            layer.setDevicePixelRatio(1);
            s.drawImage(QRectF(reach, reach, inner.width(), inner.height()), layer);
        }
        canvas::blurImage(spread, small, small, canvas::TileMode::Decal);
        layer = spread;
        const double unit = double(shrink) / ratio;  // logical px per pixel of the small copy
        // Grown by the margin on each side, so the picture inside the spread copy lands on the box
        // again.
        target = QRectF(box.left() - reach * unit, box.top() - reach * unit, spread.width() * unit,
                        spread.height() * unit);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * look.opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = box.center();
    // Moving to the centre and back makes the scale work around the middle of the box and not the
    // painter's origin.
    painter.translate(centre);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre);
    painter.drawImage(target, layer);
    painter.restore();
}

std::optional<double> revealJoinAt(std::optional<qint64> revealSinceMs, qint64 nowMs) {
    if (!revealSinceMs) {
        return std::nullopt;
    }
    const double x = double(nowMs - *revealSinceMs) / kRevealMs;
    // No value here means the reveal is over, and also, above, that there was none. A caller that
    // must tell them apart checks the record first, as PictureReveal does.
    if (x >= 1) {
        return std::nullopt;
    }
    return std::max(0.0, x);
}

// ---- PaintingPicture ----

PaintingPicture::PaintingPicture(qint64 startMs, async::Clock& clock, double side, QWidget* parent)
    : QWidget(parent), clock_(clock), side_(side), atMountMs_(clock.nowMs() - startMs) {
    setObjectName(QStringLiteral("chat-picture-painting"));
    setFixedSize(QSize(std::ceil(side), std::ceil(side)));
    // Only created here; showEvent starts it. Each tick just asks for a repaint, and the look is
    // worked out while painting.
    ticker_ = clock_.createTimer([this] { update(); });
}

// Defined here because the header only declares async::Timer, and the unique_ptr needs the full
// type to delete it.
PaintingPicture::~PaintingPicture() = default;

// The age is the wall time passed at construction plus the monotonic time the ticker has run.
// Mounted 5000 ms late and running for 200 ms, it is 5200 ms, phase 100 / 1700.
PaintingLook PaintingPicture::lookNow() const {
    const qint64 running = ticker_->isActive() ? clock_.monotonicMs() - tickerStartMs_ : 0;
    return paintingLookAt(atMountMs_ + running, PictureMotion::reduced());
}

QSize PaintingPicture::sizeHint() const {
    return QSize(std::ceil(side_), std::ceil(side_));
}

void PaintingPicture::syncTicker() {
    if (isVisible() && !PictureMotion::reduced()) {
        // A ticker already running is left alone: a new start time would drop the time run so far.
        if (!ticker_->isActive()) {
            tickerStartMs_ = clock_.monotonicMs();
            ticker_->startRepeating(kTickMs);
        }
    } else if (ticker_->isActive()) {
        // Banks the finished run, as lookNow() counts only atMountMs_ once the ticker stops. The
        // age therefore stands still while hidden and goes on from there when shown.
        atMountMs_ += clock_.monotonicMs() - tickerStartMs_;
        ticker_->cancel();
    }
}

void PaintingPicture::showEvent(QShowEvent*) {
    if (LocalizationScope::nearest(this)) {
        setAccessibleName(AppLocalizations::of(this).chatPicturePainting());
    }
    syncTicker();
}

void PaintingPicture::hideEvent(QHideEvent*) {
    syncTicker();
}

void PaintingPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPaintingPicture(painter, QRectF(rect()), side_, lookNow(), paintingColoursOf(this));
}

// ---- ChatPictureSlot ----

ChatPictureSlot::ChatPictureSlot(QString messageId, QWidget* child, QWidget* parent)
    : QWidget(parent), messageId_(std::move(messageId)), child_(child) {
    setObjectName(QStringLiteral("chat-picture-slot-") + messageId_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(child_, 0, Qt::AlignLeading);
    connect(&ChatPictureJobs::instance(), &ChatPictureJobs::changed, this, &ChatPictureSlot::sync);
    // Painting may have begun before this slot existed, so the first look cannot wait for a
    // signal.
    sync();
}

void ChatPictureSlot::sync() {
    ChatPictureJobs& jobs = ChatPictureJobs::instance();
    const std::optional<qint64> since = jobs.paintingSince(messageId_);
    if (since && !placeholder_) {
        // Passing the job's own start lets a slot built late join the painting at its true age.
        placeholder_ = new PaintingPicture(*since, jobs.clock(), kPlaceholderSide, this);
        static_cast<QVBoxLayout*>(layout())->addWidget(placeholder_, 0, Qt::AlignLeading);
    } else if (!since && placeholder_) {
        // The QPointer turns null with the delete, so a later painting of this message can add a
        // new placeholder.
        delete placeholder_.data();
    }
}

// ---- RevealPlayer ----

RevealPlayer::RevealPlayer(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), clock_(ChatPictureJobs::instance().clock()) {
    child_->setParent(this);
    ticker_ = clock_.createTimer([this] { tick(); });
    resize(child_->sizeHint());
}

RevealPlayer::~RevealPlayer() = default;

void RevealPlayer::play(double startAt, std::function<void()> done) {
    // Playing again before the end replaces the earlier callback without calling it.
    done_ = std::move(done);
    startAt_ = clamp01(startAt);
    startMs_ = clock_.monotonicMs();
    playing_ = true;
    snapshot_ = QImage();
    // Hidden so the sharp child does not show beneath the blurred frames; paintEvent draws its
    // snapshot instead.
    child_->hide();
    ticker_->startRepeating(kTickMs);
    update();
}

double RevealPlayer::progress() const {
    if (!playing_) {
        return 1;
    }
    // Joining at 0.5, 225 ms later gives 0.5 + 0.25 = 0.75, so the reveal ends after 450 ms.
    return clamp01(startAt_ + double(clock_.monotonicMs() - startMs_) / kRevealMs);
}

void RevealPlayer::finish() {
    ticker_->cancel();
    const bool was = playing_;
    playing_ = false;
    snapshot_ = QImage();
    child_->show();
    update();
    if (was && done_) {
        // Moved to a local first, so the callback may call play(), which assigns done_, without
        // destroying the function being run. The `was` check keeps a second finish() from calling
        // it again.
        std::function<void()> done = std::move(done_);
        done();
    }
}

void RevealPlayer::tick() {
    if (progress() >= 1) {
        finish();
        return;
    }
    update();
}

void RevealPlayer::resizeEvent(QResizeEvent*) {
    child_->setGeometry(rect());
    // The old snapshot has the wrong size now; the next paint takes a new one.
    snapshot_ = QImage();
}

void RevealPlayer::paintEvent(QPaintEvent*) {
    if (!playing_) {
        return;
    }
    if (snapshot_.isNull()) {
        child_->setGeometry(rect());
        // Taken once at the first paint and reused for each frame, so changes inside the child
        // show only after a resize or at the end. The geometry is set first because grab() renders
        // the child at its current size.
        snapshot_ = child_->grab().toImage();
    }
    QPainter painter(this);
    paintRevealFrame(painter, snapshot_, QRectF(rect()), progress());
}

// ---- PictureReveal ----

PictureReveal::PictureReveal(QString messageId, QWidget* child, QWidget* parent)
    : RevealPlayer(child, parent), messageId_(std::move(messageId)) {
    ChatPictureJobs& jobs = ChatPictureJobs::instance();
    const QString id = messageId_;
    if (PictureMotion::reduced()) {
        // No animation will run to report the end, so the reveal is settled here.
        jobs.revealed(id);
        return;
    }
    const std::optional<qint64> since = jobs.revealSince(id);
    if (!since) {
        return;
    }
    const std::optional<double> at = revealJoinAt(since, jobs.clock().nowMs());
    if (!at) {
        jobs.revealed(id);
        return;
    }
    // The callback captures the id and not the widget. Destroying the widget midway does not call
    // it, so the reveal is not reported as over by a view that went away.
    play(*at, [id] { ChatPictureJobs::instance().revealed(id); });
}

RevealPlayer* revealOnce(QWidget* picture, QWidget* parent) {
    auto* player = new RevealPlayer(picture, parent);
    if (!PictureMotion::reduced()) {
        player->play(0);
    }
    return player;
}

}  // namespace zt
