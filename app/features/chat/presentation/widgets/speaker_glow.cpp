/*
 * Paints a coloured halo and ring round a child widget, with a strength that follows a level over
 * time. setSpeaker notes who speaks in which chat, then either jumps to a resting level or stores
 * a start value, a target and a start time. While a motion runs, level works out the present value
 * from the clock alone; the repeating timer asks for repaints and ends the motion. paintEvent
 * hands that value to SpeakerGlowPainter, which turns it into widths and opacities.
 */
#include "features/chat/presentation/widgets/speaker_glow.h"

#include <QEasingCurve>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "core/theme/theme_scope.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

constexpr qint64 kFrameMs = 16;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

QColor withAlpha(QColor colour, double factor) {
    colour.setAlphaF(float(clamp01(colour.alphaF() * clamp01(factor))));
    return colour;
}

}  // namespace

// At the peak level of 1.5 this gives 5 + 6 * 0.5 = 8, so with the 2 px gap the halo ends 10 px
// beyond the face, inside the 12 px of kReach. A steeper slope may need a larger kReach.
double SpeakerGlowPainter::haloWidth(double level) {
    return level <= 1 ? 5 * level : 5 + 6 * (level - 1);
}

double SpeakerGlowPainter::ringOpacity(double level) {
    return clamp01(level <= 1 ? 0.8 * level : 0.8 + (level - 1) * (1 - 0.8) / 0.5);
}

void SpeakerGlowPainter::paint(QPainter& painter, const QRectF& face) const {
    const double v = level_;
    if (v <= 0) {
        return;
    }
    const QPointF c = face.center();
    const double r = std::min(face.width(), face.height()) / 2 + 2;
    const double w = haloWidth(v);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (w > 0) {
        const double g = r + w;
        QRadialGradient halo(c, g);
        halo.setColorAt(0, withAlpha(colour_, 0));
        // The halo stays clear up to the inner edge of the 1.5 px ring, which lies half a pen
        // width inside r. Stops are fractions of the outer radius g, so each distance is divided
        // by it.
        halo.setColorAt(std::max(0.0, (r - 0.75) / g), withAlpha(colour_, 0));
        halo.setColorAt(r / g, withAlpha(colour_, 0.3 * v));
        halo.setColorAt((r + 0.35 * w) / g, withAlpha(colour_, 0.135 * v));
        halo.setColorAt((r + 0.7 * w) / g, withAlpha(colour_, 0.036 * v));
        halo.setColorAt(1, withAlpha(colour_, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(c, g, g);
    }
    QPen ring(withAlpha(colour_, ringOpacity(v)), 1.5);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, r, r);
    painter.restore();
}

double speakerGlowLevel(double from, double target, qint64 elapsedMs) {
    if (target <= 0) {
        const double t = clamp01(double(elapsedMs) / double(SpeakerGlow::kOutMs));
        return from + (0 - from) * QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
    }
    const double t = clamp01(double(elapsedMs) / double(SpeakerGlow::kInMs));
    if (t <= 0.3) {
        const double local = t / 0.3;
        return from + (1.5 - from) * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(local);
    }
    // Both branches give 1.5 at t = 0.3, so the level does not jump there. At 585 ms t is 0.65 and
    // local is 0.5, which the sine curve maps to 0.5, for a level of 1.25.
    const double local = (t - 0.3) / 0.7;
    return 1.5 + (1.0 - 1.5) * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(local);
}

SpeakerGlow::SpeakerGlow(async::Clock& clock, QWidget* face, QWidget* parent)
    : QWidget(parent), clock_(clock), face_(face), ticker_(clock.createTimer([this] { tick(); })) {
    setObjectName(QStringLiteral("speaker-glow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    face_->setParent(this);
    face_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Defined here because ticker_ is a unique_ptr to a type that the header only declares.
SpeakerGlow::~SpeakerGlow() = default;

void SpeakerGlow::setFace(QWidget* face) {
    if (face == face_) {
        return;
    }
    QWidget* old = face_;
    face_ = face;
    face_->setParent(this);
    face_->setAttribute(Qt::WA_TransparentForMouseEvents);
    face_->setGeometry(faceRect());
    // Giving a widget a new parent hides it, so the new face has to be shown explicitly.
    face_->show();
    old->hide();
    old->deleteLater();
    updateGeometry();
}

QSize SpeakerGlow::sizeHint() const {
    return face_->sizeHint() + QSize(2 * kReach, 2 * kReach);
}

QRect SpeakerGlow::faceRect() const {
    const QSize size = face_->sizeHint();
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void SpeakerGlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    face_->setGeometry(faceRect());
}

void SpeakerGlow::setSpeaker(const std::optional<QString>& speakerId, const std::optional<QString>& chatId) {
    const double target = speakerId ? 1.0 : 0.0;
    if (!started_) {
        started_ = true;
        speakerId_ = speakerId;
        chatId_ = chatId;
        rest_ = target;
        update();
        return;
    }
    if (speakerId == speakerId_) {
        chatId_ = chatId;
        return;
    }
    // Having no chat counts as another chat, and the comparison must come before chatId_ is
    // overwritten.
    const bool otherChat = !chatId || chatId != chatId_;
    speakerId_ = speakerId;
    chatId_ = chatId;
    if (otherChat || (reduced_ && reduced_())) {
        startMs_.reset();
        ticker_->cancel();
        rest_ = target;
        update();
        return;
    }
    // Read before target_ and startMs_ change, since level depends on both. Clearing the speaker
    // in mid-swell at 1.25 therefore fades from 1.25 without a jump.
    from_ = level();
    target_ = target;
    startMs_ = clock_.monotonicMs();
    ticker_->startRepeating(kFrameMs);
    update();
}

double SpeakerGlow::level() const {
    if (!startMs_) {
        return rest_;
    }
    return speakerGlowLevel(from_, target_, clock_.monotonicMs() - *startMs_);
}

bool SpeakerGlow::isAnimating() const {
    return startMs_ && clock_.monotonicMs() - *startMs_ < (target_ > 0 ? kInMs : kOutMs);
}

void SpeakerGlow::tick() {
    if (startMs_) {
        const qint64 elapsed = clock_.monotonicMs() - *startMs_;
        if (elapsed >= (target_ > 0 ? kInMs : kOutMs)) {
            // A finished motion leaves the resting level and no running ticker behind.
            startMs_.reset();
            rest_ = speakerId_ ? 1.0 : 0.0;
            ticker_->cancel();
        }
    } else {
        ticker_->cancel();
    }
    update();
}

void SpeakerGlow::paintEvent(QPaintEvent*) {
    const double v = level();
    if (v <= 0) {
        return;
    }
    QPainter painter(this);
    SpeakerGlowPainter(v, ThemeScope::of(this)->scheme.primary).paint(painter, faceRect());
}

}  // namespace zt
