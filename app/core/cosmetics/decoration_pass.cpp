#include "core/cosmetics/decoration_pass.h"

#include <QHash>
#include <QHashFunctions>
#include <QObject>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/head_room.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/blur.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Canvas;
using canvas::Paint;

double decorationHalf(double radius) {
    return 1.75 * radius + 6;
}

namespace {

constexpr int kMaxOutsidePaths = 32;

// One set per thread: decoration passes drawn ahead run on workers, and a path drawn by two threads at
// once is not safe (Qt fills its drawing form in on first use).
std::map<double, canvas::Path>& outsidePaths() {
    thread_local std::map<double, canvas::Path> paths;
    return paths;
}

void clipOutside(Canvas& canvas, QPointF centre, double radius) {
    canvas.translate(centre.x(), centre.y());
    canvas.clipPath(outsideOf(radius));
    canvas.translate(-centre.x(), -centre.y());
}

void clipDisc(Canvas& canvas, QPointF centre, double radius) {
    canvas::Path disc;
    disc.addCircle(centre, radius);
    canvas.clipPath(disc);
}

// The headwear's back as the border's front is knocked out by it: outside the disc less half a unit,
// blurred by half a unit, erased from what is drawn (destination-out).
canvas::ImageFilter knockOutBlur() {
    return canvas::ImageFilter::blur(0.5, 0.5);
}

// Where the knockout is drawn by hand: one image per thread (a frame drawn ahead runs on a worker), at
// least as large as the largest decoration square it held (at most 1024 pixels a side), clear between
// uses.
QImage& knockOutPixels() {
    thread_local QImage image;
    return image;
}

QImage viewOf(QImage& image, const QRect& r) {
    return QImage(image.bits() + qsizetype(r.top()) * image.bytesPerLine() + qsizetype(r.left()) * 4,
                  r.width(), r.height(), image.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
}

// The parts of `image` holding drawn pixels, each grown by `margin` and cut to the image: one per run
// of columns with drawing (two ears are two parts), runs whose grown parts would meet joined.
void drawnParts(const QImage& image, int margin, std::vector<QRect>& parts) {
    parts.clear();
    const int w = image.width();
    const int h = image.height();
    thread_local std::vector<quint8> drawn;
    drawn.assign(size_t(w), 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (row[x] != 0) {
                drawn[size_t(x)] = 1;
            }
        }
    }
    for (int x = 0; x < w;) {
        if (drawn[size_t(x)] == 0) {
            ++x;
            continue;
        }
        int left = x;
        int right = x;
        for (int next = x + 1; next < w && next <= right + 2 * margin + 1; ++next) {
            if (drawn[size_t(next)] != 0) {
                right = next;
            }
        }
        x = right + 1;
        int top = h;
        int bottom = -1;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            if (std::any_of(row + left, row + right + 1, [](QRgb p) { return p != 0; })) {
                top = std::min(top, y);
                bottom = y;
            }
        }
        left = std::max(0, left - margin);
        right = std::min(w - 1, right + margin);
        parts.emplace_back(QPoint(left, std::max(0, top - margin)),
                           QPoint(right, std::min(h - 1, bottom + margin)));
    }
}

// The knockout layer of the headwear's back, made on the canvas's own device pixels: the back is drawn
// into a kept image as into the layer, only the part round what it drew is blurred (the blur of a clear
// margin wider than its reach is what the whole square's blur makes there) and that part is laid
// destination-out. The same pixels as the layer, without a layer of the whole square opened, blurred
// and laid every frame. False (nothing drawn) where the canvas is not a raster one under a plain scale
// and shift, or where a clip cuts into the square (the layer would be cut with it before its blur).
bool knockOutOnPixels(Canvas& canvas, QPointF centre, AvatarArt& effect, double radius, double t) {
    const double half = decorationHalf(radius);
    const std::optional<ringpx::DevicePlace> place = ringpx::placeWithin(canvas, centre, half);
    if (!place) {
        return false;
    }
    const auto* raster = dynamic_cast<const canvas::RasterCanvas*>(&canvas);
    const QTransform device = canvas.getTransform() * QTransform::fromScale(place->ratio, place->ratio);
    const QRectF square = device.mapRect(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half));
    constexpr double kSlack = 1e-6;
    if (raster == nullptr ||
        !raster->deviceClipBounds().adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(square)) {
        return false;
    }
    const QRect rect = place->around(half);
    QImage& image = knockOutPixels();
    if (image.width() < rect.width() || image.height() < rect.height()) {
        image = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            return false;
        }
        image.fill(0);
    }
    try {
        ringpx::PlaceCanvas layer(*place, image, rect);
        if (effect.takesBackClip()) {
            const AvatarArt::BackClipLoan loan(effect, {&outsideOf(radius - 0.5), centre});
            effect.paintBack(layer.canvas(), centre, radius, t);
        } else {
            clipOutside(layer.canvas(), centre, radius - 0.5);
            effect.paintBack(layer.canvas(), centre, radius, t);
        }
    } catch (...) {
        image.fill(0);
        throw;
    }
    const canvas::ImageFilter blur = knockOutBlur();
    const double sigmaX = blur.sigmaX * place->scale;
    const double sigmaY = blur.sigmaY * place->scale;
    // Past three reaches the blur of a clear margin is clear, whatever its sums carry.
    const int margin = 3 * std::max(canvas::blurReach(sigmaX), canvas::blurReach(sigmaY)) + 2;
    thread_local std::vector<QRect> parts;
    drawnParts(viewOf(image, QRect(QPoint(0, 0), rect.size())), margin, parts);
    Paint lay;
    lay.blendMode = canvas::BlendMode::DstOut;
    lay.color = 0xFFFFFFFFu;
    lay.filterQuality = canvas::FilterQuality::None;
    for (const QRect& part : parts) {
        QImage pixels = viewOf(image, part);
        canvas::blurImage(pixels, sigmaX, sigmaY, blur.edges);
        ringpx::drawOnPixels(canvas, *place, pixels, rect.topLeft() + part.topLeft(), pixels.rect(), lay);
        pixels.fill(0);
    }
    return true;
}

void lonePass(Canvas& canvas, QPointF centre, AvatarArt& art, bool front, double radius, double t) {
    art.room.reset();
    if (front) {
        art.paintFront(canvas, centre, radius, t);
        art.paintOrnaments(canvas, centre, radius, t);
    } else {
        art.paintBack(canvas, centre, radius, t);
    }
}

// The effect's back under the clip of one side of the rim, told which side it is drawn for. On a raster
// canvas a back that leaves nothing there is not drawn and the clip not made: a path clip costs about
// as much to make as a small effect costs to draw.
void clippedBack(Canvas& canvas, QPointF centre, AvatarArt& effect, AvatarArt::BackSide side, double radius,
                 double t) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr &&
        !effect.backShowsOn(canvas, side, centre, radius, t)) {
        return;
    }
    if (effect.takesBackClip()) {
        // The art cuts what it draws by the clip itself.
        canvas::Path disc;
        AvatarArt::BackClip clip{&disc, QPointF()};
        if (side == AvatarArt::BackSide::disc) {
            disc.addCircle(centre, radius);
        } else {
            clip = {&outsideOf(radius), centre};
        }
        const AvatarArt::BackSideLoan sideLoan(effect, side);
        const AvatarArt::BackClipLoan clipLoan(effect, clip);
        effect.paintBack(canvas, centre, radius, t);
        return;
    }
    canvas.save();
    if (side == AvatarArt::BackSide::disc) {
        clipDisc(canvas, centre, radius);
    } else {
        clipOutside(canvas, centre, radius);
    }
    {
        const AvatarArt::BackSideLoan loan(effect, side);
        effect.paintBack(canvas, centre, radius, t);
    }
    canvas.restore();
}

void bothPass(Canvas& canvas, QPointF centre, AvatarArt& border, AvatarArt& effect, bool front, double radius,
              double borderTime, double effectTime) {
    if (!front) {
        border.paintBack(canvas, centre, radius, borderTime);
        clippedBack(canvas, centre, effect, AvatarArt::BackSide::disc, radius, effectTime);
        return;
    }
    const std::shared_ptr<HeadRoom> room = border.room;
    if (!room) {
        border.paintFront(canvas, centre, radius, borderTime);
    } else {
        const double half = decorationHalf(radius);
        const QRectF square(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
        const int count = canvas.saveCount();
        try {
            canvas.saveLayer(square, Paint());
            border.paintFront(canvas, centre, radius, borderTime);
            if (!knockOutOnPixels(canvas, centre, effect, radius, effectTime)) {
                Paint knockOut;
                knockOut.blendMode = canvas::BlendMode::DstOut;
                knockOut.imageFilter = knockOutBlur();
                canvas.saveLayer(square, knockOut);
                clipOutside(canvas, centre, radius - 0.5);
                effect.paintBack(canvas, centre, radius, effectTime);
                canvas.restore();
            }
            partUnder(canvas, centre, *room, radius);
            canvas.restore();
        } catch (...) {
            // A painter that throws must not leave the canvas inside the two layers.
            canvas.restoreToCount(count);
            throw;
        }
    }
    border.paintOrnaments(canvas, centre, radius, borderTime);
    clippedBack(canvas, centre, effect, AvatarArt::BackSide::outside, radius, effectTime);
    effect.paintFront(canvas, centre, radius, effectTime);
}

}  // namespace

void paintDecorationPass(Canvas& canvas, QPointF centre, AvatarArt* border, AvatarArt* effect, bool front,
                         double radius, double borderTime, double effectTime) {
    if (border == nullptr && effect == nullptr) {
        return;
    }
    if (border == nullptr || effect == nullptr) {
        AvatarArt& art = border != nullptr ? *border : *effect;
        lonePass(canvas, centre, art, front, radius, border != nullptr ? borderTime : effectTime);
        return;
    }
    std::shared_ptr<HeadRoom> room = effect->hasHeadRoom() ? effect->headRoom(radius) : nullptr;
    const int count = canvas.saveCount();
    AvatarArt::RoomLoan loan(*border, std::move(room));
    try {
        bothPass(canvas, centre, *border, *effect, front, radius, borderTime, effectTime);
    } catch (...) {
        canvas.restoreToCount(count);
        throw;
    }
}

namespace {

void softOvalsUnder(Canvas& canvas, QPointF centre, const HeadRoom& room, double radius) {
    Paint paint;
    paint.blendMode = canvas::BlendMode::DstOut;
    paint.color = 0xF2000000;
    paint.maskFilter = canvas::MaskFilter::blur(canvas::BlurStyle::Normal, std::max(1.2, 0.06 * radius));
    for (const auto& [a0, a1] : room.crossings) {
        const double h = (a1 - a0) * radius + 0.12 * radius;
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        canvas.rotate((a0 + a1) / 2);
        canvas.drawOval(QRectF(0.73 * radius, -h / 2, 0.34 * radius, h), paint);
        canvas.restore();
    }
}

// The soft ovals of one head room's rim spans at one device place, erased once from opaque white: what
// each pixel keeps of it is what the ovals leave of whatever lies there, laid destination-in. The
// ovals never move while the room, the radius and the place stay, so a frame lays them without
// filling and blurring them anew. Each thread keeps the last four (a frame drawn ahead runs on a
// worker), cut to the pixels the ovals reach.
struct KeptOvals {
    ringpx::DevicePlace at;
    double radius = 0;
    std::vector<std::pair<double, double>> crossings;
    QPoint origin;  // the image's top-left device pixel, relative to the place's base
    QImage image;
};

bool ovalsOnPixels(Canvas& canvas, QPointF centre, const HeadRoom& room, double radius) {
    const double half = decorationHalf(radius);
    const std::optional<ringpx::DevicePlace> place = ringpx::placeWithin(canvas, centre, half);
    if (!place) {
        return false;
    }
    thread_local std::vector<KeptOvals> kept;
    KeptOvals* ovals = nullptr;
    for (KeptOvals& k : kept) {
        if (k.radius == radius && k.crossings == room.crossings && k.at.sameAs(*place)) {
            ovals = &k;
            break;
        }
    }
    if (ovals == nullptr) {
        const QRect rect = place->around(half);
        const QImage white = ringpx::bake(
            *place, rect, [&](Canvas& c) { softOvalsUnder(c, centre, room, radius); }, 0xFFFFFFFFu);
        if (white.isNull()) {
            return false;
        }
        int left = white.width();
        int right = -1;
        int top = white.height();
        int bottom = -1;
        for (int y = 0; y < white.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(white.constScanLine(y));
            for (int x = 0; x < white.width(); ++x) {
                if (row[x] != 0xFFFFFFFFu) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (kept.size() >= 4) {
            kept.erase(kept.begin());
        }
        KeptOvals made;
        made.at = *place;
        made.radius = radius;
        made.crossings = room.crossings;
        if (right >= 0) {
            const QRect used(QPoint(left, top), QPoint(right, bottom));
            made.origin = rect.topLeft() + used.topLeft();
            made.image = white.copy(used);
        }
        kept.push_back(std::move(made));
        ovals = &kept.back();
    }
    if (ovals->image.isNull()) {
        return true;
    }
    Paint lay;
    lay.color = 0xFFFFFFFFu;
    lay.blendMode = canvas::BlendMode::DstIn;
    lay.filterQuality = canvas::FilterQuality::None;
    ringpx::drawOnPixels(canvas, *place, ovals->image, ovals->origin, ovals->image.rect(), lay);
    return true;
}

}  // namespace

void partUnder(Canvas& canvas, QPointF centre, const HeadRoom& room, double radius) {
    if (room.crossings.empty() || ovalsOnPixels(canvas, centre, room, radius)) {
        return;
    }
    softOvalsUnder(canvas, centre, room, radius);
}

const canvas::Path& outsideOf(double radius) {
    auto& paths = outsidePaths();
    if (auto it = paths.find(radius); it != paths.end()) {
        return it->second;
    }
    if (int(paths.size()) > kMaxOutsidePaths) {
        paths.clear();
    }
    canvas::Path path;
    path.setFillType(canvas::FillType::EvenOdd);
    const double half = 4 * radius + 64;
    path.addRect(QRectF(-half, -half, 2 * half, 2 * half));
    path.addCircle(QPointF(0, 0), radius);
    return paths.emplace(radius, std::move(path)).first->second;
}

int outsidePathCount() {
    return int(outsidePaths().size());
}

// ---- SharedAvatarArts ----

namespace {

struct PairCache {
    std::list<std::pair<QString, AvatarArtPair>> order;  // least recently used first
    QHash<QString, decltype(order)::iterator> index;
};

PairCache& pairCache() {
    static PairCache cache;
    return cache;
}

QString idText(const std::optional<QString>& id) {
    return id ? *id : QStringLiteral("null");
}

}  // namespace

QString SharedAvatarArts::keyOf(const std::optional<QString>& borderId,
                                const std::optional<QString>& effectId, double radius) {
    return idText(borderId) + QLatin1Char('|') + idText(effectId) + QLatin1Char('|') +
           StillArt::number(radius);
}

AvatarArtPair SharedAvatarArts::of(const std::optional<QString>& borderId,
                                   const std::optional<QString>& effectId, double radius) {
    PairCache& cache = pairCache();
    const QString key = keyOf(borderId, effectId, radius);
    AvatarArtPair pair;
    if (auto it = cache.index.find(key); it != cache.index.end()) {
        cache.order.splice(cache.order.end(), cache.order, it.value());
        pair = cache.order.back().second;
    } else {
        pair = {borderArtFor(borderId), avatarEffectArtFor(effectId)};
        cache.order.emplace_back(key, pair);
        cache.index.insert(key, std::prev(cache.order.end()));
    }
    while (int(cache.order.size()) > kCapacity) {
        cache.index.remove(cache.order.front().first);
        cache.order.pop_front();
    }
    return pair;
}

void SharedAvatarArts::use(const std::optional<QString>& borderId, const std::optional<QString>& effectId,
                           double radius, AvatarArtPair pair) {
    PairCache& cache = pairCache();
    const QString key = keyOf(borderId, effectId, radius);
    if (auto it = cache.index.find(key); it != cache.index.end()) {
        cache.order.erase(it.value());
        cache.index.erase(it);
    }
    cache.order.emplace_back(key, std::move(pair));
    cache.index.insert(key, std::prev(cache.order.end()));
    while (int(cache.order.size()) > kCapacity) {
        cache.index.remove(cache.order.front().first);
        cache.order.pop_front();
    }
}

QStringList SharedAvatarArts::keys() {
    QStringList keys;
    for (const auto& entry : pairCache().order) {
        keys << entry.first;
    }
    return keys;
}

void SharedAvatarArts::clear() {
    pairCache().order.clear();
    pairCache().index.clear();
}

// ---- StillDecorations ----

namespace {

struct Still {
    QImage image;
    // Drawn with every sprite and picture it asked for: an arrival leaves it as it is.
    bool complete = true;
};

using Waiters = std::vector<std::weak_ptr<std::function<void()>>>;

// What baking a decoration's stills again takes.
struct StillRebake {
    FrameStamps::Decoration decoration;
    QString front;
    QPointF centre;
    double deviceScale = 1;
    int side = 0;
    std::optional<double> window;
    Waiters waiters;
};

struct StillCache {
    std::list<std::pair<QString, Still>> order;  // least recently used first
    QHash<QString, decltype(order)::iterator> index;
    qint64 bytes = 0;
    bool listening = false;
    // The rows' bakes out, by the full key of their back pass, with whoever waits for them.
    QHash<QString, Waiters> baking;
    // Back-pass keys whose stills are drawn on the UI thread: painters a worker must not use, and
    // bakes that came back without something they need while their stills are not held.
    QSet<QString> drawHere;
    // Stills a bake brought without a sprite or picture still being made, by the full key of their
    // back pass: they show until it arrives, and are then baked again, on the worker, with whoever
    // waited for them told once more.
    QHash<QString, StillRebake> rebakes;
    // Bumped by `clear`: a bake sent before it stores nothing.
    quint64 generation = 0;
};

StillCache& stillCache() {
    static StillCache cache;
    return cache;
}

qint64 bytesOf(const QImage& image) {
    return qint64(image.width()) * image.height() * 4;
}

void dropStill(StillCache& cache, decltype(StillCache::order)::iterator at) {
    cache.bytes -= bytesOf(at->second.image);
    cache.index.remove(at->first);
    cache.order.erase(at);
}

// Keeps `still` as the most recent, dropping the oldest past the budget (never the new one).
void keepStill(StillCache& cache, const QString& full, Still still) {
    if (auto it = cache.index.find(full); it != cache.index.end()) {
        dropStill(cache, it.value());
    }
    cache.bytes += bytesOf(still.image);
    while (cache.bytes > StillDecorations::kBudgetBytes && !cache.order.empty()) {
        dropStill(cache, cache.order.begin());
    }
    cache.order.emplace_back(full, std::move(still));
    cache.index.insert(full, std::prev(cache.order.end()));
}

void sendStillBake(StillCache& cache, const QString& back, StillRebake rebake, AvatarArtPair own);
std::optional<AvatarArtPair> workerArts(const FrameStamps::Decoration& d);

// A sprite or picture arrived: what was drawn without one is stale, the rest stays. Stills a bake
// brought show on until their next bake is back.
void dropIncomplete(StillCache& cache) {
    for (const QString& back : cache.rebakes.keys()) {
        // One sent before this arrival is looked at when it is back.
        const auto it = cache.rebakes.constFind(back);
        if (it == cache.rebakes.cend() || cache.baking.contains(back)) {
            continue;
        }
        const StillRebake rebake = it.value();
        if (std::optional<AvatarArtPair> own = workerArts(rebake.decoration)) {
            sendStillBake(cache, back, rebake, std::move(*own));
        } else {
            cache.rebakes.remove(back);
            cache.drawHere.insert(back);
        }
    }
    QSet<QString> rebaking;
    for (auto it = cache.rebakes.cbegin(); it != cache.rebakes.cend(); ++it) {
        rebaking << it.key() << it.value().front;
    }
    for (auto it = cache.order.begin(); it != cache.order.end();) {
        const auto at = it++;
        if (!at->second.complete && !rebaking.contains(at->first)) {
            dropStill(cache, at);
        }
    }
}

void listenForArrivals(StillCache& cache) {
    if (!cache.listening) {
        cache.listening = true;
        QObject::connect(&ShaderImages::instance(), &ShaderImages::ready, &ShaderImages::instance(),
                         [] { dropIncomplete(stillCache()); });
    }
}

bool sameKind(const std::shared_ptr<AvatarArt>& own, const std::shared_ptr<AvatarArt>& shared) {
    if (!own || !shared) {
        return !own && !shared;
    }
    const AvatarArt& a = *own;
    const AvatarArt& b = *shared;
    return typeid(a) == typeid(b);
}

// The registries' own painters for the decoration's ids, when they are the kinds the views share for
// them and may be drawn on a worker.
std::optional<AvatarArtPair> workerArts(const FrameStamps::Decoration& d) {
    AvatarArtPair own{borderArtFor(d.borderId), avatarEffectArtFor(d.effectId)};
    if (!sameKind(own.border, d.shared.border) || !sameKind(own.effect, d.shared.effect) ||
        (own.border && !own.border->drawsOnWorkers()) || (own.effect && !own.effect->drawsOnWorkers())) {
        return std::nullopt;
    }
    return own;
}

// Both still passes, rasterised as `StillDecorations::draw` rasterises each. Reads only what it is
// given, so it runs on the bake worker.
std::shared_ptr<DecorationStills> bakeStills(AvatarArtPair arts, double radius, QPointF centre,
                                             double deviceScale, int side, std::optional<double> window) {
    const PictureImages::WorkerRatio handed(window);
    // Sprites missing from the store are rasterised here, so the stills are whole.
    ahead::RenderScope scope(ahead::RenderScope::Kind::bake);
    auto baked = std::make_shared<DecorationStills>();
    const double c = decorationHalf(radius);
    AvatarArt* border = arts.border.get();
    AvatarArt* effect = arts.effect.get();
    const double tb = border != nullptr ? border->stillTime() : 0;
    const double te = effect != nullptr ? effect->stillTime() : 0;
    for (const bool front : {false, true}) {
        QImage& image = front ? baked->front : baked->back;
        image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        canvas::RasterCanvas raster(image);
        raster.scale(deviceScale);
        raster.translate(c - centre.x(), c - centre.y());
        paintDecorationPass(raster, centre, border, effect, front, radius, tb, te);
    }
    baked->complete = scope.complete();
    baked->sprites = std::move(scope.sprites);
    baked->arts = std::move(arts);
    return baked;
}

// Sends the bake of the decoration's two stills (`back` the full key of the back pass, the rebake's
// `front` that of the front one). Its delivery keeps them and tells the waiters; stills it brought
// without something still being made are baked again once that arrives (at once when it arrived
// while the bake was out).
void sendStillBake(StillCache& cache, const QString& back, StillRebake rebake, AvatarArtPair own) {
    cache.baking.insert(back, std::exchange(rebake.waiters, {}));
    const double radius = rebake.decoration.radius;
    DecorationStillBakes::submit(
        [arts = std::move(own), radius, centre = rebake.centre, d = rebake.deviceScale, e = rebake.side,
         window = rebake.window]() mutable {
            return bakeStills(std::exchange(arts, {}), radius, centre, d, e, window);
        },
        [back, rebake = std::move(rebake), generation = cache.generation,
         sent = ShaderImages::instance().readyCount()](std::shared_ptr<DecorationStills> baked) mutable {
            StillCache& cache = stillCache();
            if (generation != cache.generation) {
                return;  // cleared since: what it baked may be of painters put in since
            }
            Waiters waiters = cache.baking.take(back);
            if (baked) {
                ShaderImages::instance().keep(baked->sprites);
                keepStill(cache, back, Still{std::move(baked->back), baked->complete});
                keepStill(cache, rebake.front, Still{std::move(baked->front), baked->complete});
            }
            const bool held = baked && cache.index.contains(back) && cache.index.contains(rebake.front);
            cache.rebakes.remove(back);
            if (held && baked->complete) {
                cache.drawHere.remove(back);
            } else if (held) {
                // Drawn without a sprite or picture still being made: it shows until that arrives.
                rebake.waiters = waiters;
                cache.rebakes.insert(back, std::move(rebake));
            } else {
                cache.drawHere.insert(back);
            }
            if (held && !baked->complete && ShaderImages::instance().readyCount() != sent) {
                // It arrived while the bake was out, which drew without it all the same.
                dropIncomplete(cache);
            }
            for (const auto& waiter : waiters) {
                if (const std::shared_ptr<std::function<void()>> told = waiter.lock(); told && *told) {
                    (*told)();
                }
            }
        });
}

}  // namespace

QString StillDecorations::fullKey(const QString& key, QPointF centre, double radius, double deviceScale) {
    return key + QLatin1Char('|') + StillArt::number(radius) + QLatin1Char('|') +
           StillArt::number(centre.x()) + QLatin1Char(',') + StillArt::number(centre.y()) + QLatin1Char('|') +
           QString::number(deviceScale, 'f', 3);
}

namespace {

// The still image of `key` at this place and device scale `d`, rasterised and kept on a miss; null
// where nothing is drawn at that scale.
QImage heldStill(const QString& key, QPointF centre, const StillDecorations::Pass& pass, double radius,
                 double d) {
    StillCache& cache = stillCache();
    listenForArrivals(cache);
    const double c = decorationHalf(radius);
    const double side = std::ceil(2 * c * d);
    if (!(side > 0) || !std::isfinite(side) || side > 16384) {
        return {};
    }
    const int e = int(side);
    const QString full = StillDecorations::fullKey(key, centre, radius, d);
    if (auto it = cache.index.find(full); it != cache.index.end()) {
        cache.order.splice(cache.order.end(), cache.order, it.value());
        return cache.order.back().second.image;
    }
    QImage image(e, e, QImage::Format_ARGB32_Premultiplied);
    bool complete = false;
    // A picture read and decoded at once arrives while the pass draws, before the still is kept:
    // the drop of incomplete stills on its arrival missed this one, which would then lack it
    // until something else arrives. Drawn once more, it has it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        image.fill(0);
        const quint64 ready = ShaderImages::instance().readyCount();
        // Told whether the pass went without a sprite or picture still being made.
        const ahead::RenderScope scope(ahead::RenderScope::Kind::here);
        {
            canvas::RasterCanvas raster(image);
            raster.scale(d);
            raster.translate(c - centre.x(), c - centre.y());
            pass(raster, centre);
        }
        complete = scope.complete();
        if (complete || ShaderImages::instance().readyCount() == ready) {
            break;
        }
    }
    keepStill(cache, full, Still{image, complete});
    return image;
}

// The still for `pass` at `centre` under `transform`, and the square it covers in the painter's
// coordinates: an empty image where it is not held yet.
std::pair<QImage, QRectF> placedStill(const QString& key, QPointF centre, const StillDecorations::Pass& pass,
                                      double radius, double pixelRatio, const QTransform& transform) {
    const double d = pixelRatio * std::hypot(transform.m11(), transform.m12());
    QImage image = heldStill(key, centre, pass, radius, d);
    const double c = decorationHalf(radius);
    const double side = image.width() / d;
    return {std::move(image), QRectF(centre.x() - c, centre.y() - c, side, side)};
}

}  // namespace

void StillDecorations::draw(Canvas& canvas, const QString& key, QPointF centre, const Pass& pass,
                            double radius, double pixelRatio) {
    const auto [image, target] = placedStill(key, centre, pass, radius, pixelRatio, canvas.getTransform());
    if (image.isNull()) {
        return;
    }
    Paint paint;
    paint.filterQuality = canvas::FilterQuality::Low;
    canvas.drawImageRect(image, QRectF(0, 0, image.width(), image.width()), target, paint);
}

void StillDecorations::draw(QPainter& painter, const QString& key, QPointF centre, const Pass& pass,
                            double radius, double pixelRatio) {
    const auto [image, target] = placedStill(key, centre, pass, radius, pixelRatio, painter.worldTransform());
    if (image.isNull()) {
        return;
    }
    // As the canvas lays it, without the canvas's buffer of the square filled and composited.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas::drawImageOnPixels(painter, target, image, QRectF(0, 0, image.width(), image.width()), false);
    painter.restore();
}

bool StillDecorations::awaitBaked(const FrameStamps::Decoration& decoration, QPointF centre, double pixelRatio,
                                  double scale, const std::shared_ptr<std::function<void()>>& arrived) {
    StillCache& cache = stillCache();
    listenForArrivals(cache);
    const double radius = decoration.radius;
    const double d = pixelRatio * scale;
    const double side = std::ceil(2 * decorationHalf(radius) * d);
    if (!(side > 0) || !std::isfinite(side) || side > 16384) {
        return true;  // nothing is drawn at such a scale
    }
    const QString key = idText(decoration.borderId) + QLatin1Char('+') + idText(decoration.effectId);
    const QString back = fullKey(key + QStringLiteral("|back"), centre, radius, d);
    const QString front = fullKey(key + QStringLiteral("|front"), centre, radius, d);
    if ((cache.index.contains(back) && cache.index.contains(front)) || cache.drawHere.contains(back)) {
        return true;
    }
    if (auto it = cache.baking.find(back); it != cache.baking.end()) {
        auto& waiters = it.value();
        if (arrived && std::none_of(waiters.begin(), waiters.end(),
                                    [&](const auto& w) { return w.lock() == arrived; })) {
            waiters.push_back(arrived);
        }
        return false;
    }
    std::optional<AvatarArtPair> own = workerArts(decoration);
    if (!own) {
        cache.drawHere.insert(back);
        return true;
    }
    sendStillBake(cache, back,
                  StillRebake{decoration, front, centre, d, int(side), PictureImages::windowRatio(), {arrived}},
                  std::move(*own));
    // An executor that delivers at once has brought it back already.
    return !cache.baking.contains(back);
}

void StillDecorations::clear() {
    StillCache& cache = stillCache();
    while (!cache.order.empty()) {
        dropStill(cache, cache.order.begin());
    }
    cache.baking.clear();
    cache.drawHere.clear();
    cache.rebakes.clear();
    ++cache.generation;
}

int StillDecorations::count() {
    return int(stillCache().order.size());
}

qint64 StillDecorations::bytes() {
    return stillCache().bytes;
}

QStringList StillDecorations::keys() {
    QStringList keys;
    for (const auto& entry : stillCache().order) {
        keys << entry.first;
    }
    return keys;
}

int StillDecorations::bakesOut() {
    return int(stillCache().baking.size());
}

// ---- DecorationFrames ----

namespace {

// A clear image of `size`, `reuse`'s own pixels when it has that size and nobody else holds it.
QImage clearImage(QImage& reuse, QSize size) {
    QImage image;
    if (reuse.size() == size && reuse.isDetached()) {
        image = std::move(reuse);
    } else {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    reuse = QImage();
    image.fill(0);
    return image;
}

}  // namespace

// Both passes at one time into the images of the frame shown before, where they fit. Reads only what
// it is given, so it may run on a worker.
struct DecorationFrames::Render {
    static Frame draw(const AvatarArtPair& arts, Frame spare, double radius, const Place& place, double t) {
        Frame made;
        for (const bool front : {false, true}) {
            QImage& image = front ? made.front : made.back;
            image = clearImage(front ? spare.front : spare.back, place.pixels);
            image.setDevicePixelRatio(place.imageRatio);
            canvas::RasterCanvas raster(image);
            if (place.scale != place.imageRatio) {
                raster.scale(place.scale / place.imageRatio);
            }
            raster.translate(-place.origin.x(), -place.origin.y());
            paintDecorationPass(raster, place.centre, arts.border.get(), arts.effect.get(), front, radius, t,
                                t);
        }
        return made;
    }
};

DecorationFrames::DecorationFrames(const FrameStamps::Decoration& d)
    : radius_(d.radius), frames_(std::make_unique<FrameAhead<Frame>>()) {
    AvatarArtPair own{borderArtFor(d.borderId), avatarEffectArtFor(d.effectId)};
    if (sameKind(own.border, d.shared.border) && sameKind(own.effect, d.shared.effect)) {
        arts_ = std::move(own);
        ahead_ = (!arts_.border || arts_.border->drawsOnWorkers()) &&
                 (!arts_.effect || arts_.effect->drawsOnWorkers());
    } else {
        arts_ = d.shared;
        ahead_ = false;
    }
}

DecorationFrames::~DecorationFrames() = default;

quint64 DecorationFrames::inputsOf(const Place& place) {
    return qHashMulti(0, place.centre.x(), place.centre.y(), place.origin.x(), place.origin.y(), place.scale,
                      place.imageRatio, place.pixels.width(), place.pixels.height());
}

bool DecorationFrames::outIsLater(std::optional<double> out, double t) {
    // A render out for a time just after this one is the next frame's (started while this time was
    // painted): it stays out.
    return out && *out > t + ahead::kSameTime && *out <= t + 1;
}

bool DecorationFrames::keepsShown(double t, bool later, double late) const {
    // While the frame out is of a later time, the one shown stays shown for a time up to `late` after
    // its own: the clock stepped less than the frame out was drawn for.
    const double behind = t - t_;
    return t_ == t || (later && behind > 0 && behind <= late);
}

DecorationFrames::Shown DecorationFrames::show(double t, const Place& place, bool drawHere, double late) {
    const quint64 inputs = inputsOf(place);
    const quint64 ready = ShaderImages::instance().readyCount();
    const std::optional<double> out = frames_->pending();
    const bool later = outIsLater(out, t);
    if (!shown_.front.isNull() && inputs_ == inputs && place_ == place && (complete_ || readyAt_ == ready) &&
        keepsShown(t, later, late)) {
        return Shown::kept;
    }
    Frame frame;
    Shown source = Shown::ahead;
    bool complete = true;
    if (std::optional<Frame> taken = later ? std::nullopt : frames_->take(t, inputs, late)) {
        frame = std::move(*taken);
    } else if (drawHere) {
        const ahead::RenderScope scope(ahead::RenderScope::Kind::here);
        // A render still out (the later one, kept for its step) draws with these very arts: no worker
        // draws with them meanwhile.
        frames_->paused([&] { frame = Render::draw(arts_, std::move(spare_), radius_, place, t); });
        complete = scope.complete();
        source = Shown::here;
    } else {
        // What was shown is not this frame: it goes, and its images are drawn into next.
        if (!shown_.front.isNull()) {
            spare_ = std::exchange(shown_, Frame{});
            ++shownSerial_;
        }
        return Shown::none;
    }
    spare_ = std::exchange(shown_, std::move(frame));
    ++shownSerial_;
    t_ = t;
    inputs_ = inputs;
    place_ = place;
    complete_ = complete;
    readyAt_ = ready;
    return source;
}

void DecorationFrames::compose(Canvas& canvas, bool front) const {
    const QImage& image = front ? shown_.front : shown_.back;
    if (image.isNull()) {
        return;
    }
    const QSizeF pixels(place_.pixels);
    Paint paint;
    paint.filterQuality = canvas::FilterQuality::Low;
    canvas.drawImageRect(image, QRectF(QPointF(0, 0), pixels), QRectF(place_.origin, pixels / place_.scale),
                         paint);
}

void DecorationFrames::compose(QPainter& painter, bool front) const {
    const QImage& image = front ? shown_.front : shown_.back;
    if (image.isNull()) {
        return;
    }
    const QSizeF pixels(place_.pixels);
    // As the canvas lays an image: over what is there, filtered where it does not fall on whole pixels.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas::drawImageOnPixels(painter, QRectF(place_.origin, pixels / place_.scale), image,
                              QRectF(QPointF(0, 0), pixels), false);
    painter.restore();
}

void DecorationFrames::startNext(double t, double next, const Place& place) {
    if (next == t) {
        return;
    }
    startAt(next, place);
}

void DecorationFrames::startAt(double t, const Place& place) {
    if (!ahead_ || !ahead::enabled() || frames_->busy()) {
        return;
    }
    // Painters that size their images by the window's pixel ratio read the UI thread's there.
    // The frame shown, which nothing draws into while it is shown (a later frame is drawn into the
    // images shown before it), goes along for the worker to read where the new one differs from it.
    Frame was;
    if (place == place_ && !shown_.front.isNull()) {
        was.back = shown_.back;
        was.front = shown_.front;
    }
    frames_->start(t, inputsOf(place),
                   [arts = arts_, spare = std::move(spare_), radius = radius_, place, was = std::move(was),
                    after = shownSerial_, window = PictureImages::windowRatio()](double at) mutable {
                       const PictureImages::WorkerRatio ratio(window);
                       Frame made = Render::draw(arts, std::move(spare), radius, place, at);
                       if (!was.front.isNull()) {
                           made.moved = Frame::Moved{after, changedPixels(was, made)};
                       }
                       return made;
                   });
}

QRect DecorationFrames::changedPixels(const Frame& was, const Frame& now) {
    const QSize size = was.front.size();
    QRect pixels;
    for (const bool front : {false, true}) {
        const QImage& a = front ? was.front : was.back;
        const QImage& b = front ? now.front : now.back;
        if (a.size() != size || b.size() != size || b.format() != a.format() ||
            a.format() != QImage::Format_ARGB32_Premultiplied) {
            return QRect(QPoint(0, 0), size.expandedTo(b.size()));
        }
        pixels |= ringpx::changedBounds(a, b);
    }
    return pixels;
}

QRect DecorationFrames::unitsOf(const QRect& pixels) const {
    if (pixels.isEmpty()) {
        return {};
    }
    // One rectangle: a clip of one keeps the engine's quick paths (under a clip of several, its fills
    // and image copies wake its threads). Grown by a device pixel on every side for the pixels an
    // image laid off whole pixels filters a changed one into, and for a pixel the surface's rounding
    // of the area cuts.
    const QRectF grown = QRectF(pixels).adjusted(-1, -1, 1, 1);
    return QRectF(place_.origin + grown.topLeft() / place_.scale, grown.size() / place_.scale)
        .toAlignedRect();
}

std::optional<QRect> DecorationFrames::changeAhead(double t) const {
    // Checked against a whole repaint on a surface of one device pixel per unit only.
    if (shown_.front.isNull() || shown_.back.isNull() || place_.scale != 1 || place_.imageRatio != 1) {
        return std::nullopt;
    }
    const Frame* next = frames_->peek(t, inputsOf(place_));
    if (next == nullptr) {
        return std::nullopt;
    }
    return unitsOf(next->moved && next->moved->after == shownSerial_ ? next->moved->pixels
                                                                     : changedPixels(shown_, *next));
}

std::optional<QRect> DecorationFrames::stepChange(double t, double late) {
    if (shown_.front.isNull() || shown_.back.isNull()) {
        return std::nullopt;
    }
    // As `show` (without drawing here) decides what the paint at `t` shows.
    const bool fresh = complete_ || readyAt_ == ShaderImages::instance().readyCount();
    if (!fresh) {
        return std::nullopt;  // drawn again with what arrived
    }
    const std::optional<double> out = frames_->pending();
    const bool later = outIsLater(out, t);
    if (keepsShown(t, later, late)) {
        return QRect();
    }
    if (!out || later || *out > t + ahead::kSameTime || *out < t - late - ahead::kSameTime) {
        return std::nullopt;
    }
    // The frame the paint will take, waited for here rather than there, with where it differs from
    // the one shown as the worker that drew it after that one read it.
    frames_->wait();
    const Frame* next = frames_->peek(*out, inputs_);
    if (next == nullptr || !next->moved || next->moved->after != shownSerial_) {
        return std::nullopt;
    }
    return unitsOf(next->moved->pixels);
}

void DecorationFrames::settle() {
    frames_->settle();
}

bool DecorationFrames::busy() const {
    return frames_->busy();
}

const QImage& DecorationFrames::shownImage(bool front) const {
    return front ? shown_.front : shown_.back;
}

// ---- FrameStamps ----

namespace {

struct Stamp {
    explicit Stamp(const FrameStamps::Decoration& d) : frames(d) {}
    int side = 0;
    DecorationFrames frames;
};

struct StampCache {
    std::list<std::pair<QString, std::shared_ptr<Stamp>>> order;  // least recently used first
    QHash<QString, decltype(order)::iterator> index;
    qint64 bytes = 0;
    qint64 renders = 0;
    qint64 takenAhead = 0;
};

StampCache& stampCache() {
    static StampCache cache;
    return cache;
}

// What one decoration holds: two images shown and two spare, of `side` squared.
qint64 stampBytes(int side) {
    return 4 * qint64(side) * side * 4;
}

QString stampKey(const FrameStamps::Decoration& d, QPointF centre, double deviceScale) {
    return StillDecorations::fullKey(idText(d.borderId) + QLatin1Char('+') + idText(d.effectId), centre,
                                     d.radius, deviceScale);
}

}  // namespace

void FrameStamps::draw(Canvas& canvas, const Decoration& decoration, bool front, double t,
                       std::optional<double> next, QPointF centre, double pixelRatio) {
    drawWith(canvas.getTransform(), [&](const DecorationFrames& frames) { frames.compose(canvas, front); },
             decoration, front, t, next, centre, pixelRatio, {});
}

void FrameStamps::draw(QPainter& painter, const Decoration& decoration, bool front, double t,
                       std::optional<double> next, QPointF centre, double pixelRatio,
                       const std::function<void()>& untilAhead) {
    drawWith(
        painter.worldTransform(), [&](const DecorationFrames& frames) { frames.compose(painter, front); },
        decoration, front, t, next, centre, pixelRatio, untilAhead);
}

void FrameStamps::drawWith(const QTransform& m, const std::function<void(const DecorationFrames&)>& compose,
                           const Decoration& decoration, bool front, double t, std::optional<double> next,
                           QPointF centre, double pixelRatio, const std::function<void()>& untilAhead) {
    StampCache& cache = stampCache();
    const double s = std::hypot(m.m11(), m.m12());
    const double radius = decoration.radius;
    const double c = decorationHalf(radius);
    const double d = pixelRatio * s;
    const double side = std::ceil(2 * c * d);
    if (!(side > 0) || !std::isfinite(side) || side > 4096) {
        return;
    }
    const int e = int(side);
    const QString full = stampKey(decoration, centre, d);
    auto it = cache.index.find(full);
    if (it == cache.index.end()) {
        auto made = std::make_shared<Stamp>(decoration);
        made->side = e;
        cache.order.emplace_back(full, std::move(made));
        it = cache.index.insert(full, std::prev(cache.order.end()));
        cache.bytes += stampBytes(e);
    } else {
        cache.order.splice(cache.order.end(), cache.order, it.value());
    }
    // Held here: a painter may start a load whose end clears every frame while it draws.
    const std::shared_ptr<Stamp> held = cache.order.back().second;
    DecorationFrames& frames = held->frames;
    const DecorationFrames::Place place{centre, QPointF(centre.x() - c, centre.y() - c), d, QSize(e, e)};
    // The first frame of rows that show their still meanwhile is drawn ahead, for the clock's next
    // step, or for this time while the clock's next step is not known, sent as the front pass paints
    // (so the back pass before it showed the still too) and shown from the paint after.
    const bool prime = untilAhead && !frames.shows() && frames.drawsAhead() && ahead::enabled();
    // As a view's passes do: a frame made for a step the clock skipped (the UI thread was late) shows
    // for this one, and the one shown stays while a later one is being drawn; drawing this step here
    // would make the UI thread later still, for a frame about as late.
    const DecorationFrames::Shown shown = frames.show(t, place, !prime, ahead::kLateWithin);
    switch (shown) {
        case DecorationFrames::Shown::ahead:
            ++cache.takenAhead;
            break;
        case DecorationFrames::Shown::here:
            ++cache.renders;
            break;
        case DecorationFrames::Shown::kept:
        case DecorationFrames::Shown::none:
            break;
    }
    // Drawn before the eviction below, which never drops the entry just used.
    if (shown == DecorationFrames::Shown::none && untilAhead) {
        untilAhead();
    } else {
        compose(frames);
    }
    if (next && cache.index.contains(full)) {
        frames.startNext(t, *next, place);
    } else if (prime && front && shown == DecorationFrames::Shown::none && cache.index.contains(full)) {
        frames.startAt(t, place);
    }
    while ((int(cache.order.size()) > kCapacity || cache.bytes > kBudgetBytes) && cache.order.size() > 1) {
        cache.bytes -= stampBytes(cache.order.front().second->side);
        cache.index.remove(cache.order.front().first);
        cache.order.pop_front();
    }
}

void FrameStamps::clear() {
    StampCache& cache = stampCache();
    cache.index.clear();
    cache.order.clear();
    cache.bytes = 0;
}

int FrameStamps::count() {
    return int(stampCache().order.size());
}

qint64 FrameStamps::renders() {
    return stampCache().renders;
}

qint64 FrameStamps::takenAhead() {
    return stampCache().takenAhead;
}

bool FrameStamps::drawsAhead(const Decoration& decoration, QPointF centre, double deviceScale) {
    StampCache& cache = stampCache();
    auto it = cache.index.find(stampKey(decoration, centre, deviceScale));
    return it != cache.index.end() && it.value()->second->frames.drawsAhead();
}

std::optional<QRectF> FrameStamps::stepRect(const Decoration& decoration, QPointF centre, double deviceScale,
                                            double seconds) {
    StampCache& cache = stampCache();
    auto it = cache.index.find(stampKey(decoration, centre, deviceScale));
    if (it == cache.index.end()) {
        return std::nullopt;
    }
    const std::optional<QRect> change = it.value()->second->frames.stepChange(seconds, ahead::kLateWithin);
    if (!change) {
        return std::nullopt;
    }
    if (change->isEmpty()) {
        return QRectF(centre - QPointF(0.5, 0.5), QSizeF(1, 1));
    }
    return QRectF(*change);
}

}  // namespace zt::cosmetics
