#include "core/cosmetics/nameplate_art.h"

#include <immintrin.h>

#include <QLocale>
#include <QMutex>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <stdexcept>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/moon_night.h"
#include "core/cosmetics/nameplates_earth.h"
#include "core/cosmetics/nameplates_meadow.h"
#include "core/cosmetics/nameplates_more.h"
#include "core/cosmetics/nameplates_more_b.h"
#include "core/cosmetics/nameplates_neon.h"
#include "core/cosmetics/nameplates_ornate.h"
#include "core/cosmetics/nameplates_reef.h"
#include "core/cosmetics/nameplates_sky.h"
#include "core/cosmetics/nameplates_village.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/cpu_lanes.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/shader.h"

namespace zt {

namespace {

// The plates of the nameplate issues join by setting `make` of their row.
constexpr BuiltInPlate kPlates[] = {
    {"nameplate.aurora", "AuroraVeilPlate", 0xFF060E1Cu, 0.7, true, 2.4, true,
     &cosmetics::makeAuroraVeilPlate},
    {"nameplate.sakura", "SakuraBreezePlate", 0xFFFFF3F7u, 0.8, false, 2.4, false,
     &cosmetics::makeSakuraBreezePlate},
    {"nameplate.hearth", "HearthfirePlate", 0xFF120806u, 0.7, true, 2.4, true,
     &cosmetics::makeHearthfirePlate},
    {"nameplate.synthwave", "SynthwavePlate", 0xFF110524u, 0.7, true, 2.4, true,
     &cosmetics::makeSynthwavePlate},
    {"nameplate.nebula", "NebulaDriftPlate", 0xFF07061Au, 0.7, true, 2.4, true,
     &cosmetics::makeNebulaDriftPlate},
    {"nameplate.tide", "MoonlitTidePlate", 0xFF08142Au, 0.7, true, 2.4, true,
     &cosmetics::makeMoonlitTidePlate},
    {"nameplate.velvet", "RoyalVelvetPlate", 0xFF1A0510u, 0.7, true, 2.4, true,
     &cosmetics::makeRoyalVelvetPlate},
    {"nameplate.glacier", "GlacierPlate", 0xFFEAF4FCu, 0.82, false, 2.4, false, &cosmetics::makeGlacierPlate},
    {"nameplate.hollow", "HauntedHollowPlate", 0xFF0E0918u, 0.7, true, 2.4, false,
     &cosmetics::makeHauntedHollowPlate},
    {"nameplate.cloudsea", "SeaOfCloudsPlate", 0xFFEFF3FAu, 0.82, false, 2.4, false,
     &cosmetics::makeSeaOfCloudsPlate},
    {"nameplate.dragonhide", "DragonhidePlate", 0xFF04120Eu, 0.7, true, 2.4, true,
     &cosmetics::makeDragonhidePlate},
    {"nameplate.village", "WinterVillagePlate", 0xFF0C1428u, 0.7, true, 2.4, true,
     &cosmetics::makeWinterVillagePlate},
    {"nameplate.reef", "SunkenReefPlate", 0xFF052530u, 0.7, true, 2.4, true, &cosmetics::makeSunkenReefPlate},
    {"nameplate.meadow", "SummerMeadowPlate", 0xFFFAF2E2u, 0.82, false, 2.4, false,
     &cosmetics::makeSummerMeadowPlate},
    {"nameplate.neonalley", "NeonAlleyPlate", 0xFF0B0915u, 0.7, true, 2.4, true,
     &cosmetics::makeNeonAlleyPlate},
    {"nameplate.inkpeaks", "InkPeaksPlate", 0xFFF2EFE6u, 0.85, false, 15, false,
     &cosmetics::makeInkPeaksPlate},
    {"nameplate.midnightsparks", "MidnightSparksPlate", 0xFF070E2Eu, 0.7, true, 1.4, false,
     &cosmetics::makeMidnightSparksPlate},
};

// One decimal, always: "320.0".
QString oneDecimal(double v) {
    return QString::number(v, 'f', 1);
}

// The shortest form that reads back, with at least one digit after the point: 1.0, 1.5, 2.625.
QString shortestRatio(double v) {
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && std::isfinite(v)) {
        text += QStringLiteral(".0");
    }
    return text;
}

struct PlateCache {
    std::list<std::pair<QString, QImage>> order;  // oldest first
    QHash<QString, std::list<std::pair<QString, QImage>>::iterator> index;
    // Plates drawing ahead on workers share the rasters with the UI thread.
    mutable QMutex lock;

    QImage get(const QString& key, const std::function<QImage()>& make, int capacity) {
        {
            const QMutexLocker locked(&lock);
            if (std::optional<QImage> hit = find(key)) {
                return *hit;
            }
        }
        // Drawn unlocked: a raster takes milliseconds, which another thread must not wait for.
        QImage made = make();
        const QMutexLocker locked(&lock);
        if (std::optional<QImage> hit = find(key)) {
            return *hit;
        }
        order.emplace_back(key, std::move(made));
        index.insert(key, std::prev(order.end()));
        while (int(order.size()) > capacity) {
            index.remove(order.front().first);
            order.pop_front();
        }
        return order.back().second;
    }
    std::optional<QImage> find(const QString& key) {
        if (const auto found = index.constFind(key); found != index.constEnd()) {
            order.splice(order.end(), order, *found);
            return order.back().second;
        }
        return std::nullopt;
    }
    bool contains(const QString& key) const {
        const QMutexLocker locked(&lock);
        return index.contains(key);
    }
    int size() const {
        const QMutexLocker locked(&lock);
        return int(order.size());
    }
    void clear() {
        const QMutexLocker locked(&lock);
        order.clear();
        index.clear();
    }
};

PlateCache& plateCache() {
    static PlateCache cache;
    return cache;
}

PlateCache& frameCache() {
    static PlateCache* cache = [] {
        auto* frames = new PlateCache;
        // New sprites change how plates that draw with them look.
        QObject::connect(&cosmetics::ShaderImages::instance(), &cosmetics::ShaderImages::ready,
                         [frames] { frames->clear(); });
        return frames;
    }();
    return *cache;
}

int pixels(double logical, double ratio) {
    const double n = std::ceil(logical * ratio);
    return std::isfinite(n) ? std::max(1, int(std::min(n, 16384.0))) : 1;
}

}  // namespace

// ---- PlateShape ----

double PlateShape::scale() const {
    return std::clamp(height() / 64.0, 0.6, 1.6);
}

double PlateShape::unit() const {
    return std::min(0.13 * width(), height());
}

QRectF PlateShape::controls() const {
    return QRectF(QPointF(width() - 76, 0.1 * height()), QPointF(width(), 0.9 * height()));
}

// ---- NameplateArt ----

NameplateArt::~NameplateArt() = default;

QString NameplateArt::layerKey(const PlateShape& shape, const QString& layer, QSizeF size) const {
    return cacheKey() + QLatin1Char('|') + layer + QLatin1Char('|') + oneDecimal(shape.width()) +
           QLatin1Char('x') + oneDecimal(shape.height()) + QLatin1Char('|') + oneDecimal(size.width()) +
           QLatin1Char('x') + oneDecimal(size.height()) + QLatin1Char('@') + shortestRatio(shape.pixelRatio);
}

QImage NameplateArt::texture(const PlateShape& shape, const QString& layer, QSizeF size,
                             const PlateDraw& draw) const {
    const double ratio = shape.pixelRatio;
    return PlateImages::get(layerKey(shape, layer, size), [&] { return rasterise(size, draw, ratio); });
}

QImage NameplateArt::stillImage(const PlateShape& shape) {
    return texture(shape, QStringLiteral("still"), shape.size,
                   [this, &shape](canvas::Canvas& canvas) { paintStill(canvas, shape); });
}

std::shared_ptr<const cosmetics::ShaderImage> NameplateArt::shaderTexture(const PlateShape& shape,
                                                                          const QString& layer, QSizeF size,
                                                                          const PlateDraw& draw) const {
    const double ratio = shape.pixelRatio;
    return cosmetics::ShaderImages::instance().get(layerKey(shape, layer, size), pixels(size.width(), ratio),
                                                   pixels(size.height(), ratio),
                                                   [ratio, draw](canvas::Canvas& canvas) {
                                                       canvas.scale(ratio, ratio);
                                                       draw(canvas);
                                                   });
}

// ---- The table and the registry ----

std::span<const BuiltInPlate> builtInPlates() {
    return kPlates;
}

const BuiltInPlate* builtInPlate(const QString& id) {
    for (const BuiltInPlate& row : kPlates) {
        if (id == QLatin1String(row.id)) {
            return &row;
        }
    }
    return nullptr;
}

TablePlate::TablePlate(const char* id) : row_(builtInPlate(QLatin1String(id))) {
    if (row_ == nullptr) {
        throw std::logic_error(std::string("no plate row ") + id);
    }
}

QHash<QString, NameplateFactory>& debugNameplateArts() {
    static QHash<QString, NameplateFactory> arts;
    return arts;
}

std::unique_ptr<NameplateArt> nameplateArtFor(const std::optional<QString>& id) {
    if (id) {
        const auto debug = debugNameplateArts().constFind(*id);
        if (debug != debugNameplateArts().constEnd() && *debug) {
            return (*debug)();
        }
        const BuiltInPlate* row = builtInPlate(*id);
        if (row != nullptr && row->make != nullptr) {
            return row->make();
        }
    }
    return ArtItems::plate(id);
}

// ---- Rasters ----

QImage rasterise(QSizeF size, const PlateDraw& draw, double ratio) {
    canvas::PictureRecorder recorder;
    canvas::Canvas& recording = recorder.beginRecording();
    recording.scale(ratio, ratio);
    if (draw) {
        draw(recording);
    }
    const canvas::Picture picture = recorder.endRecording();
    QImage image = picture.toImage(pixels(size.width(), ratio), pixels(size.height(), ratio));
    if (image.isNull()) {
        // Too large to allocate: a transparent pixel keeps callers from drawing a null image.
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    return image;
}

void drawImageOver(canvas::Canvas& canvas, const QImage& image, const QRectF& target,
                   const canvas::Paint* paint) {
    if (image.isNull()) {
        return;
    }
    canvas::Paint medium;
    medium.filterQuality = canvas::FilterQuality::Medium;
    canvas.drawImageRect(image, QRectF(0, 0, image.width(), image.height()), target,
                         paint != nullptr ? *paint : medium);
}

QImage PlateImages::get(const QString& key, const std::function<QImage()>& make) {
    return plateCache().get(key, make, kCapacity);
}

bool PlateImages::contains(const QString& key) {
    return plateCache().contains(key);
}

int PlateImages::size() {
    return plateCache().size();
}

void PlateImages::clear() {
    plateCache().clear();
}

int PlateFrames::size() {
    return frameCache().size();
}

void PlateFrames::clear() {
    frameCache().clear();
}

NameplateArt::MovingLayer::MovingLayer() = default;
NameplateArt::MovingLayer::~MovingLayer() = default;

// ---- NameplatePainter ----

namespace {

// The plate's clip: its rounded outline, or its rectangle.
void clipPlate(canvas::Canvas& canvas, QSizeF size, double radius, bool rounded) {
    const QRectF plate(QPointF(0, 0), size);
    if (rounded) {
        canvas.clipRRect(canvas::RRect::fromRectAndRadius(plate, radius), canvas::ClipOp::Intersect, true);
    } else {
        canvas.clipRect(plate);
    }
}

// The pixels of `image` that are not clear, as a few rectangles: rows taken in bands, each band's
// runs of used columns (gaps of fewer than 24 columns bridged), and bands whose runs pair up merged.
// Laying only these changes no pixel: a clear pixel laid source-over leaves the one under it.
std::vector<QRect> usedRects(const QImage& image) {
    constexpr int kBand = 8;
    constexpr int kGap = 24;
    std::vector<QRect> out;
    std::vector<QRect> open;  // the last band's rectangles, growing down while the next band matches
    std::vector<char> column(size_t(image.width()));
    for (int top = 0; top < image.height(); top += kBand) {
        const int bottom = std::min(top + kBand, image.height());
        std::fill(column.begin(), column.end(), 0);
        for (int y = top; y < bottom; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                column[size_t(x)] |= row[x] != 0 ? 1 : 0;
            }
        }
        std::vector<QRect> runs;
        for (int x = 0; x < image.width();) {
            if (column[size_t(x)] == 0) {
                ++x;
                continue;
            }
            int end = x;
            for (int gap = 0, k = x; k < image.width() && gap < kGap; ++k) {
                if (column[size_t(k)] != 0) {
                    end = k;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            runs.emplace_back(QPoint(x, top), QPoint(end, bottom - 1));
            x = end + 1;
        }
        // A band whose runs pair with the open rectangles grows them where, widened to hold both, they
        // stay apart: the clear pixels that takes in cost far less to lay than another draw does (a
        // rounded plate's corners would start new rectangles at every band).
        bool same = runs.size() == open.size();
        for (size_t i = 0; same && i + 1 < runs.size(); ++i) {
            same = std::max(runs[i].right(), open[i].right()) < std::min(runs[i + 1].left(), open[i + 1].left());
        }
        if (same) {
            for (size_t i = 0; i < open.size(); ++i) {
                open[i].setLeft(std::min(open[i].left(), runs[i].left()));
                open[i].setRight(std::max(open[i].right(), runs[i].right()));
                open[i].setBottom(bottom - 1);
            }
        } else {
            out.insert(out.end(), open.begin(), open.end());
            open = std::move(runs);
        }
    }
    out.insert(out.end(), open.begin(), open.end());
    return out;
}

// Lays what `draw` paints over the plate (source-over) as one image kept in `cache`: drawn on a clear
// image under the canvas's device map moved to the image's corner by whole pixels (through the
// plate's clip when `clipped`), so laying it one to one gives the pixels of drawing it there (up to a
// rounding step); a draw through a clip is its source scaled by the clip's coverage, which the image
// then holds. Made again for a new map, size, corner radius, clip or look (`source`: the image it
// draws, by cache key). False where the canvas is not a raster canvas that only scales and moves;
// the caller draws then. `keepOverlay` makes (or finds) the image, null there, and `drawOverlay` lays
// it.
template <class Draw>
const NameplateArt::Overlay* keepOverlay(canvas::Canvas& canvas,
                                         std::unique_ptr<NameplateArt::Overlay>& cache, QSizeF size,
                                         double radius, bool clipped, bool clip, canvas::Color colour,
                                         double strength, qint64 source, const Draw& draw) {
    const std::optional<QTransform> device = plainDevice(canvas);
    if (!device) {
        return nullptr;
    }
    if (!cache) {
        cache = std::make_unique<NameplateArt::Overlay>();
    }
    NameplateArt::Overlay& o = *cache;
    if (o.image.isNull() || o.device != *device || o.size != size || o.radius != radius ||
        o.clipped != clipped || o.clip != clip || o.colour != colour || o.strength != strength ||
        o.source != source) {
        const QRect pixels = device->mapRect(QRectF(QPointF(-1, -1), size + QSizeF(2, 2))).toAlignedRect();
        if (pixels.isEmpty() || pixels.width() > 16384 || pixels.height() > 16384) {
            return nullptr;
        }
        o.image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        if (o.image.isNull()) {
            return nullptr;
        }
        o.image.fill(0);
        o.at = pixels.topLeft();
        o.device = *device;
        o.size = size;
        o.radius = radius;
        o.clipped = clipped;
        o.clip = clip;
        o.colour = colour;
        o.strength = strength;
        o.source = source;
        canvas::RasterCanvas onImage(o.image);
        onImage.transform(*device * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        if (clipped) {
            clipPlate(onImage, size, radius, clip);
        }
        draw(onImage);
        onImage.end();
        o.used = usedRects(o.image);
    }
    return &o;
}

void drawOverlay(canvas::Canvas& canvas, const NameplateArt::Overlay& o) {
    const QTransform back = o.device.inverted();
    for (const QRect& r : o.used) {
        canvas.drawImageRect(o.image, QRectF(r), back.mapRect(QRectF(r.translated(o.at))), canvas::Paint());
    }
}

template <class Draw>
bool layOverlay(canvas::Canvas& canvas, std::unique_ptr<NameplateArt::Overlay>& cache, QSizeF size,
                double radius, bool clipped, bool clip, canvas::Color colour, double strength, qint64 source,
                const Draw& draw) {
    const NameplateArt::Overlay* o =
        keepOverlay(canvas, cache, size, radius, clipped, clip, colour, strength, source, draw);
    if (o == nullptr) {
        return false;
    }
    drawOverlay(canvas, *o);
    return true;
}

// An image over device pixels (`at`: the one under its top-left) to lay source-over one to one.
struct LaidImage {
    const QImage* image;
    QPoint at;
};

// Pixel `s` laid source-over on `d` as the engine lays an image's pixel.
inline quint32 overPixel(quint32 s, quint32 d) {
    if (s >= 0xFF000000u) {
        return s;
    }
    return s == 0 ? d : canvas::sourceOver(s, d);
}

// Row `out` (pixels from..to, device columns) with the rows `rows` of the images (indexed by device
// column, each holding columns from..to) laid over it in their order, eight pixels at a time where
// they can be; an image whose eight pixels are all clear is skipped, all opaque stand alone. With
// `kept` (the row of the first image with the third laid over it where the first is opaque, clear
// elsewhere), eight pixels where the first is opaque and the second clear take the kept ones, which is
// what the three lay there. With `clearing`, the row of image `cleared` is left clear once read.
__attribute__((target("avx2"))) void overRow(quint32* out, const quint32* const* rows, int count,
                                             const quint32* kept, quint32* clearing, int cleared, int from,
                                             int to) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int x = from;
    for (; x + 7 <= to; x += 8) {
        auto* at = reinterpret_cast<__m256i*>(out + x);
        int i = 0;
        __m256i d;
        if (kept != nullptr) {
            // Kept pixels are opaque exactly where the first image is.
            const __m256i laid = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept + x));
            const __m256i layer = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[1] + x));
            if (_mm256_testc_si256(laid, opaque) && _mm256_testz_si256(layer, layer)) {
                _mm256_storeu_si256(at, laid);
                continue;
            }
            // The three laid in turn (laying a clear pixel leaves the one under it, an opaque one
            // stands, as laying them one by one does), but for an opaque first, which stands, and a
            // clear third: both hold over wide stretches, where the branches are foreseen.
            const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[0] + x));
            d = _mm256_testc_si256(laid, opaque) ? under : sourceOverPixels(under, _mm256_loadu_si256(at));
            d = sourceOverPixels(layer, d);
            const __m256i over = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2] + x));
            if (!_mm256_testz_si256(over, over)) {
                d = sourceOverPixels(over, d);
            }
            _mm256_storeu_si256(at, d);
            if (cleared == 1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(clearing + x), zero);
            }
            continue;
        }
        d = _mm256_loadu_si256(at);
        for (; i < count; ++i) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[i] + x));
            if (_mm256_testz_si256(s, s)) {
                continue;
            }
            // Every alpha 255: the eight stand as they are.
            d = _mm256_testc_si256(s, opaque) ? s : sourceOverPixels(s, d);
            if (i == cleared) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(clearing + x), zero);
            }
        }
        _mm256_storeu_si256(at, d);
    }
    for (; x <= to; ++x) {
        quint32 d = out[x];
        for (int i = 0; i < count; ++i) {
            d = overPixel(rows[i][x], d);
        }
        out[x] = d;
        if (cleared >= 0) {
            clearing[x] = 0;
        }
    }
}

// The images laid source-over in their order on a raster canvas, as drawing each one to one on the
// device pixels (`device`: the canvas's map to them) lays it, in one pass over the canvas's pixels:
// each pixel read and written once instead of once an image, with the same sums. False, and nothing
// laid, where the canvas is not a raster canvas whose pixels are the device's moved by whole pixels,
// its clip is not of whole-pixel rectangles (written back through an anti-aliased clip once, the pixels
// would not be those of each image laid through it), or the processor lacks the wide lanes.
// With `kept` (over the pixels of the first and third images, which must then be over the same ones),
// the first with the third laid over it (`overRow`). With `clear` (the second image's pixels, which
// no one else holds), its pixels are left clear once laid, and `clearedAll` tells whether that is all
// of them (all were inside the canvas's clip).
bool composeOver(canvas::Canvas& canvas, const QTransform& device, std::span<const LaidImage> images,
                 const QImage* kept = nullptr, uchar* clear = nullptr, bool* clearedAll = nullptr) {
    const bool wide = hasAvx2();
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
    if (!wide || raster == nullptr || !raster->clipsOnWholePixels() || images.size() > 4) {
        return false;
    }
    const QTransform composed = raster->pixelMatrix();
    const QPointF shift(composed.dx() - device.dx(), composed.dy() - device.dy());
    if (composed.type() > QTransform::TxScale || composed.m11() != device.m11() ||
        composed.m22() != device.m22() || shift.x() != std::round(shift.x()) ||
        shift.y() != std::round(shift.y())) {
        return false;
    }
    const QPoint by = shift.toPoint();
    if ((clear != nullptr && (images.size() < 2 || clear != images[1].image->constBits())) ||
        (kept != nullptr &&
         (images.size() != 3 || images[0].at != images[2].at ||
          images[0].image->size() != images[2].image->size() || kept->size() != images[0].image->size()))) {
        return false;
    }
    if (clearedAll != nullptr) {
        *clearedAll = false;
    }
    QRect region;
    for (const LaidImage& laid : images) {
        if (laid.image->format() != QImage::Format_ARGB32_Premultiplied) {
            return false;
        }
        region = region.united(QRect(laid.at, laid.image->size()));
    }
    const auto compose = [&](QImage& pixels, QPoint topLeft) {
        // The pixels' device columns and rows.
        const QRect cut(topLeft - by, pixels.size());
        const QRect clearBox = clear != nullptr ? QRect(images[1].at, images[1].image->size()) : QRect();
        const qsizetype clearStride = clear != nullptr ? images[1].image->bytesPerLine() : 0;
        if (clearedAll != nullptr && clear != nullptr) {
            *clearedAll = cut.contains(clearBox);
        }
        for (int y = cut.top(); y <= cut.bottom(); ++y) {
            auto* out = reinterpret_cast<quint32*>(pixels.scanLine(y - cut.top())) - cut.left();
            // The images on the row, and the columns all of them hold; past those, each pixel takes
            // the images that hold it.
            const quint32* rows[4];
            int count = 0;
            int from = cut.left();
            int to = cut.right();
            // The cleared image's row (by device column) and its place among the row's images.
            quint32* clearing = nullptr;
            int cleared = -1;
            for (const LaidImage& laid : images) {
                const QRect box(laid.at, laid.image->size());
                if (y < box.top() || y > box.bottom() || box.right() < cut.left() ||
                    box.left() > cut.right()) {
                    continue;
                }
                if (clear != nullptr && &laid == &images[1]) {
                    clearing = reinterpret_cast<quint32*>(clear + clearStride * (y - box.top())) - box.left();
                    cleared = count;
                }
                rows[count++] =
                    reinterpret_cast<const quint32*>(laid.image->constScanLine(y - box.top())) - box.left();
                from = std::max(from, box.left());
                to = std::min(to, box.right());
            }
            if (count == 0) {
                continue;
            }
            const auto single = [&](int x) {
                quint32 d = out[x];
                for (const LaidImage& laid : images) {
                    const QRect box(laid.at, laid.image->size());
                    if (box.contains(x, y)) {
                        d = overPixel(reinterpret_cast<const quint32*>(
                                          laid.image->constScanLine(y - box.top()))[x - box.left()],
                                      d);
                    }
                }
                out[x] = d;
                if (clearing != nullptr && clearBox.contains(x, y)) {
                    clearing[x] = 0;
                }
            };
            for (int x = cut.left(); x < std::min(from, cut.right() + 1); ++x) {
                single(x);
            }
            if (from <= to) {
                const quint32* keptRow =
                    kept != nullptr && count == 3
                        ? reinterpret_cast<const quint32*>(kept->constScanLine(y - images[0].at.y())) -
                              images[0].at.x()
                        : nullptr;
                overRow(out, rows, count, keptRow, clearing, cleared, from, to);
            }
            for (int x = std::max(to + 1, from); x <= cut.right(); ++x) {
                single(x);
            }
        }
    };
    // By reference: the closure would otherwise be copied onto the heap at every frame.
    raster->composePixels(region.translated(by), std::ref(compose));
    return true;
}

}  // namespace

NameplatePainter::NameplatePainter(NameplateArt& art, const CosmeticClock* clock, bool animating,
                                   double radius, bool clip, double pixelRatio)
    : art_(&art),
      clock_(clock),
      animating_(animating),
      radius_(radius),
      clip_(clip),
      pixelRatio_(pixelRatio),
      scrim_(canvas::Paint::fill()),
      rim_(canvas::Paint::stroke(1)) {}

NameplatePainter::NameplatePainter(NameplateArt& art, std::optional<double> seconds, double radius, bool clip,
                                   double pixelRatio)
    : NameplatePainter(art, nullptr, seconds.has_value(), radius, clip, pixelRatio) {
    seconds_ = seconds;
}

double NameplatePainter::time() const {
    if (!animating_) {
        return art_->stillTime();
    }
    if (seconds_) {
        return *seconds_;
    }
    return clock_ != nullptr ? clock_->value() : art_->stillTime();
}

double NameplatePainter::scrimEnd(double width) {
    return std::min(0.8 * width, 430.0);
}

void NameplatePainter::paint(canvas::Canvas& canvas, QSizeF size) {
    paintInside(canvas, size);
    paintRim(canvas, size);
}

void NameplatePainter::paintInside(canvas::Canvas& canvas, QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0) || !(h > 0)) {
        return;
    }
    const QRectF plate(0, 0, w, h);
    const PlateShape shape{size, radius_, pixelRatio_};
    const double t = time();
    const canvas::Color c = art_->calm();
    const double s = art_->calmStrength();
    const QImage still = art_->stillImage(shape);
    const auto scrim = [&](canvas::Canvas& on) {
        scrim_.shader = canvas::Shader::linear(
            QPointF(0, h / 2), QPointF(scrimEnd(w), h / 2),
            {c.withOpacity(s), c.withOpacity(0.75 * s), c.withOpacity(0.3 * s), c.withOpacity(0)},
            {0, 0.45, 0.8, 1});
        on.drawRect(plate, scrim_);
    };
    const bool layered = art_->layered();
    const auto moving = [&] {
        if (layered) {
            canvas.saveLayer(plate, canvas::Paint());
        }
        art_->paintMoving(canvas, shape, t);
        if (layered) {
            canvas.restore();
        }
    };
    // The still and the scrim are one draw each through the clip: each is laid as an image drawn
    // through it once, and a layered moving layer is drawn into an image of the plate's own, so only
    // the moving parts are drawn through the clip at every frame (a large draw through a rounded clip
    // costs several times one laid on whole pixels, and a fresh layer more).
    // On a raster canvas the three images are laid in one pass over its pixels.
    if (const NameplateArt::Overlay* laidStill =
            keepOverlay(canvas, art_->stillOverlay_, size, radius_, true, clip_, 0, 0, still.cacheKey(),
                        [&](canvas::Canvas& on) { drawImageOver(on, still, plate); })) {
        NameplateArt::MovingLayer* layer = layered ? paintMovingLayer(canvas, shape, t) : nullptr;
        if (layer != nullptr) {
            const NameplateArt::Overlay* laidScrim =
                keepOverlay(canvas, art_->scrimOverlay_, size, radius_, true, clip_, c, s, 0, scrim);
            if (laidScrim != nullptr) {
                const LaidImage images[] = {{&laidStill->image, laidStill->at},
                                            {&layer->image, layer->at},
                                            {&laidScrim->image, laidScrim->at}};
                // The layer is left clear as it is laid, so the next frame need not clear it.
                if (composeOver(canvas, laidStill->device, images, stillUnderScrim(*laidStill, *laidScrim),
                                layer->image.bits(), &layer->clear)) {
                    return;
                }
            }
        }
        drawOverlay(canvas, *laidStill);
        if (layer != nullptr) {
            const QTransform back = layer->device.inverted();
            canvas.drawImageRect(layer->view, QRectF(layer->view.rect()),
                                 back.mapRect(QRectF(QRect(layer->at, layer->view.size()))), canvas::Paint());
        } else {
            canvas.save();
            clipPlate(canvas, size, radius_, clip_);
            moving();
            canvas.restore();
        }
        if (!layOverlay(canvas, art_->scrimOverlay_, size, radius_, true, clip_, c, s, 0, scrim)) {
            canvas.save();
            clipPlate(canvas, size, radius_, clip_);
            scrim(canvas);
            canvas.restore();
        }
        return;
    }
    canvas.save();
    clipPlate(canvas, size, radius_, clip_);
    drawImageOver(canvas, still, plate);
    moving();
    scrim(canvas);
    canvas.restore();
}

const QImage* NameplatePainter::stillUnderScrim(const NameplateArt::Overlay& still,
                                                const NameplateArt::Overlay& scrim) {
    if (still.at != scrim.at || still.image.size() != scrim.image.size()) {
        return nullptr;
    }
    auto& kept = art_->stillUnderScrim_;
    if (!kept) {
        kept = std::make_unique<NameplateArt::StillUnderScrim>();
    }
    if (kept->image.isNull() || kept->still != still.image.cacheKey() ||
        kept->scrim != scrim.image.cacheKey()) {
        kept->image = QImage(still.image.size(), QImage::Format_ARGB32_Premultiplied);
        if (kept->image.isNull()) {
            return nullptr;
        }
        for (int y = 0; y < still.image.height(); ++y) {
            const auto* under = reinterpret_cast<const quint32*>(still.image.constScanLine(y));
            const auto* over = reinterpret_cast<const quint32*>(scrim.image.constScanLine(y));
            auto* out = reinterpret_cast<quint32*>(kept->image.scanLine(y));
            for (int x = 0; x < still.image.width(); ++x) {
                // Laid over an opaque pixel a pixel is opaque; clear, the kept pixel marks a still
                // pixel that is not.
                out[x] = under[x] >= 0xFF000000u ? overPixel(over[x], under[x]) : 0;
            }
        }
        kept->still = still.image.cacheKey();
        kept->scrim = scrim.image.cacheKey();
    }
    return &kept->image;
}

NameplateArt::MovingLayer* NameplatePainter::paintMovingLayer(canvas::Canvas& canvas, const PlateShape& shape,
                                                              double t) {
    const std::optional<QTransform> device = plainDevice(canvas);
    if (!device) {
        return nullptr;
    }
    const QRectF plate = shape.rect();
    auto& kept = art_->movingLayer_;
    if (!kept) {
        kept = std::make_unique<NameplateArt::MovingLayer>();
    }
    NameplateArt::MovingLayer& m = *kept;
    if (m.image.isNull() || m.device != *device || m.size != shape.size || m.radius != radius_ ||
        m.clip != clip_) {
        const QRect pixels = device->mapRect(plate).toAlignedRect();
        if (pixels.isEmpty() || pixels.width() > 16384 || pixels.height() > 16384) {
            return nullptr;
        }
        // The kept canvas paints on the image it replaces: it goes first.
        m.canvas.reset();
        m.view = QImage();
        m.image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        if (m.image.isNull()) {
            return nullptr;
        }
        m.at = pixels.topLeft();
        m.device = *device;
        m.size = shape.size;
        m.radius = radius_;
        m.clip = clip_;
        m.clear = false;
        // The clip's coverage, as it scales a draw through it: an opaque fill drawn through it.
        m.image.fill(0);
        {
            canvas::RasterCanvas onImage(m.image);
            onImage.transform(*device * QTransform::fromTranslate(-m.at.x(), -m.at.y()));
            clipPlate(onImage, shape.size, radius_, clip_);
            onImage.drawRect(plate.adjusted(-1, -1, 1, 1), canvas::Paint::fill(0xFFFFFFFFu));
        }
        m.edge.clear();
        const auto* bits = reinterpret_cast<const QRgb*>(m.image.constBits());
        const qint32 n = qint32(m.image.width()) * m.image.height();
        for (qint32 i = 0; i < n; ++i) {
            const int a = qAlpha(bits[i]);
            if (a > 0 && a < 255) {
                m.edge.emplace_back(i, quint8(a));
            }
        }
        // The layer as the canvas would open it over the plate: every clip of the plate applied. A fresh
        // painter draws without anti-aliasing until its first smooth draw, and lays its clip anew when that
        // changes: a clear draw first leaves it smooth before the clip is laid. Laying that clip is a good
        // part of a light plate's frame, so the canvas stays open on the image, each frame drawn inside a
        // save of it.
        m.view = QImage(m.image.constBits(), m.image.width(), m.image.height(), m.image.bytesPerLine(),
                        m.image.format());
        m.canvas = std::make_unique<canvas::RasterCanvas>(m.image);
        m.canvas->transform(*device * QTransform::fromTranslate(-m.at.x(), -m.at.y()));
        m.canvas->drawRect(QRectF(), canvas::Paint::fill(0x00000000u));
        clipPlate(*m.canvas, shape.size, radius_, clip_);
        m.canvas->clipRect(plate);
    }
    // The layer clear, as the canvas would open it (it is where the last frame laid it in one pass).
    if (!m.clear) {
        m.image.fill(0);
    }
    m.clear = false;
    const int base = m.canvas->saveCount();
    m.canvas->save();
    art_->paintMoving(*m.canvas, shape, t);
    m.canvas->restoreToCount(base);
    // Its composite through the clip, which scales each pixel by the clip's coverage; inside the
    // clip that is all of it, outside nothing was drawn.
    auto* bits = reinterpret_cast<quint32*>(m.image.bits());
    for (const auto& [i, a] : m.edge) {
        bits[i] = canvas::byteMul(bits[i], a);
    }
    return &m;
}

void NameplatePainter::paintPlain(canvas::Canvas& canvas, QSizeF size) {
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return;
    }
    const QRectF plate(QPointF(0, 0), size);
    const canvas::Paint calm = canvas::Paint::fill(art_->calm());
    canvas.save();
    clipPlate(canvas, size, radius_, clip_);
    canvas.drawRect(plate, calm);
    canvas.restore();
    paintRim(canvas, size);
}

void NameplatePainter::paintRim(canvas::Canvas& canvas, QSizeF size) {
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return;
    }
    const canvas::RRect rounded = canvas::RRect::fromRectAndRadius(QRectF(QPointF(0, 0), size), radius_);
    // Deflating keeps the radii at 0 or more.
    rim_.color = art_->isDark() ? 0x24FFFFFFu : 0x1A000000u;
    const auto rim = [&](canvas::Canvas& on) { on.drawRRect(rounded.deflated(0.5), rim_); };
    // Stroking a rounded rectangle costs more than laying its image.
    if (!layOverlay(canvas, art_->rimOverlay_, size, radius_, false, false, rim_.color, 0, 0, rim)) {
        rim(canvas);
    }
}

void NameplatePainter::paint(QPainter& painter, const QRectF& box) {
    const QSizeF size = box.size();
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return;
    }
    const QString key = art_->cacheKey() + u'|' + QString::number(size.width(), 'f', 1) + u'x' +
                        QString::number(size.height(), 'f', 1) + u'|' + QString::number(radius_, 'f', 1) +
                        (clip_ ? u'c' : u'r') + u'@' + QString::number(pixelRatio_, 'g', 4) + u'|' +
                        QString::number(time(), 'g', 12);
    const QImage frame = frameCache().get(
        key,
        [&] {
            QImage image(pixels(size.width(), pixelRatio_), pixels(size.height(), pixelRatio_),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(pixelRatio_);
            image.fill(Qt::transparent);
            canvas::RasterCanvas canvas(image);
            paint(canvas, size);
            canvas.end();
            return image;
        },
        PlateFrames::kCapacity);
    canvas::drawImageOnPixels(painter, box, frame);
}

bool NameplatePainter::shouldRepaint(const NameplatePainter& old) const {
    return art_ != old.art_ || animating_ != old.animating_ || radius_ != old.radius_ || clip_ != old.clip_ ||
           pixelRatio_ != old.pixelRatio_ || clock_ != old.clock_ || seconds_ != old.seconds_;
}

}  // namespace zt
