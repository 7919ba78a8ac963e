#pragma once
// The numbers of the hold menu: how its pieces move with the route's progress, and where they stand.
// Plain values and functions, so the menu's page only paints what these give.
//
//     const HoldMenuMotion m = HoldMenuMotion::at(t, reversing, closeFrom, buttons);
//     const HoldMenuPlacement p = placeHoldMenu(inputs, naturalMenuHeight);
//
// Motion: `t` is the route's linear progress (0 gone, 1 open); while closing, `closeFrom` is where the
// closing began and `left` = t / closeFrom. The springs overshoot and are used unclamped, so the
// picture, card, bar and buttons swing slightly past their rest values.
//
// Placement: the picture (the held bubble, at most cut to 48 px when the card needs the room), the
// reaction bar 60 px above it and the card 8 px under it form one group kept 12 px inside the padding
// and above the keyboard; without a picture the group is centred.

#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace zt {

// The settling curve of a unit spring of damping `z`: 1 − e^(−6.2 t)·(cos wt + 6.2/w · sin wt) with
// w = 6.2·√(1 − z²)/z for 0 < t < 1, and t itself at 0 and 1.
double holdSpring(double z, double t);

// Interval(a, b, curve): the curve at (t − a)/(b − a) clamped to 0..1.
enum class HoldCurve { linear, easeOut, easeInOutCubic, spring86, spring74, spring62, spring55 };
double holdInterval(double a, double b, HoldCurve curve, double t);

struct HoldMenuMotion {
    double backdrop = 0;
    double lift = 0;
    double pop = 1;
    double menuScale = 0.55;
    double menuOpacity = 0;
    double barScale = 0.5;
    double barOpacity = 0;
    QList<double> buttons;  // one per offered key, then the more button

    static constexpr int kOpenMs = 440;
    static constexpr int kCloseMs = 220;

    // `buttons`: the number of offered reaction keys plus one for the more button (0 without a bar).
    static HoldMenuMotion at(double t, bool reversing, double closeFrom, int buttons);
    // The opening values at `t` (closing starts from these at closeFrom).
    static HoldMenuMotion opening(double t, int buttons);
};

struct HoldMenuLayoutInput {
    QSizeF page;
    std::optional<QRectF> rect;     // the held item, page coordinates
    std::optional<QPointF> origin;  // where the picture starts from (and returns to)
    double trim = 0;
    bool mine = false;
    bool hasBar = false;
    double barInset = 0;
    QMarginsF padding;
    double keyboard = 0;  // the view insets' bottom
    double lift = 1;
};

struct HoldMenuPlacement {
    std::optional<QRectF> preview;  // the picture's laid-out box (before the margin)
    std::optional<QRectF> bar;
    QRectF menu;
    double menuMaxHeight = 0;      // what the card was offered; it scrolls beyond
    double previewFullHeight = 0;  // the rectangle's height minus the trim
};

inline constexpr double kHoldMenuWidth = 270;
inline constexpr double kHoldMenuRow = 46;
inline constexpr double kHoldBarHeight = 52;

// `menuHeight`: the card's natural height; it is given at most its limit.
HoldMenuPlacement placeHoldMenu(const HoldMenuLayoutInput& in, double menuHeight);

// The clip of a laid-out picture of size w × h in its own box: left −m, top −m, right w + m, bottom h;
// the bottom h + trim + m when the picture got its full height (h ≥ full − 0.5).
QRectF holdPreviewClip(double margin, double fullHeight, double trim, QSizeF laidOut);

}  // namespace zt
