#include "features/chat/presentation/widgets/row_backdrop.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

#include "core/widgets/effects.h"

namespace zt {

RowBackdrop::RowBackdrop(QWidget* viewport, double sigma)
    : QObject(viewport), viewport_(viewport), sigma_(sigma), scale_(sigma >= 8 ? 0.25 : 0.5) {
    if (viewport)
        viewport->installEventFilter(this);
    invalidate();
}

void RowBackdrop::invalidate() {
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        capture();
    });
}

void RowBackdrop::capture() {
    if (!viewport_ || !viewport_->isVisible() || viewport_->width() <= 0 || viewport_->height() <= 0)
        return;
    QImage image =
        effects::captureBehind(viewport_, QRectF(QPointF(0, 0), QSizeF(viewport_->size())), scale_);
    if (image.isNull())
        return;
    if (viewport_->autoFillBackground()) {
        // The viewport's own fill stands between the rows and what is behind it.
        QPainter fill(&image);
        fill.fillRect(image.rect(), viewport_->palette().brush(viewport_->backgroundRole()));
    }
    effects::blurImage(image, sigma_ * scale_);
    blurred_ = std::move(image);
    ++captures_;
    viewport_->update();
}

bool RowBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport_) {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::PaletteChange:
            case QEvent::StyleChange:
                invalidate();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RowBackdrop::paintUnder(QPainter& painter, const QRectF& box, double radius,
                             const QTransform* toViewport) const {
    if (blurred_.isNull() || box.isEmpty())
        return;
    // The box in the viewport's coordinates, then in the small capture's.
    const QRectF inViewport = (toViewport ? *toViewport : painter.transform()).mapRect(box);
    const QRectF source(inViewport.left() * scale_, inViewport.top() * scale_, inViewport.width() * scale_,
                        inViewport.height() * scale_);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, blurred_, source);
    painter.restore();
}

QWidget* RowBackdrop::viewport() const {
    return viewport_.data();
}

}  // namespace zt
