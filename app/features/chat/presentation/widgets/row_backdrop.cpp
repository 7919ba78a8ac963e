#include "features/chat/presentation/widgets/row_backdrop.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/widgets/effects.h"
#include "libs/canvas/image_bands.h"

namespace zt {

RowBackdrop::RowBackdrop(QWidget* viewport, double sigma)
    : QObject(viewport), viewport_(viewport), sigma_(sigma), scale_(sigma >= 8 ? 0.25 : 0.5) {
    if (viewport)
        viewport->installEventFilter(this);
    invalidate();
}

void RowBackdrop::invalidate() {
    stale_ = true;
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        // A paint may have made it on the spot meanwhile.
        if (stale_)
            capture(false);
    });
}

bool RowBackdrop::coversWhole() const {
    return viewport_ && viewport_->autoFillBackground() &&
           viewport_->palette().brush(viewport_->backgroundRole()).isOpaque();
}

void RowBackdrop::freshen() const {
    if (stale_ && coversWhole())
        capture(true);
}

int RowBackdrop::captureCount() const {
    freshen();
    return captures_;
}

void RowBackdrop::capture(bool inPaint) const {
    if (!viewport_ || !viewport_->isVisible() || viewport_->width() <= 0 || viewport_->height() <= 0)
        return;
    const QRectF area(QPointF(0, 0), QSizeF(viewport_->size()));
    QImage image;
    if (coversWhole()) {
        // Nothing behind shows through the fill, so nothing behind is drawn: the small image the
        // capture would give, filled as below.
        image = QImage(QSize(std::max(1, int(std::ceil(area.width() * scale_))),
                             std::max(1, int(std::ceil(area.height() * scale_)))),
                       QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else {
        image = effects::captureBehind(viewport_, area, scale_);
    }
    if (image.isNull())
        return;
    const QBrush brush = viewport_->palette().brush(viewport_->backgroundRole());
    if (viewport_->autoFillBackground()) {
        // The viewport's own fill stands between the rows and what is behind it.
        QPainter fill(&image);
        fill.fillRect(image.rect(), brush);
    }
    // One opaque colour all over blurs into itself (its edges clamped): only what shows through a
    // see-through viewport, or a fill that is not flat, is blurred.
    if (!coversWhole() || brush.style() != Qt::SolidPattern)
        effects::blurImage(image, sigma_ * scale_);
    blurred_ = std::move(image);
    stale_ = false;
    ++captures_;
    if (!inPaint)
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
    if (box.isEmpty())
        return;
    freshen();
    if (blurred_.isNull())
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
    // In bands of device rows, each under the threads' threshold with the rounded clip's own spans:
    // a pill's one draw would wake QPainter's threads and wait for them, for a few thousand pixels.
    canvas::drawImageOnPixels(painter, box, blurred_, source, true);
    painter.restore();
}

QWidget* RowBackdrop::viewport() const {
    return viewport_.data();
}

}  // namespace zt
