#include "core/cosmetics/profile_effect_layer.h"

#include <emmintrin.h>

#include <QEvent>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/cosmetics/card_ahead.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/profile_effect_registry.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/step_image.h"
#include "core/performance/frame_timings.h"
#include "core/theme/theme_scope.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Canvas;
using canvas::Paint;

// ---- ScenePainter ----

namespace {

// Pixels [from, to) of a row, each times its column's alpha in `alphas`.
void timesColumns(QRgb* row, const uchar* alphas, int from, int to) {
    int x = from;
    for (; x + 4 <= to; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i p = _mm_loadu_si128(at);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, _mm_setzero_si128())) == 0xFFFF) {
            continue;
        }
        std::int32_t four = 0;
        std::memcpy(&four, alphas + x, 4);
        __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
        a = _mm_unpacklo_epi16(a, a);
        _mm_storeu_si128(at, byteMulPixels(p, a));
    }
    for (; x < to; ++x) {
        if (row[x] != 0) {
            row[x] = canvas::byteMul(row[x], alphas[x]);
        }
    }
}

// Pixels [from, to) of a row, each times `alpha`.
void timesRow(QRgb* row, uint alpha, int from, int to) {
    const __m128i a = _mm_set1_epi16(short(alpha));
    int x = from;
    for (; x + 4 <= to; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i p = _mm_loadu_si128(at);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, _mm_setzero_si128())) != 0xFFFF) {
            _mm_storeu_si128(at, byteMulPixels(p, a));
        }
    }
    for (; x < to; ++x) {
        if (row[x] != 0) {
            row[x] = canvas::byteMul(row[x], alpha);
        }
    }
}

// A fill of more than about 96 spans is handed by QPainter to its worker threads, and the drawing
// thread waits for them; for a strip a few pixels wide that costs more than the blending. On a raster
// canvas that maps rows to rows, the rect is drawn as bands of at most 32 device rows cut at whole
// rows: every pixel row lies in one band, covered as by the whole rect, so the pixels are the same.
void drawRectInBands(Canvas& canvas, const QRectF& rect, const Paint& paint) {
    constexpr int kRows = 32;
    const QTransform m = canvas.getTransform();
    const double sy = m.m22() * canvas.deviceScale();
    const double oy = m.dy() * canvas.deviceScale();
    const double top = rect.top() * sy + oy;
    const double bottom = rect.bottom() * sy + oy;
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr || m.type() > QTransform::TxScale ||
        !(sy > 0) || !(bottom - top > kRows)) {
        canvas.drawRect(rect, paint);
        return;
    }
    double from = rect.top();
    for (double row = std::ceil(top) + kRows; row < bottom; row += kRows) {
        const double to = (row - oy) / sy;
        canvas.drawRect(QRectF(QPointF(rect.left(), from), QPointF(rect.right(), to)), paint);
        from = to;
    }
    canvas.drawRect(QRectF(QPointF(rect.left(), from), QPointF(rect.right(), rect.bottom())), paint);
}

}  // namespace

double ScenePainter::fadeFor(double edgeFade, QSizeF size) {
    const double upper = std::min(size.width(), size.height()) / 2 - 1;
    if (upper < 0) {
        return 0;
    }
    return std::clamp(edgeFade, 0.0, upper);
}

double ScenePainter::time() const {
    if (animating && clock != nullptr) {
        return clock->value();
    }
    return scene != nullptr ? scene->stillTime() : 0;
}

void ScenePainter::paint(Canvas& canvas, QSizeF size) {
    paintAt(canvas, size, time());
}

void ScenePainter::paintAt(Canvas& canvas, QSizeF size, double t) {
    if (scene == nullptr || !(size.width() > 0) || !(size.height() > 0)) {
        return;
    }
    const QRectF area(QPointF(0, 0), size);
    const double f = fadeFor(edgeFade, size);
    if (f > 0) {
        scene->cardRect = area.adjusted(f, f, -f, -f);
    } else {
        scene->cardRect.reset();
    }
    scene->cornerRadius = cornerRadius;
    scene->surface = surface;
    scene->pixelRatio = pixelRatio;
    if (f > 0) {
        if (paintFaded(canvas, size, f, t)) {
            return;
        }
        makeFade(size, f);
        canvas.saveLayer(area, Paint());
        scene->paint(canvas, size, t);
        // Both masks are opaque between their bands, where destination-in leaves the scene as it is,
        // so only the bands (and two pixels past them, where the gradient's table still leans
        // toward the edge) are drawn: two full-card passes became four strips.
        drawStrips(canvas, size, f);
        canvas.restore();
        return;
    }
    canvas.save();
    canvas.clipRect(area);
    const bool layer = scene->needsLayer();
    if (layer) {
        canvas.saveLayer(area, Paint());
    }
    scene->paint(canvas, size, t);
    if (layer) {
        canvas.restore();
    }
    canvas.restore();
}

void ScenePainter::makeFade(QSizeF size, double f) {
    if (size != fadeSize_ || f != fadeBand_ || !across_ || !down_) {
        fadeSize_ = size;
        fadeBand_ = f;
        const double w = size.width();
        const double h = size.height();
        const std::vector<canvas::Color> colours = {0x00000000, 0xFF000000, 0xFF000000, 0x00000000};
        across_ =
            canvas::Shader::linear(QPointF(0, h / 2), QPointF(w, h / 2), colours, {0, f / w, 1 - f / w, 1});
        down_ =
            canvas::Shader::linear(QPointF(w / 2, 0), QPointF(w / 2, h), colours, {0, f / h, 1 - f / h, 1});
    }
    if (!maskMade_) {
        mask_.blendMode = canvas::BlendMode::DstIn;
        maskMade_ = true;
    }
}

void ScenePainter::drawStrips(Canvas& canvas, QSizeF size, double f) {
    const double band = std::min(f + 2, size.width() / 2);
    const double bandDown = std::min(f + 2, size.height() / 2);
    mask_.shader = across_;
    drawRectInBands(canvas, QRectF(0, 0, band, size.height()), mask_);
    drawRectInBands(canvas, QRectF(size.width() - band, 0, band, size.height()), mask_);
    mask_.shader = down_;
    drawRectInBands(canvas, QRectF(0, 0, size.width(), bandDown), mask_);
    drawRectInBands(canvas, QRectF(0, size.height() - bandDown, size.width(), bandDown), mask_);
}

bool ScenePainter::paintFaded(Canvas& canvas, QSizeF size, double f, double t) {
    const QTransform m = canvas.getTransform();
    const double ratio = canvas.deviceScale();
    const double s = m.m11() * ratio;
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr || m.type() > QTransform::TxScale ||
        !(s > 0) || m.m22() != m.m11() || !whole(m.dx() * ratio) || !whole(m.dy() * ratio) ||
        !whole(size.width() * s) || !whole(size.height() * s)) {
        return false;
    }
    const int width = int(std::lround(size.width() * s));
    const int height = int(std::lround(size.height() * s));
    const double band = f + 2;
    // Strips that meet or overlap each other, or an image too large to keep, go through the layer.
    if (width < 1 || height < 1 || width > 4096 || height > 4096 || 2 * band > size.width() ||
        2 * band > size.height()) {
        return false;
    }
    SceneArt::Faded& d = scene->faded;
    if (d.image.width() != width || d.image.height() != height) {
        d.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        if (d.image.isNull()) {
            return false;
        }
    }
    if (d.size != size || d.band != f || d.scale != m.m11() || d.ratio != ratio) {
        makeFade(size, f);
        // Each mask's alpha at every device column (row), read from its own strips drawn over opaque
        // white under the frame's transform: the strips' pixels are whole, so a pixel of the scene
        // under them is multiplied by exactly that alpha.
        const auto probe = [&](int w, int h, bool columns) {
            QImage line(w, h, QImage::Format_ARGB32_Premultiplied);
            line.fill(0xFFFFFFFF);
            line.setDevicePixelRatio(ratio);
            {
                canvas::RasterCanvas c(line);
                c.scale(m.m11(), m.m22());
                mask_.shader = columns ? across_ : down_;
                if (columns) {
                    c.drawRect(QRectF(0, 0, band, size.height()), mask_);
                    c.drawRect(QRectF(size.width() - band, 0, band, size.height()), mask_);
                } else {
                    c.drawRect(QRectF(0, 0, size.width(), band), mask_);
                    c.drawRect(QRectF(0, size.height() - band, size.width(), band), mask_);
                }
                c.end();
            }
            std::vector<uchar> alphas(size_t(columns ? w : h));
            for (size_t i = 0; i < alphas.size(); ++i) {
                alphas[i] = uchar(qAlpha(line.pixel(columns ? int(i) : 0, columns ? 0 : int(i))));
            }
            return alphas;
        };
        d.across = probe(width, 1, true);
        d.down = probe(1, height, false);
        d.size = size;
        d.band = f;
        d.scale = m.m11();
        d.ratio = ratio;
    }
    d.image.fill(0);
    d.image.setDevicePixelRatio(ratio);
    {
        canvas::RasterCanvas c(d.image);
        c.scale(m.m11(), m.m22());
        d.drawing = true;
        scene->paint(c, size, t);
        d.drawing = false;
        c.end();
    }
    d.image.setDevicePixelRatio(1);
    // Destination-in by the across mask, then by the down mask, as the strips are drawn; a pixel's
    // channels times an alpha round as the raster engine's do (a clear pixel stays clear).
    const auto reach = [](const std::vector<uchar>& alphas) {
        int first = 0;
        while (first < int(alphas.size()) && alphas[size_t(first)] != 255) {
            ++first;
        }
        int last = int(alphas.size());
        while (last > first && alphas[size_t(last - 1)] != 255) {
            --last;
        }
        return std::pair{first, last};
    };
    const auto [left, right] = reach(d.across);
    const auto [top, bottom] = reach(d.down);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(d.image.scanLine(y));
        timesColumns(row, d.across.data(), 0, left);
        timesColumns(row, d.across.data(), right, width);
        if (y < top || y >= bottom) {
            timesRow(row, d.down[size_t(y)], 0, width);
        }
    }
    static const Paint blit = [] {
        Paint p;
        p.filterQuality = canvas::FilterQuality::None;
        return p;
    }();
    canvas.drawImageRect(d.image, QRectF(0, 0, width, height), QRectF(0, 0, size.width(), size.height()),
                         blit);
    return true;
}

bool ScenePainter::shouldRepaint(const ScenePainter& old) const {
    return scene != old.scene || animating != old.animating || clock != old.clock ||
           edgeFade != old.edgeFade || cornerRadius != old.cornerRadius || surface != old.surface ||
           pixelRatio != old.pixelRatio;
}

// ---- ProfileEffectLayer ----

ProfileEffectLayer::ProfileEffectLayer(std::optional<QString> effectId, bool animate, double edgeFade,
                                       double cornerRadius, QWidget* parent)
    : QWidget(parent),
      effectId_(std::move(effectId)),
      animate_(animate),
      edgeFade_(edgeFade),
      cornerRadius_(cornerRadius),
      scene_(profileEffectArtFor(effectId_)),
      ticking_(new CosmeticTicking(this, false)),
      frames_(std::make_unique<SceneFrames>()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(ticking_, &CosmeticTicking::ticked, this, [this] {
        if (primed_) {
            // Shown at the step its first frame was drawn ahead for, which a clock that stepped less
            // than guessed reaches a step later.
            if (ticking_->clock().value() + ahead::kSameTime >= primedFor_) {
                reveal();
            }
            return;
        }
        // Nothing is painted while the bake is out: a step would only repaint the card under it.
        if (ticking_->animating() && draws() && !bakes_.waiting()) {
            update();
        }
    });
    connect(&ShaderImages::instance(), &ShaderImages::ready, this, [this] {
        if (draws()) {
            update();
        }
    });
    fillParent();
    dependenciesChanged();
}

ProfileEffectLayer::~ProfileEffectLayer() = default;

SceneArt* ProfileEffectLayer::scene() const {
    frames_->settle();
    return scene_.get();
}

bool ProfileEffectLayer::draws(const std::optional<QString>& id) {
    return profileEffectArtFor(id) != nullptr;
}

void ProfileEffectLayer::setEffectId(std::optional<QString> id) {
    if (id != effectId_) {
        effectId_ = std::move(id);
        frames_->settle();
        scene_ = profileEffectArtFor(effectId_);
        bakes_.forget();
        primed_ = false;
        update();
    }
    syncClock();
}

void ProfileEffectLayer::setAnimate(bool animate) {
    if (animate != animate_) {
        animate_ = animate;
        update();
    }
    syncClock();
}

void ProfileEffectLayer::setEdgeFade(double edgeFade) {
    if (edgeFade != edgeFade_) {
        edgeFade_ = edgeFade;
        update();
    }
}

void ProfileEffectLayer::setCornerRadius(double cornerRadius) {
    if (cornerRadius != cornerRadius_) {
        cornerRadius_ = cornerRadius;
        update();
    }
}

void ProfileEffectLayer::syncClock() {
    ticking_->sync(animate_ && scene_ != nullptr && shown_);
}

void ProfileEffectLayer::dependenciesChanged() {
    CosmeticEffectsScope* scope = CosmeticEffectsScope::nearest(this);
    if (scope != effectsScope_) {
        QObject::disconnect(effectsChanged_);
        effectsScope_ = scope;
        if (scope != nullptr) {
            effectsChanged_ =
                connect(scope, &CosmeticEffectsScope::changed, this, [this] { dependenciesChanged(); });
        }
    }
    const bool shown = CosmeticEffectsScope::shownOf(this);
    if (shown != shown_) {
        shown_ = shown;
        update();
    }
    syncClock();
}

void ProfileEffectLayer::fillParent() {
    QWidget* parent = parentWidget();
    if (parent != watchedParent_) {
        if (watchedParent_) {
            watchedParent_->removeEventFilter(this);
        }
        watchedParent_ = parent;
        if (parent != nullptr) {
            parent->installEventFilter(this);
        }
    }
    if (parent != nullptr && geometry() != parent->rect()) {
        setGeometry(parent->rect());
    }
}

bool ProfileEffectLayer::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        fillParent();
        dependenciesChanged();
    } else if (event->type() == QEvent::Show) {
        fillParent();
        dependenciesChanged();
    }
    return QWidget::event(event);
}

bool ProfileEffectLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedParent_ && event->type() == QEvent::Resize) {
        fillParent();
    }
    return QWidget::eventFilter(watched, event);
}

void ProfileEffectLayer::adoptBaked(std::shared_ptr<SceneArt> scene) {
    bakes_.arrived();
    frames_->settle();  // a frame out may still draw the scene it replaces
    scene_ = std::move(scene);
    // A moving scene shows from the clock's next step, whose frame is sent to be drawn ahead now: its
    // first frame is not drawn here either. The card stays plain until then.
    const std::optional<double> next = ticking_->animating() ? ticking_->clock().next() : std::nullopt;
    if (next && draws() && painter_.scene != nullptr && ahead::enabled() && scene_->drawsAhead()) {
        painter_.scene = scene_.get();
        frames_->prime(painter_, QSizeF(size()), devicePixelRatioF(), *next);
        primed_ = true;
        primedFor_ = *next;
        // Should the clock not step (the window hidden meanwhile), the scene shows all the same.
        QTimer::singleShot(kRevealWithinMs, this, [this, guard = scene_.get()] {
            if (primed_ && scene_.get() == guard) {
                reveal();
            }
        });
        return;
    }
    reveal();
}

void ProfileEffectLayer::reveal() {
    primed_ = false;
    update();
    Q_EMIT baked();
}

void ProfileEffectLayer::paintEvent(QPaintEvent*) {
    if (!draws() || primed_) {
        return;
    }
    std::optional<PaintTimer> timer;
    if (ticking_->animating()) {
        timer.emplace();
    }
    ScenePainter next = painter_;
    next.scene = scene_.get();
    next.clock = &ticking_->clock();
    next.animating = ticking_->animating();
    next.edgeFade = edgeFade_;
    next.cornerRadius = cornerRadius_;
    const auto theme = ThemeScope::of(this);
    if (theme && theme->scheme.surface.isValid()) {
        next.surface = canvas::Color::fromQColor(theme->scheme.surface);
    } else {
        next.surface.reset();
    }
    next.pixelRatio = StepImage::ratioOf(this);
    painter_ = std::move(next);
    QPainter painter(this);
    const QPaintDevice* device = painter.device();
    const SceneBakeInputs inputs =
        SceneBakeInputs::of(painter_, QSizeF(size()), device != nullptr ? device->devicePixelRatio() : 1.0);
    if (!bakes_.ready(*scene_, inputs)) {
        QPointer<ProfileEffectLayer> self(this);
        bakes_.send(profileEffectArtFor(effectId_), inputs, painter_.time(),
                    [self](std::shared_ptr<SceneArt> baked) {
                        if (self) {
                            self->adoptBaked(std::move(baked));
                        }
                    });
        // An executor that delivers at once has the baked scene here already.
        if (!bakes_.ready(*scene_, inputs)) {
            return;
        }
        painter_.scene = scene_.get();
    }
    frames_->paint(painter, painter_, QSizeF(size()), painter_.time(),
                   painter_.animating ? ticking_->clock().next() : std::nullopt);
}

}  // namespace zt::cosmetics
