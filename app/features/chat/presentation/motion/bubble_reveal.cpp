/*
 * Draws one frame of a bubble growing out of the typing bubble, back to front: shadows, filled
 * outline, clipped content, then the still dots. The shape and the fill colour follow the spring
 * `value`, while the content and dots fade on the linear `progress`, so an overshoot never makes
 * the fades run backwards. The free functions draw the dots themselves, still or bouncing.
 */
#include "features/chat/presentation/motion/bubble_reveal.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/theme/color_utils.h"
#include "core/widgets/effects.h"

namespace zt {

namespace {

QColor withAlphaTimes(QColor colour, double factor) {
    colour.setAlphaF(static_cast<float>(std::clamp(colour.alphaF() * factor, 0.0, 1.0)));
    return colour;
}

}  // namespace

// Each side is interpolated on its own: for a box 262 wide, value 0.5 gives 62 + 200 * 0.5 = 162,
// and the cap of 1.03 gives 268. A box smaller than the dots' bubble shrinks by the same formula.
QRectF BubbleReveal::outline(const QRectF& box) const {
    const double s = std::clamp(value, 0.0, 1.03);
    const double w = std::max(0.0, dotsSize.width() + (box.width() - dotsSize.width()) * s);
    const double h = std::max(0.0, dotsSize.height() + (box.height() - dotsSize.height()) * s);
    return QRectF(box.topLeft(), QSizeF(w, h));
}

// Clamped to 1, unlike the outline, so the colour stays at `toColor` while the shape overshoots.
QColor BubbleReveal::fill() const {
    return lerpColor(fromColor, toColor, std::clamp(value, 0.0, 1.0));
}

// Progress 0.37 gives (0.37 - 0.16) / 0.42 = 0.5.
double BubbleReveal::contentOpacity() const {
    return std::clamp((progress - 0.16) / 0.42, 0.0, 1.0);
}

int BubbleReveal::contentAlpha() const {
    return static_cast<int>(std::lround(contentOpacity() * 255.0));
}

double BubbleReveal::dotsAlpha() const {
    return 0.65 * std::clamp(1.0 - progress / 0.2, 0.0, 1.0);
}

void BubbleReveal::paint(QPainter& painter, const QRectF& box,
                         const std::function<void(QPainter&)>& content) const {
    if (!fromTyping) {
        if (content) {
            content(painter);
        }
        return;
    }
    const QRectF shape = outline(box);
    const QColor colour = fill();
    QList<BoxShadow> faded;
    for (BoxShadow shadow : shadows) {
        shadow.color = withAlphaTimes(shadow.color, colour.alphaF());
        faded.append(shadow);
    }
    effects::paintBoxShadows(painter, shape, radius, faded);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(shape, radius, radius);
    painter.restore();

    const int alpha = contentAlpha();
    if (alpha > 0 && content) {
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(shape, radius, radius);
        painter.setClipPath(clip, Qt::IntersectClip);
        // Multiplying keeps an opacity the caller has already set.
        painter.setOpacity(painter.opacity() * alpha / 255.0);
        content(painter);
        painter.restore();
    }

    const double f = dotsAlpha();
    if (f > 0) {
        // Centred on the typing bubble's size, not on `shape`, so the dots stay put while the
        // outline grows.
        const QPointF centre = box.topLeft() + QPointF(dotsSize.width() / 2, dotsSize.height() / 2);
        paintTypingDots(painter, centre, withAlphaTimes(ink, f));
    }
}

void paintTypingDots(QPainter& painter, const QPointF& centre, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (int i = -1; i <= 1; ++i) {
        painter.drawEllipse(centre + QPointF(12.0 * i, 0), 4.0, 4.0);
    }
    painter.restore();
}

void paintBouncingDots(QPainter& painter, const QRectF& area, double phase, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = area.center();
    for (int i = 0; i < 3; ++i) {
        // `fmod` keeps the sign: phase 0.1 for the second dot gives -0.08, which wraps to 0.92, in
        // the resting half.
        double p = std::fmod(phase - 0.18 * i, 1.0);
        if (p < 0) {
            p += 1.0;
        }
        const double s = p < 0.5 ? std::max(0.0, std::sin(2 * std::numbers::pi * p)) : 0.0;
        painter.setBrush(withAlphaTimes(colour, 0.35 + 0.65 * s));
        painter.drawEllipse(QPointF(centre.x() + 12.0 * (i - 1), centre.y() - 2.5 * s), 4.0, 4.0);
    }
    painter.restore();
}

}  // namespace zt
