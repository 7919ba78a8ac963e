#include "core/images/instant_image.h"

#include <QPainter>
#include <QVariantAnimation>

#include "core/errors/app_exception.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

InstantImage::InstantImage(ImageRequest provider, QWidget* parent)
    : QWidget(parent), provider_(std::move(provider)) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (const std::optional<QImage> hit = AppImages::fromMemory(provider_)) {
        picture_ = *hit;
        return;
    }
    async::detach(start(), QStringLiteral("InstantImage"));
}

InstantImage::~InstantImage() {
    *alive_ = false;
}

void InstantImage::setPlaceholder(Placeholder placeholder) {
    placeholder_ = std::move(placeholder);
    update();
}

void InstantImage::onError(ErrorHandler handler) {
    onError_ = std::move(handler);
    if (failed_ && onError_) {
        onError_(failure_);
    }
}

void InstantImage::setClipPath(const QPainterPath& path) {
    clip_ = path;
    update();
}

QCoro::Task<> InstantImage::start() {
    const std::weak_ptr<bool> alive = alive_;
    const qint64 started = async::defaultClock().monotonicMs();
    QImage picture;
    QString failure;
    try {
        picture = co_await AppImages::load(provider_);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    const std::shared_ptr<bool> still = alive.lock();
    if (!still || !*still) {
        co_return;
    }
    if (picture.isNull()) {
        failed_ = true;
        failure_ = failure;
        update();
        if (onError_) {
            onError_(failure);
        }
        co_return;
    }
    picture_ = picture;
    if (async::defaultClock().monotonicMs() - started > kFadeThresholdMs) {
        opacity_ = 0;
        fade_ = new QVariantAnimation(this);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        fade_->setDuration(kFadeMs);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            opacity_ = value.toDouble();
            update();
        });
        fade_->start(QAbstractAnimation::DeleteWhenStopped);
    }
    update();
}

void InstantImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (!clip_.isEmpty()) {
        painter.setClipPath(clip_);
    }
    if (placeholder_ && (picture_.isNull() || opacity_ < 1)) {
        placeholder_(painter, box);
    }
    if (picture_.isNull()) {
        return;
    }
    // Fit cover, centred.
    const QSizeF size = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.setOpacity(opacity_);
    painter.drawImage(target, picture_);
}

}  // namespace zt
