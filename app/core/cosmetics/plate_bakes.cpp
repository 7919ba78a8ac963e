/*
 * Gets a nameplate's costly first paint done through the bake queue and keeps the results for
 * reuse. `plateFor` finds or adds an entry for an id and its inputs, then sends a fresh plate to
 * `bake`, whose work runs `paintOnce`. The delivery puts the painted plate into the entry and
 * tells the waiters, whose next `plateFor` gets it. The cache holds the lasting share of each
 * entry and the bakes only weak ones, so dropping an entry is what gives up its bake.
 */
#include "core/cosmetics/plate_bakes.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/picture_images.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

PlateBakeInputs PlateBakeInputs::of(QSizeF size, double radius, bool clip, double pixelRatio,
                                    std::optional<double> seconds) {
    PlateBakeInputs inputs;
    inputs.size = size;
    inputs.radius = radius;
    inputs.clip = clip;
    inputs.pixelRatio = pixelRatio;
    inputs.windowRatio = cosmetics::PictureImages::windowRatio();
    inputs.seconds = seconds;
    return inputs;
}

// Sizes, radii and ratios must match, or the plate is baked again. `seconds` stays out because a
// moving plate asks with a new time at each step and would otherwise never find its entry.
bool PlateBakeInputs::sameAs(const PlateBakeInputs& other) const {
    return size == other.size && radius == other.radius && clip == other.clip &&
           pixelRatio == other.pixelRatio && windowRatio == other.windowRatio;
}

void PlateBakes::setExecutor(Executor executor) {
    cosmetics::BakeQueue<NameplateArt>::setExecutor(std::move(executor));
}

void PlateBakes::bake(std::shared_ptr<NameplateArt> art, PlateBakeInputs inputs, Deliver deliver,
                      std::function<bool()> wanted) {
    cosmetics::BakeQueue<NameplateArt>::submit(
        [art = std::move(art), inputs = std::move(inputs)]() -> std::shared_ptr<NameplateArt> {
            if (art) {
                paintOnce(*art, inputs);
            }
            return art;
        },
        std::move(deliver), std::move(wanted));
}

void PlateBakes::paintOnce(NameplateArt& art, const PlateBakeInputs& inputs) {
    const QSizeF size = inputs.size;
    // Written as negated tests so that a NaN size is turned away along with zero and negative
    // ones.
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return;
    }
    // A named local, so it lasts through both paints below.
    const cosmetics::PictureImages::WorkerRatio window(inputs.windowRatio);
    const double r = std::isfinite(inputs.pixelRatio) && inputs.pixelRatio > 0 ? inputs.pixelRatio : 1.0;
    // Rounds up so a fractional edge still gets a pixel: 24.2 logical at ratio 2 is 48.4, so 49
    // pixels.
    const auto pixels = [r](double logical) { return int(std::clamp(std::ceil(logical * r), 1.0, 16384.0)); };
    QImage scratch(pixels(size.width()), pixels(size.height()), QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull()) {
        return;
    }
    scratch.fill(0);
    canvas::RasterCanvas canvas(scratch);
    canvas.scale(r, r);
    NameplatePainter(art, std::nullopt, inputs.radius, inputs.clip, inputs.pixelRatio).paint(canvas, size);
    if (inputs.seconds) {
        NameplatePainter(art, inputs.seconds, inputs.radius, inputs.clip, inputs.pixelRatio)
            .paintInside(canvas, size);
    }
    canvas.end();
}

struct BakedPlates::Entry {
    BakedPlates* owner = nullptr;
    QString id;
    PlateBakeInputs inputs;
    // The baked plate; null while its bake is out (`baking`) or after it was given up.
    std::shared_ptr<NameplateArt> art;
    bool baking = false;
    QStringList waiters;
};

// At least 1, since `plateFor` erases the first entry once the count reaches the capacity, and at
// 0 it would do so on an empty list.
BakedPlates::BakedPlates(Arrived arrived, int capacity)
    : arrived_(std::move(arrived)), capacity_(std::max(1, capacity)) {}

BakedPlates::~BakedPlates() = default;

NameplateArt* BakedPlates::plateFor(const QString& id, NameplateArt& shared, const PlateBakeInputs& inputs,
                                    const QString& waiter) {
    if (!shared.bakesOnWorker() || !(inputs.size.width() > 0) || !(inputs.size.height() > 0)) {
        return &shared;
    }
    const auto same = [&](const std::shared_ptr<Entry>& e) {
        return e->id == id && e->inputs.sameAs(inputs);
    };
    auto found = std::find_if(entries_.begin(), entries_.end(), same);
    if (found != entries_.end()) {
        // Moves the found entry to the end and keeps the order of the rest: asking for A in [A, B,
        // C] leaves [B, C, A]. Either branch thus ends with the wanted entry last.
        std::rotate(found, found + 1, entries_.end());
    } else {
        auto entry = std::make_shared<Entry>();
        entry->owner = this;
        entry->id = id;
        entry->inputs = inputs;
        if (int(entries_.size()) >= capacity_) {
            // The front is the least recently asked for. Erasing it expires the weak pointer its
            // bake holds, so a late result is dropped.
            entries_.erase(entries_.begin());
        }
        entries_.push_back(std::move(entry));
    }
    Entry& entry = *entries_.back();
    if (entry.art) {
        return entry.art.get();
    }
    if (!waiter.isEmpty() && !entry.waiters.contains(waiter)) {
        entry.waiters.append(waiter);
    }
    if (entry.baking) {
        return nullptr;
    }
    // The worker gets a plate of its own, because the UI thread may go on using `shared`
    // meanwhile. With no plate made for the id, `shared` is painted directly.
    std::unique_ptr<NameplateArt> fresh = nameplateArtFor(id);
    if (!fresh) {
        return &shared;
    }
    entry.baking = true;
    // A kept entry may carry the time of an earlier request, as `sameAs` ignores it.
    entry.inputs.seconds = inputs.seconds;
    const std::weak_ptr<Entry> kept = entries_.back();
    // Marks a delivery that happens inside `bake`: the caller then gets the plate as the return
    // value, so `arrived_` is not called for it.
    asking_ = true;
    PlateBakes::bake(
        std::shared_ptr<NameplateArt>(std::move(fresh)), entry.inputs,
        [kept](std::shared_ptr<NameplateArt> baked) {
            const std::shared_ptr<Entry> entry = kept.lock();
            if (!entry) {
                return;  // no longer kept: nothing shows it
            }
            entry->baking = false;
            // May be null when the bake was given up; with `baking` false again, the next request
            // sends a new one.
            entry->art = std::move(baked);
            // Emptied even when nothing was baked, so a later bake starts with its own waiters.
            const QStringList waiters = std::exchange(entry->waiters, {});
            BakedPlates* owner = entry->owner;
            if (entry->art && !owner->asking_ && owner->arrived_) {
                owner->arrived_(waiters);
            }
        },
        // Read on the worker: whether the plate is still kept, without taking a share of it.
        [kept] { return !kept.expired(); });
    asking_ = false;
    // An executor that delivers at once has adopted it already.
    return entry.art.get();
}

void BakedPlates::paintFrame(QPainter& painter, const QRectF& box, const QString& id, NameplateArt& shared,
                             std::optional<double> seconds, double radius, double pixelRatio,
                             const QString& waiter) {
    const PlateBakeInputs inputs = PlateBakeInputs::of(box.size(), radius, true, pixelRatio, seconds);
    if (NameplateArt* art = plateFor(id, shared, inputs, waiter)) {
        NameplatePainter(*art, seconds, radius, true, pixelRatio).paint(painter, box);
        return;
    }
    NameplateDecoration::paintPlainPlate(painter, box, shared, radius, true, pixelRatio);
}

void BakedPlates::clear() {
    entries_.clear();
}

int BakedPlates::baking() const {
    return int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->baking; }));
}

}  // namespace zt
