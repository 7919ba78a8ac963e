#pragma once
// Where a nameplate makes its first paint at a new size. That paint lays the plate out and rasterises
// its still layers (and the moving layer's first images), which takes tens to a couple of hundred
// milliseconds for the painted plates, so it is not made on the UI thread: a fresh plate (held by no
// one else) goes with the plate's values to the bake queue (bake_queue.h), is painted once into a
// scratch image there, and comes back to the UI thread laid out, its rasters in the shared plate
// images. Until then the row or view shows the plate's plain form (`NameplatePainter::paintPlain`).
//
//     NameplateArt* art = bakes_.plateFor(id, *shared, inputs, userId);   // null: not baked yet
//     if (art == nullptr) { /* the plain form */ } else { /* paint with art */ }
//
// Only plates that `bakesOnWorker` are baked; any other plate is painted with the shared object as
// given. UI thread only (but the bakes themselves).

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/bake_queue.h"

class QPainter;
class QRectF;

namespace zt {

class NameplateArt;

// The plate a bake is made for, as values a worker may read.
struct PlateBakeInputs {
    QSizeF size;
    double radius = 0;
    bool clip = true;
    double pixelRatio = 1;              // of the surface the plate will be drawn on
    std::optional<double> windowRatio;  // the first window's, as the UI thread sees it
    // The clock time the plate will first move at (none: it rests at its still time).
    std::optional<double> seconds;

    // A plate of `size` with `radius` corners at `pixelRatio`, under the window ratio the UI thread
    // sees now, first moving at `seconds`.
    static PlateBakeInputs of(QSizeF size, double radius, bool clip, double pixelRatio,
                              std::optional<double> seconds);

    // Equal plates and ratios; the time is not compared.
    bool sameAs(const PlateBakeInputs& other) const;
};

class PlateBakes {
public:
    using Work = cosmetics::BakeQueue<NameplateArt>::Work;
    using Deliver = cosmetics::BakeQueue<NameplateArt>::Deliver;
    using Executor = cosmetics::BakeQueue<NameplateArt>::Executor;

    // Null puts the shared worker back.
    static void setExecutor(Executor executor);
    // Sends `art` to be baked for `inputs`; `deliver` gets it back (or null, when `wanted` says the
    // bake is no longer wanted before it began).
    static void bake(std::shared_ptr<NameplateArt> art, PlateBakeInputs inputs, Deliver deliver,
                     std::function<bool()> wanted = nullptr);
    // The bake itself on the calling thread: the plate painted once at its still time (and once at
    // the inputs' time when it moves), at the inputs' ratios, into a scratch image that is dropped.
    static void paintOnce(NameplateArt& art, const PlateBakeInputs& inputs);
};

// The baked plates a view or a row helper paints with, one per id and plate inputs, the `capacity`
// most recently asked for kept. A bake for a plate no longer kept is given up before it begins; one
// that arrives is adopted and `arrived` is told who waited for it (the waiters given while it was
// out), unless it arrived while it was being asked for.
class BakedPlates {
public:
    static constexpr int kCapacity = 24;
    using Arrived = std::function<void(const QStringList& waiters)>;

    explicit BakedPlates(Arrived arrived, int capacity = kCapacity);
    ~BakedPlates();
    BakedPlates(const BakedPlates&) = delete;
    BakedPlates& operator=(const BakedPlates&) = delete;

    // The object to paint the plate `id` with at `inputs`: `shared` itself when it does not bake on
    // a worker, else the one baked for these inputs; null while that bake is out (one is sent when
    // none is), with `waiter` noted for `arrived`.
    NameplateArt* plateFor(const QString& id, NameplateArt& shared, const PlateBakeInputs& inputs,
                           const QString& waiter = {});
    // The plate `id` drawn into `box` as `NameplatePainter::paint(QPainter&, box)` draws it (from the
    // shared frames, clipped to its corners), with the object baked for it, at `seconds` while it
    // moves, else at rest; its plain form while the bake is out.
    void paintFrame(QPainter& painter, const QRectF& box, const QString& id, NameplateArt& shared,
                    std::optional<double> seconds, double radius, double pixelRatio, const QString& waiter);
    // Forgets every baked plate; bakes out are given up.
    void clear();

    // How many bakes are out, and how many plates are kept (tests).
    int baking() const;
    int kinds() const { return int(entries_.size()); }

private:
    struct Entry;

    Arrived arrived_;
    int capacity_;
    bool asking_ = false;
    // Most recently asked for last.
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace zt
