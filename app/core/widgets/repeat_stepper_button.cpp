/*
 * Wraps a round icon button and turns a held left press into repeated steps. An event filter on
 * the button notices the press, movement and release, while a single-shot timer is armed again
 * after each repeat. A tap takes another path: the button's own click signal runs the step, unless
 * repeats have already run during that press. The flag for this must outlive the stop made on
 * release, because the click arrives after it.
 */
#include "core/widgets/repeat_stepper_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "core/theme/theme_scope.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

constexpr int kButtonSize = 40;
constexpr int kIconSize = 24;

// The filled-tonal round icon button the stepper wraps.
class TonalIconButton : public QAbstractButton {
public:
    TonalIconButton(Glyph glyph, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
        setFixedSize(kButtonSize, kButtonSize);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint on pointer enter and leave, which the hover layer in paintEvent depends
        // on.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto theme = ThemeScope::of(this);
        QColor fill = theme->scheme.secondaryContainer;
        QColor ink = theme->scheme.onSecondaryContainer;
        if (!isEnabled()) {
            fill = theme->scheme.onSurface;
            fill.setAlphaF(0.12f);
            ink = theme->scheme.onSurface;
            ink.setAlphaF(0.38f);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
            QColor layer = ink;
            // One layer at most is drawn: pressed wins over focus, and focus over hover.
            layer.setAlphaF(isDown() ? 0.12f : hasFocus() ? 0.10f : 0.08f);
            painter.setBrush(layer);
            painter.drawEllipse(QRectF(rect()));
        }
        const qreal offset = (kButtonSize - kIconSize) / 2.0;
        paintGlyph(painter, glyph_, QRectF(offset, offset, kIconSize, kIconSize), ink);
    }

private:
    Glyph glyph_;
};

}  // namespace

RepeatStepperButton::RepeatStepperButton(Glyph icon, QString label, std::function<void()> onPressed,
                                         QWidget* parent)
    : RepeatStepperButton(icon, std::move(label), std::move(onPressed), async::defaultClock(), parent) {}

RepeatStepperButton::RepeatStepperButton(Glyph icon, QString label, std::function<void()> onPressed,
                                         async::Clock& clock, QWidget* parent)
    : QWidget(parent),
      onPressed_(std::move(onPressed)),
      clock_(clock),
      button_(new TonalIconButton(icon, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button_);
    setAccessibleName(label);
    button_->setAccessibleName(label);
    button_->setEnabled(isActive());
    button_->installEventFilter(this);
    connect(button_, &QAbstractButton::clicked, this, [this] { pressed(); });
    timer_ = clock_.createTimer([this] { repeat(); });
}

RepeatStepperButton::~RepeatStepperButton() {
    stop();
}

qint64 RepeatStepperButton::gapAfter(qint64 gapUs) {
    // 204800 gives 163840, while 60000 would give 48000 and is held at the floor of 50000.
    const qint64 next = std::llround(static_cast<double>(gapUs) * 0.8);
    return next >= kFloorGapUs ? next : kFloorGapUs;
}

bool RepeatStepperButton::isRepeating() const {
    return timer_ && timer_->isActive();
}

void RepeatStepperButton::setOnPressed(std::function<void()> onPressed) {
    onPressed_ = std::move(onPressed);
    if (!onPressed_) {
        stop();
    }
    button_->setEnabled(isActive());
}

void RepeatStepperButton::down(const QPointF& at) {
    // A new press drops any pending repeat and clears the flag left by a hold that ended without a
    // click, such as a release outside the button, so this press can count as a tap.
    stop();
    repeated_ = false;
    if (!onPressed_) {
        return;
    }
    downAt_ = at;
    gapUs_ = kFirstGapUs;
    downAtMs_ = clock_.monotonicMs();
    dueUs_ = kFirstGapUs;
    arm();
}

void RepeatStepperButton::arm() {
    // Deadlines add up in microseconds from the press, so the fractional gaps do not drift.
    const qint64 elapsedMs = clock_.monotonicMs() - downAtMs_;
    // Rounds up to whole milliseconds so that a repeat is never asked for early: the fourth is due
    // at 1180800 µs and is armed for 1181 ms. A deadline already past becomes a zero delay.
    const qint64 dueMs = (dueUs_ + 999) / 1000;
    timer_->startSingleShot(std::max<qint64>(0, dueMs - elapsedMs));
}

void RepeatStepperButton::repeat() {
    if (!onPressed_ || !isVisible()) {
        stop();
        return;
    }
    repeated_ = true;
    // The step may replace or clear the action: read it afresh afterwards.
    std::function<void()> step = onPressed_;
    step();
    if (!onPressed_) {
        stop();
        return;
    }
    gapUs_ = gapAfter(gapUs_);
    // The gap is added to the previous deadline, not to the current time, so a late timer does not
    // push back the later repeats.
    dueUs_ += gapUs_;
    arm();
}

// Leaves repeated_ alone on purpose: pressed() still has to see it after the release has come
// through here. The timer check covers calls made before the constructor has created it.
void RepeatStepperButton::stop() {
    if (timer_) {
        timer_->cancel();
    }
    downAt_.reset();
}

void RepeatStepperButton::pressed() {
    if (repeated_) {
        // The release that ends a hold adds nothing.
        repeated_ = false;
        return;
    }
    if (onPressed_) {
        std::function<void()> step = onPressed_;
        step();
    }
}

bool RepeatStepperButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) {
                    down(mouse->globalPosition());
                }
                break;
            }
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (downAt_) {
                    const QPointF d = mouse->globalPosition() - *downAt_;
                    // A distance of exactly 18 keeps repeating. Global positions are compared, so
                    // the measure holds even if the button itself moves.
                    if (std::hypot(d.x(), d.y()) > kSlop) {
                        stop();
                    }
                }
                break;
            }
            case QEvent::MouseButtonRelease:
            case QEvent::Hide:
            case QEvent::EnabledChange:
                stop();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zt
