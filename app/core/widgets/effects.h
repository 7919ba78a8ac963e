#pragma once
// Shared painted effects of ordinary screens: soft drop shadows of rounded boxes, and the backdrop
// blur (what lies behind a widget, captured small, blurred and drawn back). Both blur with the
// canvas layer's three-box-pass Gaussian, so their cost does not grow with the blur radius.
//
// Shadow masks are cached by size, radius, blur and colour (a small bounded cache), so a card list
// repaints its shadows as plain image draws; a widget that knows its shadows before its first paint
// has them made ahead on a worker (`prepareBoxShadows`). UI thread only.

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <functional>

#include "core/theme/zt_tokens.h"

class QPainter;
class QWidget;

namespace zt::effects {

// The Gaussian sigma of a shadow's blur radius (0.57735 × r + 0.5; 0 for no blur).
double shadowSigma(qreal blurRadius);

// Paints `shadow` of the rounded box (corner radius `radius`) under where the box will be drawn.
void paintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow);
void paintBoxShadows(QPainter& painter, const QRectF& box, qreal radius, const QList<BoxShadow>& shadows);
// Starts making on a worker what painting `shadows` of a box of `size` (corner radius `radius`) at
// pixel ratio `ratio` will lay, as a widget standing on whole units paints them: the paint that
// comes for them then takes that (waiting for it while it is still being made) instead of blurring
// on the UI thread. Asked again, or once the paint took it, it starts nothing.
void prepareBoxShadows(const QSizeF& size, qreal radius, const QList<BoxShadow>& shadows, qreal ratio);
// The same shadows, left out under the box: a translucent card shows what lies behind it through its
// fill, not its own shadow.
void paintBoxShadowsAround(QPainter& painter, const QRectF& box, qreal radius,
                           const QList<BoxShadow>& shadows);

// A rectangle that an antialiased fill of the rounded box covers whole at any pixel ratio of 1 or
// more, on whole units and 2 units clear of its edges and corners (the larger of the two that reach
// across between the corners): what an opaque fill of the box hides entirely, so what would be
// painted there under it can be left out. Empty for a box too small.
QRect boxCoveredWhole(const QRectF& box, qreal radius);
// Whether the painter lays its units on whole device pixels: moved by whole pixels and scaled alike
// by a whole number on both axes (clips on whole units then meet on the same pixels).
bool onWholePixels(const QPainter& painter);
// `rect` less `hole`, as at most four rectangles (above, below, left and right of it).
QList<QRect> around(const QRect& rect, const QRect& hole);
// What an opaque `fill` of the rounded box hides whole under `painter`: `boxCoveredWhole` where the
// fill is opaque and the painter lands on whole device pixels, else empty (nothing may be left out).
QRect hiddenUnderOpaqueBox(const QPainter& painter, const QRectF& box, qreal radius, const QColor& fill);
// Runs `paint` once for each part of `rect` around `hole`, clipped to that part; once as it is when
// the hole leaves all of `rect`.
void paintAround(QPainter& painter, const QRect& rect, const QRect& hole, const std::function<void()>& paint);

// Elevation 1 of the toolkit's shadows (three soft layers of black): the lift of a standard card in a
// dark theme (list cards, folder cards).
const QList<BoxShadow>& elevationOneShadows();

// How far beyond its box a shadow paints, on each side (for widgets that leave room for it).
QMarginsF shadowMargins(const BoxShadow& shadow);

// Blurs a premultiplied ARGB32 image in place; beyond its edges the edge pixels repeat.
void blurImage(QImage& image, double sigma);

// Everything the window paints before `widget` (its backdrop) inside `area` (in `widget`'s own
// coordinates), rendered at `scale` into a premultiplied image of that area's size × scale.
// Widgets for which `skip` answers true are left out with their children.
QImage captureBehind(const QWidget* widget, const QRectF& area, qreal scale,
                     const std::function<bool(const QWidget*)>& skip = {});

// Everything a window paints inside `area` (in `owner`'s coordinates) except the widgets `skip`
// leaves out, in paint order; the shared capture of a group of backdrop blurs.
QImage captureArea(const QWidget* owner, const QRectF& area, qreal scale,
                   const std::function<bool(const QWidget*)>& skip);

// Number of shadow masks held, and of those being made ahead and not taken yet (tests).
int cachedShadowCount();
int shadowsMakingAhead();

}  // namespace zt::effects
