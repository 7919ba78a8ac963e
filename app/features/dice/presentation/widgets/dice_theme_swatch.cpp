#include "features/dice/presentation/widgets/dice_theme_swatch.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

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
    } catch (const std::exception&) {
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

void DiceSwatchPaint::paint(QPainter& painter, QPointF topLeft, qint64 now) const {
    const double opacity = opacityAt(now);
    if (opacity <= 0) {
        return;
    }
    painter.save();
    painter.translate(topLeft);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity);
    canvas::RasterCanvas canvas(painter);
    painterAt(spinAt(now)).paint(canvas, QSizeF(size_, size_));
    canvas.end();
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
