/*
 * Loads a picture, decides once per provider whether it fades in, and paints it fitted into a box.
 * InstantImagePaint holds the state: start either loads or waits for the scrolling to stop, settle
 * records the result, and paint reads that state for a given time without changing it.
 * InstantImage wraps it in a widget, where state changes and ticks go through sync, which
 * repaints, reports a failure and runs the ticker while something moves. Start times come from the
 * clock's monotonic time, so paint and moving must be given the same.
 */
#include "core/images/instant_image.h"

#include <QEasingCurve>
#include <QPaintEvent>
#include <cmath>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/performance/low_end_mode.h"
#include "core/utils/bool_notifier.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

constexpr qint64 kTickMs = 16;

}  // namespace

// Contain scales the target and keeps the whole picture; cover keeps the whole box and cuts the
// source. For a 200x100 picture centred in a 50x50 box the scales are 0.25 and 0.5: contain takes
// 0.25 and draws 50x25 at y 12.5, cover takes 0.5 and shows the 100x100 part starting at x 50.
FittedPicture fitPicture(QSizeF imageSize, const QRectF& box, ImageFit fit, Qt::Alignment alignment) {
    FittedPicture out{box, QRectF(QPointF(0, 0), imageSize)};
    // An empty size gives no usable scale, so the whole picture maps to the whole box, as for
    // fill.
    if (imageSize.isEmpty() || box.isEmpty() || fit == ImageFit::fill) {
        return out;
    }
    const double sx = box.width() / imageSize.width();
    const double sy = box.height() / imageSize.height();
    const auto place = [&](QSizeF size, const QRectF& within) {
        double x = within.left() + (within.width() - size.width()) / 2;
        double y = within.top() + (within.height() - size.height()) / 2;
        if (alignment & Qt::AlignLeft) {
            x = within.left();
        } else if (alignment & Qt::AlignRight) {
            x = within.right() - size.width();
        }
        if (alignment & Qt::AlignTop) {
            y = within.top();
        } else if (alignment & Qt::AlignBottom) {
            y = within.bottom() - size.height();
        }
        return QRectF(QPointF(x, y), size);
    };
    if (fit == ImageFit::contain) {
        const double s = std::min(sx, sy);
        out.target = place(imageSize * s, box);
        return out;
    }
    // Cover: the whole box, the part of the picture that fits it.
    const double s = std::max(sx, sy);
    const QSizeF seen(box.width() / s, box.height() / s);
    out.source = place(seen, QRectF(QPointF(0, 0), imageSize));
    return out;
}

InstantImagePaint::InstantImagePaint(image_cache::ProviderPtr provider, InstantImageOptions options,
                                     async::Clock& clock)
    : provider_(std::move(provider)), options_(options), clock_(clock), stopwatchMs_(clock.monotonicMs()) {}

InstantImagePaint::~InstantImagePaint() = default;

void InstantImagePaint::start(const BoolNotifier* scrolling, bool lowEnd) {
    if (deferralTested_) {
        return;
    }
    deferralTested_ = true;
    const bool fixedSize = options_.width.has_value() && options_.height.has_value();
    // Counts as in memory unless a key proves otherwise, so a view with no provider or no
    // immediate key is not deferred.
    bool inMemory = true;
    if (provider_) {
        if (std::optional<QString> key = provider_->immediateKey()) {
            inMemory = image_cache::ImageMemoryCache::instance().contains(*key);
        }
    }
    if (fixedSize && scrolling && scrolling->value() && lowEnd && !inMemory) {
        deferred_ = true;
        scrolling_ = scrolling;
        scrollingConnection_ =
            QObject::connect(scrolling, &BoolNotifier::valueChanged, &guard_, [this](bool on) {
                if (!on) {
                    release();
                }
            });
        // Without this, a flag destroyed in mid-scroll would leave the picture deferred for good.
        destroyedConnection_ =
            QObject::connect(scrolling, &QObject::destroyed, &guard_, [this] { release(); });
        return;
    }
    load();
}

void InstantImagePaint::release() {
    QObject::disconnect(scrollingConnection_);
    QObject::disconnect(destroyedConnection_);
    scrolling_.clear();
    if (!deferred_) {
        return;
    }
    deferred_ = false;
    // Set before load, since a picture found at once is settled inside it and must already fade.
    // It stays set, so pictures of later providers fade as well.
    released_ = true;
    stopwatchMs_ = clock_.monotonicMs();
    load();
    changed();
}

void InstantImagePaint::setProvider(image_cache::ProviderPtr provider) {
    if (provider_ && provider && provider_->sameAs(*provider)) {
        return;
    }
    provider_ = std::move(provider);
    stopwatchMs_ = clock_.monotonicMs();
    fade_ = Fade::undecided;
    failed_ = false;
    // Before start, or while deferred, only the provider is swapped: start or release loads
    // whichever is current by then.
    if (!deferralTested_ || deferred_) {
        return;
    }
    load();
}

void InstantImagePaint::load() {
    // The old stream is cut off first, so a late result of the previous provider can't settle this
    // one.
    QObject::disconnect(streamConnection_);
    stream_.reset();
    if (!provider_) {
        return;
    }
    stream_ = image_cache::resolveImage(provider_);
    if (stream_->settledNow()) {
        // A result already there settles without a call to changed; release makes that call
        // itself, and InstantImage syncs after start and setProvider.
        settle(stream_->synchronous());
        return;
    }
    streamConnection_ =
        QObject::connect(stream_.get(), &image_cache::ImageStream::settled, &guard_, [this] { onSettled(); });
}

void InstantImagePaint::onSettled() {
    settle(false);
    changed();
}

void InstantImagePaint::settle(bool synchronous) {
    QObject::disconnect(streamConnection_);
    if (!stream_ || stream_->failed()) {
        failed_ = true;
        // A failure drops the previous picture too, so the error painter or the placeholder stands
        // alone.
        shown_.reset();
        return;
    }
    shown_ = stream_->image();
    animationStartMs_ = clock_.monotonicMs();
    // Only the first result after a new provider decides. With the default threshold a picture
    // that took 64 ms shows at once and one that took 65 ms fades; after a deferral even an
    // immediate one fades.
    if (fade_ == Fade::undecided) {
        const qint64 now = clock_.monotonicMs();
        if (released_) {
            fade_ = Fade::fading;
        } else if (synchronous || now - stopwatchMs_ <= options_.fadeThresholdMs) {
            fade_ = Fade::instant;
        } else {
            fade_ = Fade::fading;
        }
        fadeStartMs_ = now;
    }
}

void InstantImagePaint::changed() {
    if (onChanged_) {
        onChanged_();
    }
}

bool InstantImagePaint::faded(qint64 nowMs) const {
    return fade_ == Fade::fading && nowMs - fadeStartMs_ >= options_.fadeDurationMs;
}

double InstantImagePaint::opacityAt(qint64 nowMs) const {
    if (!shown_) {
        return 0;
    }
    if (fade_ != Fade::fading || options_.fadeDurationMs <= 0) {
        return 1;
    }
    // Clamped at both ends, then eased: 90 ms into a fade of 180 gives t = 0.5 and an opacity of 1
    // - 0.5³ = 0.875.
    const double t = std::clamp(double(nowMs - fadeStartMs_) / double(options_.fadeDurationMs), 0.0, 1.0);
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
}

bool InstantImagePaint::moving(qint64 nowMs) const {
    if (!shown_) {
        return false;
    }
    // fade_ stays at fading after the fade has ended, so the time is tested as well; otherwise the
    // ticker would never stop.
    return shown_->animated() || (fade_ == Fade::fading && options_.fadeDurationMs > 0 && !faded(nowMs));
}

void InstantImagePaint::paint(QPainter& painter, const QRectF& box, qint64 nowMs,
                              const ImageBoxPainter& placeholder, const ImageBoxPainter& error) const {
    const double opacity = opacityAt(nowMs);
    // At full opacity the placeholder is left out, so that it doesn't show through the transparent
    // parts of a picture.
    const bool alone = shown_ && opacity >= 1;
    if (!alone) {
        if (failed_ && error) {
            error(painter, box);
        } else if (placeholder) {
            placeholder(painter, box);
        }
    }
    if (!shown_ || deferred_) {
        return;
    }
    const QImage& frame = shown_->frameAt(nowMs - animationStartMs_);
    const FittedPicture fitted = fitPicture(frame.size(), box, options_.fit, options_.alignment);
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (options_.color) {
        // The decoded frame is const, so the tint goes onto an image of its own. With the default
        // SourceAtop the colour keeps to the picture's alpha.
        QImage tinted = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&tinted);
        tint.setCompositionMode(options_.colorBlendMode);
        tint.fillRect(tinted.rect(), *options_.color);
        tint.end();
        painter.drawImage(fitted.target, tinted, fitted.source);
    } else {
        painter.drawImage(fitted.target, frame, fitted.source);
    }
    painter.restore();
}

InstantImage::InstantImage(image_cache::ProviderPtr provider, InstantImageOptions options, QWidget* parent,
                           async::Clock* clock)
    : QWidget(parent),
      clock_(clock ? *clock : async::defaultClock()),
      state_(std::make_unique<InstantImagePaint>(std::move(provider), options, clock_)) {
    state_->setOnChanged([this] { sync(); });
    if (options.width && options.height) {
        setFixedSize(qRound(*options.width), qRound(*options.height));
    }
    ticker_ = clock_.createTimer([this] { sync(); });
    // Comes last, because begin ends in sync, which uses ticker_.
    begin();
}

InstantImage::InstantImage(image_cache::ProviderPtr provider, QWidget* parent)
    : InstantImage(std::move(provider), InstantImageOptions{}, parent) {}

InstantImage::~InstantImage() = default;

void InstantImage::setClipPath(const QPainterPath& path) {
    clip_ = path;
    update();
}

void InstantImage::onError(ErrorHandler handler) {
    onError_ = std::move(handler);
    errorTold_ = false;
    // A failure that came before the handler was set, even during construction, is told here.
    sync();
}

double InstantImage::opacity() const {
    return state_->opacityAt(clock_.monotonicMs());
}

void InstantImage::setProvider(image_cache::ProviderPtr provider) {
    errorTold_ = false;
    state_->setProvider(std::move(provider));
    sync();
}

void InstantImage::setPlaceholder(ImageBoxPainter placeholder) {
    placeholder_ = std::move(placeholder);
    update();
}

void InstantImage::setErrorPainter(ImageBoxPainter error) {
    error_ = std::move(error);
    update();
}

QSize InstantImage::sizeHint() const {
    const InstantImageOptions& o = state_->options();
    if (o.width && o.height) {
        return QSize(qRound(*o.width), qRound(*o.height));
    }
    if (const auto& shown = state_->shown()) {
        return shown->size();
    }
    return QSize(qRound(o.width.value_or(0)), qRound(o.height.value_or(0)));
}

void InstantImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    begin();
}

void InstantImage::begin() {
    if (started_) {
        return;
    }
    // Built under its parent, so the list's scroll flag above it is known; the picture loads whether
    // or not the view is shown yet.
    started_ = true;
    LowEndMode* lowEnd = LowEndMode::maybe();
    state_->start(CosmeticClockScope::scrollingOf(this), lowEnd && lowEnd->active().value());
    sync();
}

// The repaint is requested before the test for movement, so the tick that stops the ticker still
// paints the final state: with 16 ms ticks a 180 ms fade ends on the twelfth, at about 192 ms.
void InstantImage::sync() {
    update();
    Q_EMIT changed();
    if (state_->failed() && onError_ && !errorTold_) {
        errorTold_ = true;
        // The handler may rebuild (and delete) this view: tell it last.
        ErrorHandler handler = onError_;
        // The local copy keeps the function alive if the handler deletes the view and onError_
        // with it; nothing after the call may touch a member.
        handler(state_->error());
        return;
    }
    if (state_->moving(clock_.monotonicMs())) {
        if (!ticker_->isActive()) {
            ticker_->startRepeating(kTickMs);
        }
    } else {
        ticker_->cancel();
    }
}

void InstantImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An empty path stands for no clip; setting it on the painter would hide everything.
    if (!clip_.isEmpty()) {
        painter.setClipPath(clip_);
    }
    state_->paint(painter, QRectF(rect()), clock_.monotonicMs(), placeholder_, error_);
}

}  // namespace zt
