/*
 * Draws a die's face labels as white text in a grid, turns their alpha into a map of slopes and
 * ink, and keeps the finished atlases for reuse. A request first looks through the ready list; on
 * a miss it joins a flight named by the key's id, whose build records the labels, awaits the
 * relief baker and copies the bytes into an image. The ready list is ordered by use, oldest at the
 * front, and both lookups and inserts move entries to its back. The pixel work is split into row
 * bands, which run at the same time unless the caller is already a task of the global pool.
 */
#include "features/dice/presentation/painting/dice_glyph_atlas.h"

#include <qcoro/qcorofuture.h>

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "core/errors/app_exception.h"
#include "features/dice/presentation/painting/dice_face_atlas.h"
#include "libs/canvas/image_bytes.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/text.h"

namespace zt {

namespace {

// The floor of one keeps the row division in build from dividing by zero when a mesh has no faces.
int columnsFor(int faces) {
    return faces >= 5 ? 5 : std::max(faces, 1);
}

// Rounds to nearest, so a flat slope of 0.5 becomes 127.5 and is stored as 128.
uchar byteOf(double v) {
    return uchar(std::clamp(int(std::lround(255 * v)), 0, 255));
}

// Runs rows(from, to) over bands of `height` rows on the pool's workers (the calling thread takes a
// share) and returns when every band is done: each pixel is worked out as it would be row by row.
template <typename Rows>
void inRowBands(int height, Rows&& rows) {
    // Bands are half-open: a height of 150 gives 0–64, 64–128 and 128–150. Outside the pool they
    // run at the same time, so a callback may write only to its own rows.
    constexpr int kBand = 64;
    // A relief bake runs as a task of Qt's global pool; a band map nested in it waited for a free
    // thread of that same pool, which on one core it never got (its one thread was the bake itself),
    // while the UI thread's painter waited on that pool for its own fills: both hung. Inside a pool
    // task the bands run here, one after another.
    if (QThreadPool::globalInstance()->contains(QThread::currentThread())) {
        for (int y = 0; y < height; y += kBand) {
            rows(y, std::min(height, y + kBand));
        }
        return;
    }
    std::vector<int> starts;
    for (int y = 0; y < height; y += kBand) {
        starts.push_back(y);
    }
    // The call blocks until the last band is done, which is what keeps the reference to rows and
    // the starts list valid for the workers.
    QtConcurrent::blockingMap(starts,
                              [&rows, height](int from) { rows(from, std::min(height, from + kBand)); });
}

QFuture<QByteArray> defaultReliefBaker(GlyphReliefRequest request) {
    return QtConcurrent::run(
        [request = std::move(request)] { return DiceGlyphCache::bakeGlyphRelief(request); });
}

}  // namespace

ReliefBaker DiceGlyphCache::reliefBaker = defaultReliefBaker;

// Flights are told apart by this string and ready atlases by operator==, so a field added to the
// key has to appear here too, or two different keys would share one build. A missing face value
// leaves an empty part between two bars.
QString GlyphAtlasKey::id() const {
    return QString::number(sides) + u'|' + wireName(glyph) + u'|' +
           (faceValue ? QString::number(*faceValue) : QString()) + u'|' + QString::number(tile);
}

DiceGlyphCache& DiceGlyphCache::instance() {
    static DiceGlyphCache cache;
    return cache;
}

void DiceGlyphCache::resetForTests() {
    ready_.clear();
    flights_.clear();
    reliefBaker = defaultReliefBaker;
}

// Counts four bytes a pixel. Widening the width first makes the whole product 64-bit.
qint64 DiceGlyphCache::bytesHeld() const {
    qint64 sum = 0;
    for (const auto& [key, atlas] : ready_) {
        sum += qint64(atlas->image.width()) * atlas->image.height() * 4;
    }
    return sum;
}

// With 10 faces and 100 sides the step is 10: face 0 reads 10, and face 9 gives 100 % 100 = 0,
// which is turned into 100. A face value of 37 lands on face (37 − 1) % 10 = 6, which then reads
// 37 in place of 70.
QString DiceGlyphCache::labelForFace(const DiceMesh& mesh, const GlyphAtlasKey& key, int face) {
    const int f = mesh.faceCount();
    const int s = key.sides;
    int n = face + 1;
    if (f > 0 && f < s) {
        // Adding f before the second modulo keeps the index in range for values below 1: 0 maps to
        // face 9 of 10.
        if (key.faceValue && face == int(((qint64(*key.faceValue) - 1) % f + f) % f)) {
            return QString::number(*key.faceValue);
        }
        n = (n * (s / f)) % s;
        if (n == 0) {
            n = s;
        }
    }
    return QString::number(n);
}

// Two passes of 2r + 1 reads each give the same mean as a full square window at far less cost.
// Input shorter than w × h gives an empty result.
std::vector<float> DiceGlyphCache::boxBlur(const std::vector<float>& v, int w, int h, int r) {
    if (w <= 0 || h <= 0 || v.size() < size_t(w) * size_t(h)) {
        return {};
    }
    const float n = float(2 * r + 1);
    std::vector<float> across(v.size());
    inRowBands(h, [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            const float* row = v.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int k = -r; k <= r; ++k) {
                    // Clamping repeats the edge value, so the sum has n terms even at the border
                    // and the fixed divisor stays right.
                    sum += row[std::clamp(x + k, 0, w - 1)];
                }
                across[size_t(y) * size_t(w) + size_t(x)] = sum / n;
            }
        }
    });
    std::vector<float> out(v.size());
    // This pass reads rows that belong to other bands, so it may start only once the whole
    // horizontal pass has returned.
    inRowBands(h, [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int k = -r; k <= r; ++k) {
                    sum += across[size_t(std::clamp(y + k, 0, h - 1)) * size_t(w) + size_t(x)];
                }
                out[size_t(y) * size_t(w) + size_t(x)] = sum / n;
            }
        }
    });
    return out;
}

// Only the alpha of the input counts. The slope comes from blurred coverage, to give the groove
// soft walls, while the ink is stored from the sharp coverage. Bad sizes or short input give an
// empty array, which build treats as a failure.
QByteArray DiceGlyphCache::bakeGlyphRelief(const GlyphReliefRequest& request) {
    const int w = request.width, h = request.height;
    if (w <= 0 || h <= 0 || request.rgba.size() < qsizetype(w) * h * 4) {
        return {};
    }
    const auto* bytes = reinterpret_cast<const uchar*>(request.rgba.constData());
    std::vector<float> coverage(size_t(w) * size_t(h));
    for (size_t i = 0; i < coverage.size(); ++i) {
        coverage[i] = float(bytes[i * 4 + 3] / 255.0);
    }
    // A tile of 256 gives 2.048, so radius 2; small tiles still get a radius of 1.
    const int radius = std::max(1, int(std::lround(0.008 * request.tile)));
    const std::vector<float> b = boxBlur(coverage, w, h, radius);
    QByteArray out(qsizetype(w) * h * 4, Qt::Uninitialized);
    // The pointer is taken once, before the bands start, so any detach of the array happens on one
    // thread.
    auto* o = reinterpret_cast<uchar*>(out.data());
    auto at = [&](int x, int y) {
        return double(b[size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(std::clamp(x, 0, w - 1))]);
    };
    inRowBands(h, [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            for (int x = 0; x < w; ++x) {
                // The normal leans towards rising coverage, as the wall of a groove does. A
                // difference of 0.2 gives nx = 1, and with ny = 0 a length of √2, stored as 218.
                const double nx = 5 * (at(x + 1, y) - at(x - 1, y));
                const double ny = 5 * (at(x, y + 1) - at(x, y - 1));
                const double len = std::sqrt(nx * nx + ny * ny + 1);
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                o[i * 4] = byteOf(0.5 + 0.5 * nx / len);
                o[i * 4 + 1] = byteOf(0.5 + 0.5 * ny / len);
                o[i * 4 + 2] = byteOf(coverage[i]);
                o[i * 4 + 3] = 255;
            }
        }
    });
    return out;
}

// The key is taken by value because the coroutine can outlive the caller's argument.
QCoro::Task<std::shared_ptr<const DiceGlyphAtlas>> DiceGlyphCache::build(GlyphAtlasKey key) {
    const DiceMesh& mesh = DiceMesh::forSides(key.sides);
    const int faces = mesh.faceCount();
    const int columns = columnsFor(faces);
    // Rounds up: 12 faces in 5 columns need (12 + 4) / 5 = 3 rows.
    const int rows = (faces + columns - 1) / columns;
    const int tile = key.tile;
    const int width = columns * tile, height = rows * tile;

    canvas::PictureRecorder recorder;
    canvas::Canvas& canvas = recorder.beginRecording(QRectF(0, 0, width, height));
    canvas::TextStyle style;
    style.color = canvas::Color(0xFFFFFFFF);
    style.fontSize = 0.46 * tile;
    style.fontWeight = 700;
    style.height = 1.0;
    if (key.glyph == DiceGlyph::runic) {
        style.fontFamily = QStringLiteral("serif");
    }
    for (int i = 0; i < faces; ++i) {
        const canvas::Paragraph label(labelForFace(mesh, key, i), style, canvas::TextAlign::Center);
        // Face 7 with 5 columns and a tile of 128 sits in column 2, row 1, so its centre is (320,
        // 192).
        const QPointF centre(((i % columns) + 0.5) * tile, ((i / columns) + 0.5) * tile);
        canvas.drawParagraph(label, centre - QPointF(label.width() / 2, label.height() / 2));
    }
    const QImage labels = recorder.endRecording().toImage(width, height);
    const QByteArray rgba = labels.isNull() ? QByteArray() : canvas::toRgbaBytes(labels, false);
    if (rgba.size() < qsizetype(width) * height * 4) {
        throw Exception(QStringLiteral("glyph atlas produced no pixels"));
    }
    QFuture<QByteArray> relief = reliefBaker(GlyphReliefRequest{rgba, width, height, tile});
    const QByteArray bytes = co_await relief;
    if (bytes.size() < qsizetype(width) * height * 4) {
        throw Exception(QStringLiteral("glyph relief could not be made"));
    }
    auto atlas = std::make_shared<DiceGlyphAtlas>();
    // This QImage constructor only borrows the bytes, which die with the coroutine, so the copy is
    // what gives the atlas its own pixels.
    atlas->image = QImage(reinterpret_cast<const uchar*>(bytes.constData()), width, height, width * 4,
                          QImage::Format_RGBA8888)
                       .copy();
    atlas->columns = columns;
    atlas->rows = rows;
    co_return atlas;
}

// Dropping an equal key first keeps one entry per key. A d20 atlas with 256-pixel tiles in 5 × 4
// cells takes 5 MiB, so six fit the limit and a seventh pushes out the oldest. An evicted atlas
// lives on while someone holds its pointer.
void DiceGlyphCache::keep(const GlyphAtlasKey& key, std::shared_ptr<const DiceGlyphAtlas> atlas) {
    ready_.remove_if([&key](const auto& entry) { return entry.first == key; });
    ready_.emplace_back(key, std::move(atlas));
    // Stopping at one entry lets an atlas larger than the whole limit stay usable.
    while (ready_.size() > 1 && bytesHeld() > kMaxBytes) {
        ready_.pop_front();
    }
}

// A hit counts as a use: splice moves the node to the back without copying it, so eviction reaches
// it last.
std::shared_ptr<const DiceGlyphAtlas> DiceGlyphCache::peek(const GlyphAtlasKey& key) {
    for (auto it = ready_.begin(); it != ready_.end(); ++it) {
        if (it->first == key) {
            ready_.splice(ready_.end(), ready_, it);
            return ready_.back().second;
        }
    }
    return nullptr;
}

QCoro::Task<std::shared_ptr<const DiceGlyphAtlas>> DiceGlyphCache::atlasFor(GlyphAtlasKey key) {
    if (std::shared_ptr<const DiceGlyphAtlas> ready = peek(key)) {
        co_return ready;
    }
    QCoro::Task<std::shared_ptr<const DiceGlyphAtlas>> join = flights_.join(
        key.id(), [this, key] { return build(key); },
        [this, key](const std::shared_ptr<const DiceGlyphAtlas>& atlas) { keep(key, atlas); });
    std::shared_ptr<const DiceGlyphAtlas> atlas = co_await std::move(join);
    co_return atlas;
}

QCoro::Task<void> DiceGlyphCache::warm() {
    for (int sides : {20, 6}) {
        // The try sits inside the loop, so a failure for the d20 still leaves the d6 its turn.
        try {
            QCoro::Task<std::shared_ptr<const DiceGlyphAtlas>> atlas =
                atlasFor({sides, DiceGlyph::numerals, std::nullopt,
                          DiceFaceAtlasCache::tileFor(sides, 30, DiceFaceAtlasCache::screenPixelRatio())});
            co_await std::move(atlas);
        } catch (...) {
            // A warm-up only gives a head start; the bake that needs the atlas asks again.
        }
    }
}

}  // namespace zt
