#include "features/dice/presentation/widgets/dice_theme_swatch.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {
qint64 nowMs() {
    return async::defaultClock().monotonicMs();
}
}  // namespace

DiceThemeSwatch::DiceThemeSwatch(DiceThemeSpec theme, int sides, double size, bool spinning, QWidget* parent,
                                 DiceAtlasSource atlases)
    : QWidget(parent),
      theme_(std::move(theme)),
      sides_(sides),
      size_(size),
      spinning_(spinning),
      atlases_(std::move(atlases)) {
    ticker_ = async::defaultClock().createTimer([this] {
        update();
        syncTicker();
    });
    if (spinning_) {
        spinSince_ = nowMs();
    }
    setFixedSize(sizeHint());
    take();
}

DiceThemeSwatch::~DiceThemeSwatch() = default;

QSize DiceThemeSwatch::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

DiceFaceAtlasKey DiceThemeSwatch::atlasKey() const {
    return DiceFaceAtlasKey{
        DiceFaceAtlasKey::themeKeyOf(theme_), sides_, std::nullopt,
        DiceFaceAtlasCache::tileFor(sides_, size_ * 0.4, DiceFaceAtlasCache::screenPixelRatio())};
}

void DiceThemeSwatch::setSettings(DiceThemeSpec theme, int sides, double size, bool spinning) {
    const bool look = !(theme == theme_) || sides != sides_ || size != size_;
    theme_ = std::move(theme);
    sides_ = sides;
    size_ = size;
    if (spinning != spinning_) {
        const qint64 now = nowMs();
        spinBase_ = spinAt(now);
        spinSince_ = spinning ? std::optional<qint64>(now) : std::nullopt;
        spinning_ = spinning;
    }
    if (look) {
        setFixedSize(sizeHint());
        atlas_.reset();
        shownSince_.reset();
        take();
    }
    syncTicker();
    update();
}

void DiceThemeSwatch::take() {
    const DiceFaceAtlasKey key = atlasKey();
    std::shared_ptr<const DiceFaceAtlas> ready = atlases_.peek ? atlases_.peek(key) : nullptr;
    if (ready) {
        atlas_ = std::move(ready);
        instant_ = true;
        shownSince_ = nowMs();
    } else {
        instant_ = false;
        if (atlases_.atlasFor) {
            async::detach(load(QPointer<DiceThemeSwatch>(this), key, theme_, atlases_.atlasFor),
                          QStringLiteral("DiceThemeSwatch"));
        }
    }
    syncTicker();
}

QCoro::Task<> DiceThemeSwatch::load(
    QPointer<DiceThemeSwatch> self, DiceFaceAtlasKey key, DiceThemeSpec theme,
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
    if (!self || !atlas || !(self->atlasKey() == key) || self->atlas_) {
        co_return;
    }
    self->atlas_ = std::move(atlas);
    self->shownSince_ = nowMs();
    self->syncTicker();
    self->update();
}

double DiceThemeSwatch::spinAt(qint64 now) const {
    if (!spinSince_) {
        return spinBase_;
    }
    const double t = spinBase_ + double(now - *spinSince_) / double(kTurnMs);
    return t - std::floor(t);
}

double DiceThemeSwatch::opacityAt(qint64 now) const {
    if (!atlas_) {
        return 0;
    }
    if (instant_ || !shownSince_) {
        return 1;
    }
    return std::clamp(double(now - *shownSince_) / double(kFadeMs), 0.0, 1.0);
}

bool DiceThemeSwatch::ticking() const {
    return ticker_ && ticker_->isActive();
}

void DiceThemeSwatch::syncTicker() {
    const bool fading = atlas_ && opacityAt(nowMs()) < 1;
    const bool turning = atlas_ && spinning_;
    if (fading || turning) {
        if (!ticker_->isActive()) {
            ticker_->startRepeating(16);
        }
    } else if (ticker_->isActive()) {
        ticker_->cancel();
    }
}

Quat DiceThemeSwatch::orientationAt(double t) {
    const Quat tilt = Quat::axisAngle(Vec3{1, 0.4, 0.2}, 0.6);
    if (t == 0) {
        return tilt;
    }
    // 3.14159 rather than π: every view of a theme turns alike.
    const Quat turn = Quat::axisAngle(Vec3{0.2, 1, 0.1}, t * 2 * 3.14159);
    return turn * tilt;
}

DicePainter DiceThemeSwatch::painterAt(double t) const {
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

void DiceThemeSwatch::paintEvent(QPaintEvent*) {
    const qint64 now = nowMs();
    const double opacity = opacityAt(now);
    if (opacity <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    canvas::RasterCanvas canvas(painter);
    painterAt(spinAt(now)).paint(canvas, QSizeF(size_, size_));
    canvas.end();
}

}  // namespace zt
