#pragma once
// Costly vector painting turned into images: `StepImage` shows a child's painting from one image
// while a flag is held (a list scrolling) and paints it live otherwise; `StillSnapshot` paints a
// subtree that does not move once and shows it from the image until something it depends on changes;
// `StillSnapshotView` is a widget showing a child widget that way.
//
//     // in a decoration widget:
//     stepImage_.setHeld(CosmeticClockScope::scrollingOf(this));   // null: always from an image
//     stepImage_.setOverhang(QMarginsF(reach, reach, reach, reach));
//     stepImage_.paint(painter, rect(), [&](QPainter& p) { paintDecoration(p); });
//
// The image is made at the device scale (the painter's transform times the device pixel ratio), so
// a held image looks like the live painting at the moment it was taken; when the transform is only
// scaled and moved, the image's left and top edges are snapped to whole device pixels (right and
// bottom are not), so w = ⌈width × s⌉ pixels are drawn w / s wide. With a rotated or skewed
// transform the image is not snapped and its scale is √(m00² + m10²). `StepImage` without a flag
// rasterises anew at every paint, which suits content that repaints rarely. A snapshot is retaken
// after a theme or palette change of its host, a change of pixel ratio, and every `ready` of the
// sprite registry (so tiles painted before their sprite arrived catch up). UI thread only.

#include <QImage>
#include <QMarginsF>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QWidget>
#include <functional>

class QPainter;

namespace zt {
class BoolNotifier;
}

namespace zt::cosmetics {

class StepImage : public QObject {
    Q_OBJECT

public:
    using Child = std::function<void(QPainter&)>;

    // `host` is repainted when the flag changes (null: nobody).
    explicit StepImage(QWidget* host = nullptr);
    ~StepImage() override;

    // The flag that holds the image; null: always drawn from an image.
    void setHeld(const BoolNotifier* held);
    const BoolNotifier* held() const { return held_; }
    void setOverhang(const QMarginsF& overhang);
    const QMarginsF& overhang() const { return overhang_; }
    // The device pixel ratio of the painted surface; 0 (the default): the painter's device's.
    void setDevicePixelRatio(double ratio);

    // Paints `child` for the box, from an image unless the flag is there and off. While the flag is
    // on, the image of the last paint is drawn again as long as its size and scale are the same and
    // nothing marked the child changed; without a flag every paint rasterises anew.
    void paint(QPainter& painter, const QRectF& box, const Child& child);
    // The child's painting changed: the next held paint makes a new image.
    void markChanged() { changed_ = true; }

    // The last image (null after a live paint) and where it was drawn, in the painter's coordinates.
    const QImage& image() const { return image_; }
    const QRectF& imageTarget() const { return target_; }
    void release();

    // The device pixel ratio of the window that shows `widget` (1 without one).
    static double ratioOf(const QWidget* widget);

private:
    QPointer<QWidget> host_;
    const BoolNotifier* held_ = nullptr;
    QMetaObject::Connection heldConnection_;
    QMetaObject::Connection heldGone_;
    QMarginsF overhang_;
    double ratio_ = 0;
    QImage image_;
    QRectF target_;
    double imageScale_ = 0;
    bool changed_ = true;
};

class StillSnapshot : public QObject {
    Q_OBJECT

public:
    using Child = std::function<void(QPainter&)>;

    // Listens to the sprite registry and to `host`'s theme and palette changes.
    explicit StillSnapshot(QWidget* host);
    ~StillSnapshot() override;

    // Paints the snapshot of `child` over `area` (taking it first when there is none or the pixel
    // ratio changed).
    void paint(QPainter& painter, const QRectF& area, const Child& child);
    bool hasSnapshot() const { return !image_.isNull(); }
    // Drops the snapshot and repaints the host.
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> host_;
    QImage image_;
    QRectF area_;
    double ratio_ = 0;
};

// A still decoration (a tile that is not animating) drawn once from `child` and shown from the
// picture: the child never paints on screen and takes no input. It is retaken like any snapshot, and
// when a card frame or a scene inside the child receives its bake.
class StillSnapshotView : public QWidget {
    Q_OBJECT

public:
    // Takes `child` over and lays it out over the whole `size`.
    StillSnapshotView(QWidget* child, QSize size, QWidget* parent = nullptr);
    ~StillSnapshotView() override;

    QWidget* child() const { return child_; }
    const StillSnapshot& snapshot() const { return snapshot_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* child_;
    StillSnapshot snapshot_;
};

}  // namespace zt::cosmetics
