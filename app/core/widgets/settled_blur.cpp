/*
 * Paints a blurred image of what lies behind a widget and fades between that blur and a flat tint
 * by one animation value. The low-end and scrolling flags drive that value, and its changes ask
 * for repaints. Painting uses the last stored capture and, when that may be stale, schedules a new
 * one for the next event-loop turn, which repaints when done. The raw capture is kept beside the
 * blurred copy so that a fade can blur it again at another strength.
 */
#include "core/widgets/settled_blur.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/performance/low_end_mode.h"
#include "core/utils/bool_notifier.h"
#include "core/widgets/effects.h"
#include "core/widgets/timed_animation.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

// Blurs are drawn from a small capture: the larger the blur, the smaller the capture can be.
qreal captureScale(qreal sigma) {
    if (sigma >= 8) {
        return 0.25;
    }
    if (sigma >= 3) {
        return 0.5;
    }
    return 1.0;
}

// Handed to a group's capture so that the shared image holds none of the blurs drawn from it.
bool isSettledBlur(const QWidget* widget) {
    return qobject_cast<const SettledBlur*>(widget) != nullptr;
}

}  // namespace

BackdropGroup::BackdropGroup(QWidget* owner) : QObject(owner) {
    setObjectName(QStringLiteral("zt-backdrop-group"));
}

// Walks up from the widget itself, so the nearest group wins. Only direct children are searched,
// which keeps a group deeper in some sibling's subtree from being picked up.
BackdropGroup* BackdropGroup::of(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* group = w->findChild<BackdropGroup*>(QString(), Qt::FindDirectChildrenOnly)) {
            return group;
        }
    }
    return nullptr;
}

QWidget* BackdropGroup::owner() const {
    return qobject_cast<QWidget*>(parent());
}

QRect BackdropGroup::areaInWindow() const {
    const QWidget* w = owner();
    return w ? QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()) : QRect();
}

const QImage& BackdropGroup::capture(qreal scale) {
    // One image is held for one scale. Members share it only if their sigmas give the same scale:
    // 10 and 12 both use 0.25, while a member with 4 asks for 0.5 and replaces the image.
    if (!fresh_ || scale != scale_) {
        const QWidget* w = owner();
        capture_ = effects::captureArea(w, QRectF(QPointF(0, 0), QSizeF(w ? w->size() : QSize())), scale,
                                        isSettledBlur);
        scale_ = scale;
        fresh_ = true;
        // Fresh for this paint only: whatever repaints next turn may have changed behind the group.
        QTimer::singleShot(0, this, [this] { fresh_ = false; });
    }
    return capture_;
}

SettledBlur::SettledBlur(qreal sigma, QColor tint, bool grouped, QWidget* child, QWidget* parent)
    : SettledBlur(sigma, tint, grouped, child, parent, async::defaultClock()) {}

SettledBlur::SettledBlur(qreal sigma, QColor tint, bool grouped, QWidget* child, QWidget* parent,
                         async::Clock& clock)
    : QWidget(parent),
      sigma_(sigma),
      tint_(tint),
      grouped_(grouped),
      animation_(new TimedAnimation(clock, 1.0, this)) {
    if (child != nullptr) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
    }
    connect(animation_, &TimedAnimation::valueChanged, this, [this] { requestPaint(); });
    // Without a low-end mode object lowEnd_ stays null, held() is false and the blur remains at
    // full strength.
    if (LowEndMode* lowEnd = LowEndMode::maybe()) {
        lowEnd_ = &lowEnd->active();
        connect(lowEnd_, &BoolNotifier::valueChanged, this, [this] { onFlag(); });
    }
    resubscribe();
}

SettledBlur::~SettledBlur() = default;

bool SettledBlur::held() const {
    return lowEnd_ && lowEnd_->value() && scrolling_ && scrolling_->value();
}

double SettledBlur::blurValue() const {
    return animation_->value();
}

qreal SettledBlur::effectiveSigma() const {
    const double t = animation_->value();
    if (t <= 0) {
        return 0;
    }
    // The end value skips the curve and returns sigma_ exactly, so paints at rest match
    // blurredSigma_ and reuse the blurred image.
    return t >= 1 ? sigma_ : sigma_ * easeOut(t);
}

QColor SettledBlur::effectiveTint() const {
    const double t = animation_->value();
    QColor tint = tint_;
    if (t >= 1) {
        tint.setAlpha(0);
        return tint;
    }
    // Uses the same eased value as the sigma, so the tint leaves at the pace the blur arrives.
    tint.setAlphaF(tint_.alphaF() * (1.0 - (t <= 0 ? 0.0 : easeOut(t))));
    return tint;
}

bool SettledBlur::event(QEvent* event) {
    // Moving an ancestor sends no ParentChange to this widget, so showing it also looks the scope
    // up again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        resubscribe();
    }
    return QWidget::event(event);
}

void SettledBlur::resubscribe() {
    const BoolNotifier* scrolling = CosmeticClockScope::scrollingOf(this);
    // The same notifier keeps its connection, which avoids a second one. A different notifier
    // replaces the old connection, so the former scope no longer drives this blur.
    if (scrolling != scrolling_) {
        disconnect(scrollingConnection_);
        scrolling_ = scrolling;
        if (scrolling_) {
            scrollingConnection_ =
                connect(scrolling_, &BoolNotifier::valueChanged, this, [this] { onFlag(); });
        }
    }
    // Set without a fade, so a widget that has just been shown or moved starts in its final state.
    animation_->setValue(held() ? 0.0 : 1.0);
}

// Serves both flags. Holding drops the blur at once; release fades it in only when it is not
// already full.
void SettledBlur::onFlag() {
    if (held()) {
        animation_->setValue(0.0);
    } else if (animation_->value() < 1.0) {
        animation_->forward(kFadeInMs);
    }
}

void SettledBlur::requestPaint() {
    // Tells the next paint event, which clears the flag, that the backdrop need not be captured
    // again.
    selfPaint_ = true;
    update();
}

void SettledBlur::scheduleCapture() {
    if (capturePending_) {
        return;
    }
    capturePending_ = true;
    // Rendering other widgets from inside a paint event would paint through the painter of the paint
    // in progress; the capture runs on the next turn and the fresh blur follows right after.
    QTimer::singleShot(0, this, [this] {
        capturePending_ = false;
        takeCapture();
        requestPaint();
    });
}

void SettledBlur::takeCapture() {
    const qreal scale = captureScale(sigma_);
    // The blur draws in pixels from about three sigmas away, so the capture extends past the
    // label. At sigma 10 a label of 100 by 20 takes an area of 160 by 80, stored at quarter scale
    // as 40 by 20.
    const qreal reach = std::ceil(3 * sigma_);
    const QRect geometryInWindow(mapTo(window(), QPoint(0, 0)), size());
    const QRectF area = QRectF(rect()).adjusted(-reach, -reach, reach, reach);
    BackdropGroup* group = grouped_ ? BackdropGroup::of(this) : nullptr;
    if (group != nullptr && group->owner() != nullptr) {
        const QImage& shared = group->capture(scale);
        // Where this area starts within the group's. With the group at (0, 100), the label at (50,
        // 120) and a reach of 30 the offset is (20, -10), so at scale 0.25 the shared image is
        // drawn at (-5, 2.5). Parts beyond the group stay transparent.
        const QPointF offset =
            QPointF(geometryInWindow.topLeft() - group->areaInWindow().topLeft()) + area.topLeft();
        raw_ = QImage(QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))),
                      QImage::Format_ARGB32_Premultiplied);
        raw_.fill(Qt::transparent);
        QPainter painter(&raw_);
        painter.drawImage(-offset * scale, shared);
    } else {
        raw_ = effects::captureBehind(this, area, scale);
    }
    rawGeometry_ = geometryInWindow;
    rawScale_ = scale;
    // No drawn sigma is negative, so the next paint with a blur has to work from the new capture.
    blurredSigma_ = -1;
    ++captures_;
}

void SettledBlur::paintEvent(QPaintEvent*) {
    const QRect geometryInWindow(mapTo(window(), QPoint(0, 0)), size());
    // Something behind repainted (or the label moved): the capture may be out of date. The blur's own
    // fade repaints over a still background and reuses it.
    if (!selfPaint_ || raw_.isNull() || geometryInWindow != rawGeometry_) {
        scheduleCapture();
    }
    selfPaint_ = false;

    QPainter painter(this);
    const qreal sigma = effectiveSigma();
    if (sigma > 0 && !raw_.isNull()) {
        if (sigma != blurredSigma_) {
            blurred_ = raw_;
            // Sigma is measured in widget pixels but the image is downscaled: 10 at a scale of
            // 0.25 becomes 2.5.
            effects::blurImage(blurred_, sigma * rawScale_);
            blurredSigma_ = sigma;
        }
        // Takes the full sigma_ and not the current one, because the capture was made with that
        // reach; a smaller margin would squeeze the image during a fade.
        const qreal reach = std::ceil(3 * sigma_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(-reach, -reach, width() + 2 * reach, height() + 2 * reach), blurred_);
    }
    const QColor tint = effectiveTint();
    if (tint.alpha() > 0) {
        painter.fillRect(rect(), tint);
    }
}

}  // namespace zt
