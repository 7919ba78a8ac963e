/*
 * Turns the route's progress into the hold menu's scales, opacities and lift, and the page's
 * geometry into rectangles for its picture, reaction bar and card. Opening reads each value off
 * its own stretch of one timeline; closing takes the opening values at the point where it began
 * and winds them down from there. Placement has its own `lift` input, which carries the group
 * between its origin and its resting place. Nothing is kept between calls, so equal inputs give
 * equal frames.
 */
#include "features/chat/presentation/widgets/hold_menu_motion.h"

#include <QEasingCurve>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt {

// `z` must lie strictly between 0 and 1: at either end `w` or `6.2 / w` divides by zero. A smaller
// `z` swings further: 0.55 peaks near 1.126 at t ≈ 0.33, while 0.86 passes 1 by about 0.005.
double holdSpring(double z, double t) {
    if (t <= 0 || t >= 1) {
        return t;
    }
    const double w = 6.2 * std::sqrt(1 - z * z) / z;
    return 1 - std::exp(-6.2 * t) * (std::cos(w * t) + (6.2 / w) * std::sin(w * t));
}

namespace {

double curveAt(HoldCurve curve, double x) {
    switch (curve) {
        case HoldCurve::linear:
            return x;
        case HoldCurve::easeOut:
            return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(x);
        case HoldCurve::easeInOutCubic:
            return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(x);
        case HoldCurve::spring86:
            return holdSpring(0.86, x);
        case HoldCurve::spring74:
            return holdSpring(0.74, x);
        case HoldCurve::spring62:
            return holdSpring(0.62, x);
        case HoldCurve::spring55:
            return holdSpring(0.55, x);
    }
    return x;
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

}  // namespace

double holdInterval(double a, double b, HoldCurve curve, double t) {
    // An empty or reversed span becomes a step at `b` instead of a division by zero.
    const double x = b > a ? std::clamp((t - a) / (b - a), 0.0, 1.0) : (t >= b ? 1.0 : 0.0);
    return curveAt(curve, x);
}

HoldMenuMotion HoldMenuMotion::opening(double t, int buttons) {
    HoldMenuMotion m;
    m.backdrop = holdInterval(0.0, 0.5, HoldCurve::easeOut, t);
    m.lift = holdInterval(0.0, 0.8, HoldCurve::spring86, t);
    // Half a sine wave: 1 at the start, 1.035 at t = 0.25, and 1 again from t = 0.5 on.
    m.pop = 1 + 0.035 * std::sin(std::numbers::pi * std::clamp(t / 0.5, 0.0, 1.0));
    m.menuScale = 0.55 + 0.45 * holdInterval(0.1, 0.85, HoldCurve::spring74, t);
    m.menuOpacity = holdInterval(0.1, 0.35, HoldCurve::linear, t);
    m.barScale = 0.5 + 0.5 * holdInterval(0.06, 0.8, HoldCurve::spring62, t);
    m.barOpacity = holdInterval(0.06, 0.3, HoldCurve::linear, t);
    for (int i = 0; i < buttons; ++i) {
        const double start = 0.14 + 0.035 * i;
        // Each button starts 0.035 after the one before. The cap matters from the twelfth on (0.64
        // + 0.385 = 1.025), so that late buttons still reach full size at t = 1.
        const double end = std::min(0.64 + 0.035 * i, 1.0);
        m.buttons.append(0.3 + 0.7 * holdInterval(start, end, HoldCurve::spring55, t));
    }
    return m;
}

HoldMenuMotion HoldMenuMotion::at(double t, bool reversing, double closeFrom, int buttons) {
    if (!reversing) {
        return opening(t, buttons);
    }
    // The floor keeps the division below defined when closing starts at 0.
    const double from = std::max(closeFrom, 0.001);
    const double left = std::clamp(t / from, 0.0, 1.0);
    const HoldMenuMotion start = opening(from, buttons);
    // The fade is over before the movement: with `closeFrom` 0.6 and t = 0.3, `left` is 0.5 and
    // `fade` about 0.09, and below 0.45 the card and bar are invisible. At `left` = 1 each value
    // equals its opening one, so the turn shows no jump.
    const double fade = holdInterval(0.45, 1.0, HoldCurve::linear, left);
    HoldMenuMotion m;
    m.backdrop = start.backdrop * left;
    m.lift = start.lift * curveAt(HoldCurve::easeInOutCubic, left);
    m.pop = 1 + (start.pop - 1) * left;
    m.menuScale = 0.85 + (start.menuScale - 0.85) * left;
    m.menuOpacity = start.menuOpacity * fade;
    m.barScale = 0.8 + (start.barScale - 0.8) * left;
    m.barOpacity = start.barOpacity * fade;
    m.buttons = start.buttons;  // held still while closing
    return m;
}

HoldMenuPlacement placeHoldMenu(const HoldMenuLayoutInput& in, double menuHeight) {
    const double W = in.page.width();
    const double H = in.page.height();
    const double top = in.padding.top() + 12;
    const double bottomInset = std::max(in.padding.bottom(), in.keyboard);
    const double avail = std::max(0.0, H - bottomInset - 12 - top);
    const double barSpace = in.hasBar ? 60 : 0;
    const double gap = in.rect ? 8 : 0;
    double previewH = in.rect ? std::max(0.0, in.rect->height() - in.trim) : 0;

    HoldMenuPlacement out;
    out.previewFullHeight = previewH;
    const double menuW = std::min(W - 24, kHoldMenuWidth);
    // The card's limit leaves the picture 48 px, or its whole height if that is less.
    out.menuMaxHeight = std::max(0.0, avail - barSpace - gap - std::min(previewH, 48.0));
    const double menuH = std::min(menuHeight, out.menuMaxHeight);
    // The picture takes what the card leaves. With 776 px available, a bar and a 276 px card, a
    // 900 px bubble is cut to 776 - 60 - 8 - 276 = 432.
    previewH = std::min(previewH, std::max(48.0, avail - barSpace - gap - menuH));
    const double total = barSpace + previewH + gap + menuH;
    const double wantedTop = in.rect ? in.rect->top() - barSpace : (H - total) / 2;
    // Keeps the bubble where it was if the group fits there, else shifts the group. On an 800 px
    // page without insets, a 60 px bubble at 700 with a bar and a 276 px card wants 640 but gets
    // 384, so the card ends at 788. The inner `max` keeps the bounds in order when the group is
    // too tall.
    const double groupTop = std::clamp(wantedTop, top, std::max(top, H - bottomInset - 12 - total));
    const double leftX = in.rect ? std::clamp(in.rect->left(), 12.0, W - 12) : 12;
    const double rightGap = in.rect ? std::clamp(W - in.rect->right(), 12.0, W - 12) : 12;
    double previewTop = groupTop + barSpace;
    if (in.origin) {
        // The bar and card are placed from `previewTop`, so they travel vertically with the
        // picture.
        previewTop = lerp(in.origin->y(), previewTop, in.lift);
    }
    if (in.rect) {
        const double x = in.origin ? lerp(in.origin->x(), in.rect->left(), in.lift) : in.rect->left();
        out.preview = QRectF(x, previewTop, in.rect->width(), previewH);
    }
    if (in.hasBar) {
        // The side facing the bubble's edge is inset and the other stays 12 px from the page's
        // edge.
        const double barLeft = in.mine ? 12 : in.barInset + leftX;
        const double barRight = in.mine ? in.barInset + rightGap : 12;
        out.bar =
            QRectF(barLeft, previewTop - barSpace, std::max(0.0, W - barLeft - barRight), kHoldBarHeight);
    }
    out.menu = QRectF(in.mine ? W - rightGap - menuW : leftX, previewTop + previewH + gap, menuW, menuH);
    return out;
}

QRectF holdPreviewClip(double margin, double fullHeight, double trim, QSizeF laidOut) {
    const double w = laidOut.width();
    const double h = laidOut.height();
    // A picture cut short ends flat at its box, without trim or margin, so it stays clear of the
    // card below. The half pixel absorbs rounding in the layout.
    const double bottom = h >= fullHeight - 0.5 ? h + trim + margin : h;
    return QRectF(QPointF(-margin, -margin), QPointF(w + margin, bottom));
}

}  // namespace zt
