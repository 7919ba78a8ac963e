#include "core/cosmetics/avatar_effects.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/step_image.h"
#include "core/performance/frame_timings.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Canvas;
using canvas::Color;
using canvas::Paint;

namespace {

constexpr double kStillT = 0.9;
constexpr double kStillIntensity = 0.45;

Color rgbo(quint32 rgb, double opacity) {
    return Color(0xFF000000u | rgb).withOpacity(opacity);
}

}  // namespace

GlitchEffect::GlitchEffect(Paint rings, Paint lines, Paint blocks)
    : rings_(std::move(rings)), lines_(std::move(lines)), blocks_(std::move(blocks)) {}

int GlitchEffect::frameOf(double t) {
    return int(std::floor(22 * t));
}

double GlitchEffect::intensity(double t) {
    double p = std::fmod(t, kCycle);
    if (p < 0) {
        p += kCycle;
    }
    if (p >= kCycle) {  // a tiny negative t rounds up to the cycle itself
        p = 0;
    }
    if (p < 0.45) {
        const double h = hash01(frameOf(t), 7);
        return h >= 0.22 ? 0.35 + 0.65 * h : 0;
    }
    if (p > 1.6 && p < 1.68) {
        return 0.3;
    }
    return 0;
}

double GlitchEffect::shift(double t) {
    return (hash01(frameOf(t), 11) - 0.5) * 2;
}

void GlitchEffect::paintFront(Canvas& canvas, QPointF c, double r, double t) {
    const double level = intensity(t);
    const double sign = shift(t) >= 0 ? 1 : -1;

    rings_.strokeWidth = std::max(0.7, 0.045 * r);
    const double g = (0.06 * level + 0.025) * r;
    const double ringOpacity = 0.45 + 0.4 * level;
    const auto rings = [&](Canvas& on, QPointF at) {
        rings_.color = rgbo(0x00F0FF, ringOpacity);
        on.drawCircle(at + QPointF(sign * g, 0), r, rings_);
        rings_.color = rgbo(0xFF28C8, ringOpacity);
        on.drawCircle(at - QPointF(sign * g, 0), r, rings_);
    };
    if (level <= 0) {
        // At rest the rings only change sides: each side's pair is laid from an image once stroked at
        // this place, rather than stroked anew every frame.
        if (restRadius_ != r) {
            restRadius_ = r;
            const double half = r + 0.025 * r + rings_.strokeWidth / 2 + 2;
            for (PixelLayer& side : rest_) {
                side.reset(half);
            }
        }
        if (!rest_[sign > 0 ? 0 : 1].draw(canvas, c, 1, [&](Canvas& on) { rings(on, QPointF(0, 0)); })) {
            rings(canvas, c);
        }
        return;
    }
    rings(canvas, c);

    canvas.save();
    canvas::Path disc;
    disc.addCircle(c, r);
    canvas.clipPath(disc);
    const double m = std::max(2.0, 0.09 * r);
    lines_.color = rgbo(0x000000, 0.22 * level);
    for (double y = c.y() - r; y < c.y() + r; y += m) {
        canvas.drawRect(QRectF(QPointF(c.x() - r, y), QPointF(c.x() + r, y + 0.4 * m)), lines_);
    }
    canvas.restore();

    const qint64 frame = frameOf(t);
    for (int i = 0; i < 5; ++i) {
        const qint64 k = 5 * frame + i;
        const double a = hash01(k, 12) * 2 * M_PI;
        const double d = (0.7 + 0.45 * hash01(k, 13)) * r;
        const QPointF at = c + QPointF(d * std::cos(a), d * std::sin(a));
        switch (i % 3) {
            case 0:
                blocks_.color = rgbo(0x00F0FF, 0.75 * level);
                break;
            case 1:
                blocks_.color = rgbo(0xFF28C8, 0.75 * level);
                break;
            default:
                blocks_.color = rgbo(0xFFFFFF, 0.6 * level);
                break;
        }
        const double w = (0.15 + 0.3 * hash01(k, 14)) * r;
        const double h = std::max(1.0, (0.04 + 0.05 * hash01(k, 15)) * r);
        canvas.drawRect(QRectF(at.x() - w / 2, at.y() - h / 2, w, h), blocks_);
    }
}

// ---- RenderGlitchBox ----

RenderGlitchBox::RenderGlitchBox(bool animating, CosmeticClock* clock, double radius, QObject* parent)
    : QObject(parent), clock_(clock), animating_(animating), radius_(radius) {}

RenderGlitchBox::~RenderGlitchBox() {
    listen(false);
}

Paint& RenderGlitchBox::red() {
    static Paint paint = [] {
        Paint p;
        p.blendMode = canvas::BlendMode::Screen;
        p.colorFilter = canvas::ColorFilter::matrix({1, 0, 0, 0, 0,  //
                                                     0, 0, 0, 0, 0,  //
                                                     0, 0, 0, 0, 0,  //
                                                     0, 0, 0, 1, 0});
        return p;
    }();
    return paint;
}

Paint& RenderGlitchBox::cyan() {
    static Paint paint = [] {
        Paint p;
        p.blendMode = canvas::BlendMode::Screen;
        p.colorFilter = canvas::ColorFilter::matrix({0, 0, 0, 0, 0,  //
                                                     0, 1, 0, 0, 0,  //
                                                     0, 0, 1, 0, 0,  //
                                                     0, 0, 0, 1, 0});
        return p;
    }();
    return paint;
}

void RenderGlitchBox::listen(bool on) {
    if (on == bool(listening_)) {
        return;
    }
    if (on && clock_) {
        listening_ = connect(clock_.data(), &CosmeticClock::changed, this, &RenderGlitchBox::repaint);
    } else {
        QObject::disconnect(listening_);
        listening_ = {};
    }
}

void RenderGlitchBox::attach() {
    attached_ = true;
    listen(animating_ && clock_ != nullptr);
}

void RenderGlitchBox::detach() {
    attached_ = false;
    listen(false);
}

void RenderGlitchBox::setClock(CosmeticClock* clock) {
    if (clock == clock_) {
        return;
    }
    listen(false);
    clock_ = clock;
    listen(attached_ && animating_ && clock_ != nullptr);
    Q_EMIT repaint();
}

void RenderGlitchBox::setAnimating(bool animating) {
    if (animating == animating_) {
        return;
    }
    animating_ = animating;
    listen(attached_ && animating_ && clock_ != nullptr);
    Q_EMIT repaint();
}

void RenderGlitchBox::setRadius(double radius) {
    if (radius == radius_) {
        return;
    }
    radius_ = radius;
    Q_EMIT repaint();
}

bool RenderGlitchBox::glitching() const {
    const bool moving = animating_ && clock_ != nullptr;
    const double t = moving ? clock_->value() : kStillT;
    return (moving ? GlitchEffect::intensity(t) : kStillIntensity) > 0;
}

void RenderGlitchBox::paint(Canvas& canvas, QPointF offset, QSizeF size, const Child& child,
                            bool renderable) const {
    if (!child) {
        return;
    }
    const bool moving = animating_ && clock_ != nullptr;
    const double t = moving ? clock_->value() : kStillT;
    const double level = moving ? GlitchEffect::intensity(t) : kStillIntensity;
    child(canvas, offset);
    if (level <= 0 || !renderable) {
        return;
    }
    const double sign = (moving ? GlitchEffect::shift(t) : 0.7) >= 0 ? 1 : -1;
    const double g = (0.1 * level + 0.05) * radius_ * sign;
    const QRectF bounds =
        QRectF(offset, size).adjusted(-0.5 * radius_, -0.5 * radius_, 0.5 * radius_, 0.5 * radius_);
    const double alpha = std::clamp(0.4 * level + 0.45, 0.0, 1.0);

    Paint& redPaint = red();
    redPaint.color = Color(0xFF000000u).withOpacity(alpha);
    canvas.saveLayer(bounds, redPaint);
    child(canvas, offset - QPointF(g, 0));
    canvas.restore();
    Paint& cyanPaint = cyan();
    cyanPaint.color = Color(0xFF000000u).withOpacity(alpha);
    canvas.saveLayer(bounds, cyanPaint);
    child(canvas, offset + QPointF(g, 0));
    canvas.restore();

    if (!moving) {
        return;
    }
    const qint64 frame = GlitchEffect::frameOf(t);
    const double w = size.width();
    const double h = size.height();
    for (int i = 0; i < 3; ++i) {
        const qint64 k = 3 * frame + i;
        const double top = offset.y() + (0.08 + 0.78 * hash01(k, 16)) * h;
        const double strip = h * (0.04 + 0.08 * hash01(k, 17));
        const double dx = (hash01(k, 18) - 0.5) * radius_ * 0.45 * level;
        canvas.save();
        canvas.clipRect(QRectF(QPointF(offset.x() - radius_, top),
                               QPointF(offset.x() - radius_ + w + 2 * radius_, top + strip)));
        child(canvas, QPointF(offset.x() + dx, offset.y()));
        canvas.restore();
    }
}

// ---- GlitchBox ----

GlitchBox::GlitchBox(CosmeticClock* clock, bool animating, double radius, QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), box_(new RenderGlitchBox(animating, clock, radius, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(box_, &RenderGlitchBox::repaint, this, [this] { QWidget::update(); });
    follow();
}

GlitchBox::~GlitchBox() = default;

void GlitchBox::rebuild(CosmeticClock* clock, bool animating, double radius) {
    box_->setClock(clock);
    box_->setAnimating(animating);
    box_->setRadius(radius);
    follow();
}

void GlitchBox::follow() {
    QWidget* parent = parentWidget();
    if (!child_ || parent == nullptr || !(child_ == parent || parent->isAncestorOf(child_))) {
        return;
    }
    const double grow = std::ceil(0.5 * box_->radius());
    const QPoint at = child_->mapTo(parent, QPoint(0, 0));
    const QRect target = QRect(at, child_->size()).adjusted(-grow, -grow, grow, grow);
    if (geometry() != target) {
        setGeometry(target);
    }
}

bool GlitchBox::canRender(const QWidget* child) {
    return child != nullptr && !child->testAttribute(Qt::WA_NativeWindow) &&
           !child->inherits("QOpenGLWidget") && !child->inherits("QQuickWidget");
}

QImage GlitchBox::renderChild(QWidget* child, double ratio) {
    const QSize size = child->size();
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.fill(0);
    image.setDevicePixelRatio(ratio);
    {
        QPainter painter(&image);
        child->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return image;
}

void GlitchBox::paintEvent(QPaintEvent*) {
    QWidget* parent = parentWidget();
    if (!child_ || parent == nullptr || !parent->isAncestorOf(child_) || !child_->isVisible() ||
        !canRender(child_) || !box_->glitching()) {
        return;  // the child shows itself
    }
    std::optional<PaintTimer> timer;
    if (box_->animating()) {
        timer.emplace();
    }
    const double ratio = StepImage::ratioOf(this);
    const QImage picture = renderChild(child_, ratio);
    if (picture.isNull()) {
        return;
    }
    const QPointF at = QPointF(child_->mapTo(parent, QPoint(0, 0)) - pos());
    const QSizeF size = child_->size();
    QPainter painter(this);
    canvas::RasterCanvas canvas(painter);
    box_->paint(
        canvas, at, size,
        [&](Canvas& c, QPointF offset) {
            Paint paint;
            paint.filterQuality = canvas::FilterQuality::Medium;
            c.drawImageRect(picture, QRectF(0, 0, picture.width(), picture.height()), QRectF(offset, size),
                            paint);
        },
        true);
    canvas.end();
}

void GlitchBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    box_->attach();
}

void GlitchBox::hideEvent(QHideEvent* event) {
    box_->detach();
    QWidget::hideEvent(event);
}

}  // namespace zt::cosmetics
