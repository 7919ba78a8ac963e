#pragma once
// The one frosted backdrop of a painted message list: what lies behind the list's viewport (the
// chat's background), captured small and blurred once, from which every meta pill and event-line
// capsule of the list draws its own slice. The rows scroll over a background that stands still, so
// one blur serves every frame until the viewport changes size or the background repaints.
//
//     RowBackdrop backdrop(list.viewport(), 6);      // sigma 6, the pills' and capsules' strength
//     backdrop.paintUnder(painter, pill, radius);    // in a row's paint, in row coordinates
//
// Where the viewport fills itself with an opaque brush, nothing behind it shows: the backdrop is that
// fill alone, made small and blurred on the spot, in the very paint that first wants it. Else the
// capture runs on the event-loop turn after it went stale (never inside a paint, where drawing other
// widgets is not allowed): the first frames of a list, and those right after a resize, draw the
// translucent tint alone. UI thread only.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTransform>

class QPainter;
class QWidget;

namespace zt {

class RowBackdrop : public QObject {
    Q_OBJECT

public:
    RowBackdrop(QWidget* viewport, double sigma);

    // Draws the blurred backdrop under `box` (in the painter's coordinates, a row's own), clipped to
    // its rounded corners; nothing while no capture is held. `toViewport` maps the box to the
    // viewport where the painter's transform does not (a piece drawn into an image of its own).
    void paintUnder(QPainter& painter, const QRectF& box, double radius,
                    const QTransform* toViewport = nullptr) const;
    // The background behind the list changed (a new chat background, a theme change).
    void invalidate();

    // Whether a backdrop is held, or one is made on the spot by the next `paintUnder`.
    bool ready() const { return !blurred_.isNull() || coversWhole(); }
    // The backdrops made so far, counting the one a paint makes on the spot now (what a paint keys the
    // pixels it keeps on).
    int captureCount() const;
    double sigma() const { return sigma_; }
    // The list's viewport it captures behind.
    QWidget* viewport() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the viewport's own fill hides everything behind it.
    bool coversWhole() const;
    // Makes the backdrop anew where the viewport's fill is all there is to show and it went stale.
    void freshen() const;
    // Makes the backdrop anew; `inPaint`: within a paint of the viewport, which then needs no repaint.
    void capture(bool inPaint) const;

    QPointer<QWidget> viewport_;
    double sigma_;
    double scale_;
    // Made lazily by a paint too, where the viewport's own fill is all there is to show.
    mutable QImage blurred_;
    mutable bool stale_ = true;
    bool pending_ = false;
    mutable int captures_ = 0;
};

}  // namespace zt
