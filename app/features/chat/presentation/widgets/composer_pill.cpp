/*
 * Draws the composer's rounded box and the slot that swaps panels, both reporting an animated
 * height through sizeHint(). Neither sets a layout on itself: each animation tick calls
 * updateGeometry() so that the parent re-reads the hint, then places the children by hand, and
 * resizeEvent() places them again when the size changes. The pill restarts its animation when its
 * child's height hint changes, the slot when setChild() gets a different child. Both take their
 * duration from composerSwitchMs().
 */
#include "features/chat/presentation/widgets/composer_pill.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/platform/platform_motion.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/timed_animation.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Unset: the platform's setting; tests force it.
MotionOverride& animationsDisabledFlag() {
    static MotionOverride disabled;
    return disabled;
}

double eased(QEasingCurve::Type type, double t) {
    return QEasingCurve(type).valueForProgress(std::clamp(t, 0.0, 1.0));
}

}  // namespace

bool composerAnimationsDisabled() {
    return animationsDisabledFlag().reduced();
}

void setComposerAnimationsDisabled(bool disabled) {
    animationsDisabledFlag().force(disabled);
}

qint64 composerSwitchMs() {
    return composerAnimationsDisabled() ? 1 : 200;
}

ComposerPill::ComposerPill(QWidget* focusNode, QColor color, qreal radius, QWidget* child,
                           async::Clock& clock, QWidget* parent)
    : QWidget(parent),
      focusNode_(focusNode),
      color_(color),
      radius_(radius),
      child_(child),
      grow_(new TimedAnimation(clock, 1, this)) {
    setObjectName(u"composer-pill"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    child_->setParent(this);
    child_->installEventFilter(this);
    if (focusNode_ && focusNode_ != child_) {
        focusNode_->installEventFilter(this);
    }
    // Both ends start equal, so the pill first reports the child's height without animating.
    toHeight_ = fromHeight_ = targetHeight();
    connect(grow_, &TimedAnimation::valueChanged, this, [this] {
        updateGeometry();
        follow();
    });
}

void ComposerPill::setColor(QColor color) {
    color_ = color;
    update();
}

bool ComposerPill::showsFocus() const {
    return focusNode_ && focusNode_->hasFocus();
}

int ComposerPill::targetHeight() const {
    return child_->sizeHint().height();
}

QSize ComposerPill::sizeHint() const {
    const double t = eased(QEasingCurve::OutCubic, grow_->value());
    // Halfway through, OutCubic gives 0.875, so growing from 40 to 60 reports 57.5, rounded to 58.
    const int height = int(std::round(fromHeight_ + (toHeight_ - fromHeight_) * t));
    const QMargins m = contentsMargins();
    return {child_->sizeHint().width() + m.left() + m.right(), height + m.top() + m.bottom()};
}

bool ComposerPill::eventFilter(QObject* watched, QEvent* event) {
    if (watched == focusNode_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    if (watched == child_ && event->type() == QEvent::LayoutRequest) {
        const int target = targetHeight();
        if (target != toHeight_) {
            // sizeHint() reads both heights and the animation value, so it is called before any of
            // them changes; after setValue(0) it would return the old starting height.
            fromHeight_ = sizeHint().height();
            toHeight_ = target;
            grow_->setValue(0);
            grow_->forward(composerSwitchMs());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ComposerPill::resizeEvent(QResizeEvent*) {
    follow();
}

void ComposerPill::follow() {
    // The child keeps its own height and stays anchored at the bottom while the pill grows or shrinks.
    const QMargins m = contentsMargins();
    const int childHeight = toHeight_;
    // While the pill is shorter than the child, y turns negative and the child's top is cut off:
    // with zero margins, a pill of 50 around a child of 80 puts it at -30.
    child_->setGeometry(m.left(), height() - m.bottom() - childHeight, width() - m.left() - m.right(),
                        childHeight);
}

void ComposerPill::paintEvent(QPaintEvent*) {
    const std::shared_ptr<const ToolkitTheme> themeHeld = ThemeScope::of(this);
    const ToolkitTheme& theme = *themeHeld;
    const bool focused = showsFocus();
    QColor outline = focused ? theme.input.focusedBorder : theme.input.border;
    const qreal width = focused ? theme.input.focusedBorderWidth : theme.input.borderWidth;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen straddles its path, so the box moves in by half the outline width to keep the stroke
    // inside the widget. The radius is then capped at half the box height: 40 high with an outline
    // of 2 leaves 38, so a radius of 24 becomes 19.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const qreal r = std::min(radius_, box.height() / 2);
    painter.setBrush(color_);
    painter.setPen(outline.isValid() && width > 0 ? QPen(outline, width) : QPen(Qt::NoPen));
    painter.drawRoundedRect(box, r, r);
}

ComposerSlot::ComposerSlot(async::Clock& clock, QWidget* parent)
    : QWidget(parent), switch_(new TimedAnimation(clock, 1, this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(switch_, &TimedAnimation::valueChanged, this, [this] {
        updateGeometry();
        place();
    });
    connect(switch_, &TimedAnimation::finished, this, [this] { settle(); });
}

bool ComposerSlot::isSwitching() const {
    return switch_->isRunning();
}

void ComposerSlot::setChild(QWidget* child) {
    if (child == child_) {
        return;
    }
    // A switch during a switch gives up the older outgoing child, so at most two children are
    // measured and placed.
    if (outgoing_) {
        outgoing_->deleteLater();
    }
    outgoing_ = child_;
    child_ = child;
    if (outgoing_) {
        // The shrinking panel cannot be tapped.
        outgoing_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    if (child_) {
        child_->setParent(this);
        child_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        child_->show();
        child_->raise();
    }
    // Rewinding lets the new child grow from nothing while the outgoing one shrinks from its full
    // height.
    switch_->setValue(0);
    switch_->forward(composerSwitchMs());
    updateGeometry();
    place();
}

int ComposerSlot::childHeight(QWidget* child) const {
    // An absent child counts as 0, so filling and emptying the slot use the same formula.
    return child ? std::max(child->sizeHint().height(), child->minimumSizeHint().height()) : 0;
}

QSize ComposerSlot::sizeHint() const {
    const double t = switch_->value();
    const double in = childHeight(child_) * eased(QEasingCurve::OutCubic, t);
    const double out = childHeight(outgoing_) * (1.0 - eased(QEasingCurve::InCubic, t));
    // The larger height wins. Swapping a child of 100 for one of 40 gives 87.5 and 35 at the
    // halfway point, hence 88; at the end only the 40 remains.
    return {QWidget::sizeHint().width(), int(std::round(std::max(in, out)))};
}

bool ComposerSlot::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void ComposerSlot::resizeEvent(QResizeEvent*) {
    place();
}

void ComposerSlot::place() {
    for (QWidget* w : {outgoing_.data(), child_.data()}) {
        if (w == nullptr) {
            continue;
        }
        const int h = childHeight(w);
        const int wanted =
            w->maximumWidth() < QWIDGETSIZE_MAX ? std::min(w->maximumWidth(), width()) : width();
        w->setGeometry(0, height() - h, wanted, h);
    }
}

void ComposerSlot::settle() {
    if (outgoing_) {
        outgoing_->hide();
        outgoing_->deleteLater();
        // deleteLater() leaves the object alive until the event loop runs, so the pointer is
        // cleared by hand to keep the old child out of the measuring and placing below.
        outgoing_.clear();
    }
    updateGeometry();
    place();
}

}  // namespace zt
