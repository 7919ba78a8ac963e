#include "features/dice/presentation/widgets/dice_theme_swatch.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/errors/app_exception.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {
// Shadow places kept per thread: the studio's columns land at a few fractions of a pixel.
constexpr size_t kShadowPlaces = 16;
}  // namespace

// ---- DiceSwatchPaint ----

std::shared_ptr<DiceSwatchPaint> DiceSwatchPaint::create(DiceThemeSpec theme, int sides, double size,
                                                         bool spinning, DiceAtlasSource atlases,
                                                         async::Clock& clock,
                                                         std::function<void()> onChanged) {
    std::shared_ptr<DiceSwatchPaint> made(new DiceSwatchPaint(
        std::move(theme), sides, size, spinning, std::move(atlases), clock, std::move(onChanged)));
    made->take();
    return made;
}

DiceSwatchPaint::DiceSwatchPaint(DiceThemeSpec theme, int sides, double size, bool spinning,
                                 DiceAtlasSource atlases, async::Clock& clock,
                                 std::function<void()> onChanged)
    : theme_(std::move(theme)),
      sides_(sides),
      size_(size),
      spinning_(spinning),
      atlases_(std::move(atlases)),
      clock_(clock),
      onChanged_(std::move(onChanged)) {
    if (spinning_) {
        spinSince_ = clock_.monotonicMs();
    }
}

DiceFaceAtlasKey DiceSwatchPaint::atlasKey() const {
    return DiceFaceAtlasKey{
        DiceFaceAtlasKey::themeKeyOf(theme_), sides_, std::nullopt,
        DiceFaceAtlasCache::tileFor(sides_, size_ * 0.4, DiceFaceAtlasCache::screenPixelRatio())};
}

void DiceSwatchPaint::setSettings(DiceThemeSpec theme, int sides, double size, bool spinning) {
    const bool look = !(theme == theme_) || sides != sides_ || size != size_;
    theme_ = std::move(theme);
    sides_ = sides;
    size_ = size;
    if (spinning != spinning_) {
        const qint64 now = clock_.monotonicMs();
        spinBase_ = spinAt(now);
        spinSince_ = spinning ? std::optional<qint64>(now) : std::nullopt;
        spinning_ = spinning;
    }
    if (look) {
        atlas_.reset();
        shownSince_.reset();
        take();
    }
}

void DiceSwatchPaint::take() {
    const DiceFaceAtlasKey key = atlasKey();
    std::shared_ptr<const DiceFaceAtlas> ready = atlases_.peek ? atlases_.peek(key) : nullptr;
    if (ready) {
        atlas_ = std::move(ready);
        instant_ = true;
        shownSince_ = clock_.monotonicMs();
        return;
    }
    instant_ = false;
    if (atlases_.atlasFor) {
        async::detach(load(weak_from_this(), key, theme_, atlases_.atlasFor),
                      QStringLiteral("DiceThemeSwatch"));
    }
}

QCoro::Task<> DiceSwatchPaint::load(
    std::weak_ptr<DiceSwatchPaint> weak, DiceFaceAtlasKey key, DiceThemeSpec theme,
    std::function<QCoro::Task<std::shared_ptr<const DiceFaceAtlas>>(DiceFaceAtlasKey, DiceThemeSpec)>
        atlasFor) {
    std::shared_ptr<const DiceFaceAtlas> atlas;
    try {
        QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> wait = atlasFor(key, std::move(theme));
        atlas = co_await std::move(wait);
    } catch (...) {
        co_return;  // stays blank until its settings change
    }
    // Gone, or asked again for other settings meanwhile: this answer is not the one shown.
    const std::shared_ptr<DiceSwatchPaint> self = weak.lock();
    if (!self || !atlas || !(self->atlasKey() == key) || self->atlas_) {
        co_return;
    }
    self->atlas_ = std::move(atlas);
    self->shownSince_ = self->clock_.monotonicMs();
    if (self->onChanged_) {
        self->onChanged_();
    }
}

double DiceSwatchPaint::spinAt(qint64 now) const {
    if (!spinSince_) {
        return spinBase_;
    }
    const double t = spinBase_ + double(now - *spinSince_) / double(kTurnMs);
    return t - std::floor(t);
}

double DiceSwatchPaint::opacityAt(qint64 now) const {
    if (!atlas_) {
        return 0;
    }
    if (instant_ || !shownSince_) {
        return 1;
    }
    return std::clamp(double(now - *shownSince_) / double(kFadeMs), 0.0, 1.0);
}

bool DiceSwatchPaint::moving(qint64 now) const {
    return atlas_ && (spinning_ || opacityAt(now) < 1);
}

Quat DiceSwatchPaint::orientationAt(double t) {
    const Quat tilt = Quat::axisAngle(Vec3{1, 0.4, 0.2}, 0.6);
    if (t == 0) {
        return tilt;
    }
    // 3.14159 rather than π: every view of a theme turns alike.
    const Quat turn = Quat::axisAngle(Vec3{0.2, 1, 0.1}, t * 2 * 3.14159);
    return turn * tilt;
}

DicePainter DiceSwatchPaint::painterAt(double t) const {
    DieRender die;
    die.mesh = &DiceMesh::forSides(sides_);
    die.orientation = orientationAt(t);
    die.value = std::min(sides_, 20);
    die.centre = QPointF(size_ / 2, size_ / 2);
    die.size = 0.4 * size_;
    die.faceAtlas = atlas_;
    DicePainter painter;
    painter.dice = DicePainter::list({die});
    painter.theme = theme_;
    painter.time = t * 12;
    painter.pixelRatio = DiceFaceAtlasCache::screenPixelRatio();
    return painter;
}

QRectF DiceSwatchPaint::reach() const {
    // The farthest a corner projects (the view's perspective at the die's nearest depth), the edges'
    // stroke, and the contact shadow's ellipse under a die at rest.
    double corner = 0;
    for (const Vec3& v : DiceMesh::forSides(sides_).vertices()) {
        corner = std::max(corner, v.length());
    }
    const double die = 0.4 * size_;
    const QPointF centre(size_ / 2, size_ / 2);
    const double k = corner < dice_paint::kViewDistance
                         ? dice_paint::kViewDistance / (dice_paint::kViewDistance - corner)
                         : 4;
    const double e = corner * die * k + std::max(0.022 * die, 0.8);
    const QRectF body(centre - QPointF(e, e), centre + QPointF(e, e));
    const double r = 0.86 * die;
    const QRectF shadow(centre.x() - r, centre.y() + 0.86 * die - 0.34 * r, 2 * r, 0.68 * r);
    return body.united(shadow);
}

void DiceSwatchPaint::paint(QPainter& painter, QPointF topLeft, qint64 now) const {
    const double opacity = opacityAt(now);
    if (opacity <= 0) {
        return;
    }
    painter.save();
    painter.translate(topLeft);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity);
    const DicePainter die = painterAt(spinAt(now));
    QPaintDevice* device = painter.device();
    const bool image = device && device->devType() == QInternal::Image &&
                       (static_cast<QImage*>(device)->format() == QImage::Format_ARGB32_Premultiplied ||
                        static_cast<QImage*>(device)->format() == QImage::Format_RGB32);
    if (image || !device || painter.hasClipping()) {
        canvas::RasterCanvas canvas(painter);
        die.paint(canvas, QSizeF(size_, size_));
        canvas.end();
    } else {
        paintThroughScratch(painter, *device, die);
    }
    painter.restore();
}

void DiceSwatchPaint::paintThroughScratch(QPainter& painter, QPaintDevice& device,
                                          const DicePainter& die) const {
    // A canvas over a widget's painter draws into a transparent buffer as large as the widget and lays
    // it back: for a die a few dozen pixels across that is most of a frame's time. The same drawing
    // goes into a buffer over the die's reach alone, on the same device pixels, laid back the same way.
    const double dpr = device.devicePixelRatio();
    const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
    const QRect whole(0, 0, int(std::ceil(device.width() * dpr)), int(std::ceil(device.height() * dpr)));
    const QRect box = toDevice.mapRect(reach()).toAlignedRect().adjusted(-2, -2, 2, 2).intersected(whole);
    if (box.isEmpty()) {
        return;
    }
    // One buffer for every swatch on this thread, grown to the largest reach drawn; each draw clears
    // the part it uses.
    thread_local QImage scratch;
    if (scratch.width() < box.width() || scratch.height() < box.height()) {
        scratch = QImage(std::max(scratch.width(), box.width()), std::max(scratch.height(), box.height()),
                         QImage::Format_ARGB32_Premultiplied);
        if (scratch.isNull()) {
            return;
        }
    }
    QImage part(scratch.bits(), box.width(), box.height(), scratch.bytesPerLine(),
                QImage::Format_ARGB32_Premultiplied);
    const QTransform place = toDevice * QTransform::fromTranslate(-box.x(), -box.y());
    const auto draw = [&place](QImage& into, const std::function<void(canvas::Canvas&)>& steps) {
        QPainter inner(&into);
        inner.setRenderHint(QPainter::Antialiasing, true);
        inner.setWorldTransform(place);
        canvas::RasterCanvas canvas(inner);
        steps(canvas);
        canvas.end();
    };
    // The contact shadow under a resting die is the same in every frame, and under every swatch of this
    // size at this place: the buffer as the shadow leaves it is kept (a few places, shared by the
    // swatches of this thread) and copied in before the die is drawn over it.
    struct Shadow {
        QTransform place;
        QSize size;
        double swatch = 0;
        QImage pixels;
    };
    thread_local std::vector<Shadow> shadows;  // most recent last
    auto found = std::find_if(shadows.begin(), shadows.end(), [&](const Shadow& s) {
        return s.place == place && s.size == box.size() && s.swatch == size_;
    });
    if (found == shadows.end()) {
        Shadow made{place, box.size(), size_, QImage(box.size(), QImage::Format_ARGB32_Premultiplied)};
        if (made.pixels.isNull()) {
            return;
        }
        made.pixels.fill(Qt::transparent);
        draw(made.pixels, [&die](canvas::Canvas& canvas) { dice_paint::paintShadows(die, canvas); });
        if (shadows.size() >= kShadowPlaces) {
            shadows.erase(shadows.begin());
        }
        shadows.push_back(std::move(made));
    } else if (std::next(found) != shadows.end()) {
        std::rotate(found, std::next(found), shadows.end());
    }
    const QImage& shadow = shadows.back().pixels;
    for (int y = 0; y < box.height(); ++y) {
        std::memcpy(part.scanLine(y), shadow.constScanLine(y), size_t(box.width()) * 4);
    }
    draw(part, [&die](canvas::Canvas& canvas) { dice_paint::paintBodies(die, canvas); });
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    part.setDevicePixelRatio(dpr);
    painter.drawImage(QPointF(box.x() / dpr, box.y() / dpr), part);
    painter.restore();
}

// ---- DiceThemeSwatch ----

DiceThemeSwatch::DiceThemeSwatch(DiceThemeSpec theme, int sides, double size, bool spinning, QWidget* parent,
                                 DiceAtlasSource atlases)
    : QWidget(parent) {
    ticker_ = async::defaultClock().createTimer([this] {
        update();
        syncTicker();
    });
    paint_ = DiceSwatchPaint::create(std::move(theme), sides, size, spinning, std::move(atlases),
                                     async::defaultClock());
    // Set after `create`: an atlas at hand is shown in the first frame without a call.
    paint_->setOnChanged([guard = QPointer<DiceThemeSwatch>(this)] {
        if (guard) {
            guard->syncTicker();
            guard->update();
        }
    });
    setFixedSize(sizeHint());
    syncTicker();
}

DiceThemeSwatch::~DiceThemeSwatch() = default;

QSize DiceThemeSwatch::sizeHint() const {
    const int side = int(std::ceil(paint_->size()));
    return {side, side};
}

void DiceThemeSwatch::setSettings(DiceThemeSpec theme, int sides, double size, bool spinning) {
    const bool resized = size != paint_->size();
    paint_->setSettings(std::move(theme), sides, size, spinning);
    if (resized) {
        setFixedSize(sizeHint());
    }
    syncTicker();
    update();
}

bool DiceThemeSwatch::ticking() const {
    return ticker_ && ticker_->isActive();
}

void DiceThemeSwatch::syncTicker() {
    if (paint_->moving(async::defaultClock().monotonicMs())) {
        if (!ticker_->isActive()) {
            ticker_->startRepeating(16);
        }
    } else if (ticker_->isActive()) {
        ticker_->cancel();
    }
}

void DiceThemeSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_->paint(painter, QPointF(0, 0), async::defaultClock().monotonicMs());
}

}  // namespace zt
