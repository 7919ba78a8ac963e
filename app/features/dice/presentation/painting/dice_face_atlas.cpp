/*
 * Bakes the faces of a die into one grid image with halved levels, and keeps the results in a list
 * ordered by use. A request first looks for a ready atlas that is large enough; otherwise it joins
 * or starts the bake for its exact key, and success puts the atlas at the recent end of the list.
 * A bake waits for its shader and material, records every face, rasterises the recording, then has
 * the levels halved. The list and the running builds are touched only between awaits on the
 * calling thread; workers receive copies or shared immutable data.
 */
#include "features/dice/presentation/painting/dice_face_atlas.h"

#include <qcoro/qcorofuture.h>

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>

#include "core/errors/app_exception.h"
#include "features/dice/presentation/painting/dice_glyph_atlas.h"
#include "features/dice/presentation/painting/dice_mesh.h"
#include "features/dice/presentation/painting/dice_shader.h"
#include "features/dice/presentation/painting/dice_texture.h"
#include "libs/canvas/image_bytes.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {

// The inset of 3/64 per side in `bake` must agree with this: a 128 tile has margins of 6 and a
// face of 116.
constexpr double kFaceSpan = 0.90625;  // of a tile; 3/64 of margin on each side

// The tile × tile square of `picture` at `origin`, as `Picture::toImage` draws it there: whole-pixel
// offsets move every point and sample by the same whole amount.
QImage rasterTile(const canvas::Picture& picture, QPoint origin, int tile) {
    QImage image(tile, tile, QImage::Format_ARGB32_Premultiplied);
    // A null image means the allocation failed; the caller checks for it after the await.
    if (image.isNull()) {
        return image;
    }
    // QImage leaves new pixels uninitialised, and whatever the face does not cover must be
    // transparent.
    image.fill(Qt::transparent);
    canvas::RasterCanvas canvas(image);
    canvas.translate(-origin.x(), -origin.y());
    picture.playback(canvas);
    canvas.end();
    return image;
}

// The request is moved into the task, so the worker owns its bytes however long the caller's copy
// lives.
QFuture<std::vector<QByteArray>> defaultMipBaker(AtlasMipRequest request) {
    return QtConcurrent::run(
        [request = std::move(request)] { return DiceFaceAtlasCache::bakeAtlasMips(request); });
}

}  // namespace

MipBaker DiceFaceAtlasCache::mipBaker = defaultMipBaker;

// Colours are written as unsigned 32-bit decimals, and a missing texture URL becomes an empty last
// part. A theme field that alters the baked look must be added here, or two looks would share one
// atlas.
QString DiceFaceAtlasKey::themeKeyOf(const DiceThemeSpec& spec) {
    return QStringList{spec.id,
                       QString::number(spec.seed),
                       wireName(spec.pattern),
                       wireName(spec.finish),
                       wireName(spec.glyph),
                       QString::number(quint32(spec.body)),
                       QString::number(quint32(spec.bodyAlt)),
                       QString::number(quint32(spec.pip)),
                       QString::number(quint32(spec.edge)),
                       spec.textureUrl.value_or(QString())}
        .join(u'|');
}

// The tile is left out so that a larger atlas can match. Without a face value the last part stays
// empty, which keeps "…|20|" apart from "…|20|7".
QString DiceFaceAtlasKey::subject() const {
    return themeKey + u'|' + QString::number(sides) + u'|' +
           (faceValue ? QString::number(*faceValue) : QString());
}

// Running builds go by this text, so two tile sizes of one subject may bake at the same time.
QString DiceFaceAtlasKey::id() const {
    return subject() + u'|' + QString::number(tile);
}

DiceFaceAtlasCache& DiceFaceAtlasCache::instance() {
    static DiceFaceAtlasCache cache;
    return cache;
}

// Builds still running finish for their callers but no longer find their entry, so they store
// nothing here.
void DiceFaceAtlasCache::resetForTests() {
    ready_.clear();
    flights_.clear();
    mipBaker = defaultMipBaker;
}

double DiceFaceAtlasCache::screenPixelRatio() {
    double ratio = 1;
    // Without a GUI application there are no screens to ask, and the ratio stays 1.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            ratio = std::max(ratio, screen->devicePixelRatio());
        }
    }
    return ratio;
}

// The sizes must stay ascending, since the first fit wins. For px 96 the need is 115.2 and 128
// (span 116) suffices; for px 100 it is 120, which takes 192.
int DiceFaceAtlasCache::tileForFacePixels(double px) {
    for (int tile : {128, 192, 256, 320, 384}) {
        if (kFaceSpan * tile >= 1.2 * px) {
            return tile;
        }
    }
    return 384;
}

// Measures the first face only. Its diameter 2r is scaled to device pixels, then enlarged by k /
// (k - c) because the face sits c nearer to the viewer than the die's centre.
int DiceFaceAtlasCache::tileFor(int sides, double logicalSize, double pixelRatio) {
    const DiceMesh& mesh = DiceMesh::forSides(sides);
    const double c = mesh.faces().front().centre.length();
    const double r = mesh.frames().front().outerRadius;
    const double k = dice_paint::kViewDistance;
    return tileForFacePixels(2 * r * logicalSize * pixelRatio * k / (k - c));
}

// Widened to 64 bits before multiplying. Twenty faces at tile 128 make 640 × 512, or 1,310,720
// bytes, and 1,740,800 with the three halved levels.
qint64 DiceFaceAtlasCache::bytesOf(const DiceFaceAtlas& atlas) {
    qint64 sum = 0;
    for (const QImage& level : atlas.levels) {
        sum += qint64(level.width()) * level.height() * 4;
    }
    return sum;
}

qint64 DiceFaceAtlasCache::bytesHeld() const {
    qint64 sum = 0;
    for (const auto& [key, atlas] : ready_) {
        sum += bytesOf(*atlas);
    }
    return sum;
}

// Finds the smallest sufficient tile, so a request for 128 prefers a ready 192 to a 320. The
// iterator holds only until its entry is removed from `ready_`.
std::optional<std::list<std::pair<DiceFaceAtlasKey, std::shared_ptr<const DiceFaceAtlas>>>::iterator>
DiceFaceAtlasCache::readyAtLeast(const DiceFaceAtlasKey& key) {
    const QString subject = key.subject();
    std::optional<decltype(ready_)::iterator> best;
    for (auto it = ready_.begin(); it != ready_.end(); ++it) {
        // The integer test comes first, which spares building the subject text for tiles that are
        // too small.
        if (it->first.tile >= key.tile && it->first.subject() == subject &&
            (!best || it->first.tile < (*best)->first.tile)) {
            best = it;
        }
    }
    return best;
}

void DiceFaceAtlasCache::touch(const DiceFaceAtlasKey& key, std::shared_ptr<const DiceFaceAtlas> atlas) {
    const QString id = key.id();
    // An entry with the same id is replaced, so no id occurs twice and the bytes are not counted
    // double.
    ready_.remove_if([&id](const auto& entry) { return entry.first.id() == id; });
    ready_.emplace_back(key, std::move(atlas));
    // The count first: the byte sum is only worth adding up once the count fits.
    while (ready_.size() > 1 && (int(ready_.size()) > kMaxAtlases || bytesHeld() > kMaxBytes)) {
        // The front is the entry unused for longest. Eviction only drops the cache's reference; a
        // view that still holds the atlas keeps it alive.
        ready_.pop_front();
    }
}

std::shared_ptr<const DiceFaceAtlas> DiceFaceAtlasCache::peek(const DiceFaceAtlasKey& key) {
    const auto found = readyAtLeast(key);
    if (!found) {
        return nullptr;
    }
    // Relinks the node at the recent end without copying it, so even a plain lookup changes what
    // is evicted next.
    ready_.splice(ready_.end(), ready_, *found);
    return ready_.back().second;
}

// Key and theme are taken by value because the coroutine can outlive the caller's arguments while
// it waits.
QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> DiceFaceAtlasCache::atlasFor(DiceFaceAtlasKey key,
                                                                               DiceThemeSpec spec) {
    if (std::shared_ptr<const DiceFaceAtlas> ready = peek(key)) {
        co_return ready;
    }
    // The start function hands `bake` copies, so the build does not depend on the lambda once it
    // runs. Callers that join an existing build have their own start and store functions ignored.
    QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> join = flights_.join(
        key.id(), [this, key, spec] { return bake(spec, key.sides, key.faceValue, key.tile); },
        [this, key](const std::shared_ptr<const DiceFaceAtlas>& atlas) { touch(key, atlas); });
    std::shared_ptr<const DiceFaceAtlas> atlas = co_await std::move(join);
    co_return atlas;
}

QCoro::Task<void> DiceFaceAtlasCache::warm(DiceThemeSpec theme) {
    const QString themeKey = DiceFaceAtlasKey::themeKeyOf(theme);
    for (int sides : {20, 6}) {
        // The try sits inside the loop, so a failed d20 does not keep the d6 from being warmed.
        try {
            DiceFaceAtlasKey key{themeKey, sides, std::nullopt, tileFor(sides, 30, screenPixelRatio())};
            QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> atlas = atlasFor(std::move(key), theme);
            co_await std::move(atlas);
        } catch (...) {
            // A warm-up only gives a head start; the roll that needs the atlas asks again.
        }
    }
}

// Returns the levels below level 0, largest first, and nothing when the sizes or the byte count do
// not fit. Six faces at tile 128 (640 × 256) give 320 × 128, 160 × 64 and 80 × 32, where a tile is
// 16 wide. Tile 192 goes on from 24 to 12, since the test comes before the halving.
std::vector<QByteArray> DiceFaceAtlasCache::bakeAtlasMips(const AtlasMipRequest& request) {
    std::vector<QByteArray> out;
    int w = request.width, h = request.height;
    const int columns = std::max(1, request.columns);
    if (w <= 0 || h <= 0 || request.rgba.size() < qsizetype(w) * h * 4) {
        return out;
    }
    QByteArray current = request.rgba;
    while (w / columns > 16) {
        // The offered tile sizes stay even at each halving, so a 2 × 2 block never mixes two
        // neighbouring faces.
        const int nw = w / 2, nh = h / 2;
        QByteArray next(qsizetype(nw) * nh * 4, Qt::Uninitialized);
        const auto* in = reinterpret_cast<const uchar*>(current.constData());
        auto* o = reinterpret_cast<uchar*>(next.data());
        for (int y = 0; y < nh; ++y) {
            const uchar* r0 = in + size_t(2 * y) * size_t(w) * 4;
            const uchar* r1 = r0 + size_t(w) * 4;
            for (int x = 0; x < nw; ++x) {
                for (int c = 0; c < 4; ++c) {
                    const int sum = r0[(2 * x) * 4 + c] + r0[(2 * x + 1) * 4 + c] + r1[(2 * x) * 4 + c] +
                                    r1[(2 * x + 1) * 4 + c];
                    // Adding 2 rounds to nearest: 0, 0, 1, 1 sum to 2 and give 1. Four times 255
                    // gives 1022 >> 2 = 255, so the byte cannot overflow.
                    o[(size_t(y) * size_t(nw) + size_t(x)) * 4 + size_t(c)] = uchar((sum + 2) >> 2);
                }
            }
        }
        // QByteArray shares its data, so the stored level and the next round's input are one
        // buffer.
        out.push_back(next);
        current = std::move(next);
        w = nw;
        h = nh;
    }
    return out;
}

QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> DiceFaceAtlasCache::bake(DiceThemeSpec spec, int sides,
                                                                           std::optional<int> faceValue,
                                                                           int tile) {
    const DiceMesh& mesh = DiceMesh::forSides(sides);
    const int faces = mesh.faceCount();
    // Six faces take 5 columns and 2 rows with four cells left empty; four faces take one row of
    // 4. The lower bound of 1 keeps the row division valid for a mesh without faces.
    const int columns = faces >= 5 ? 5 : std::max(faces, 1);
    const int rows = (faces + columns - 1) / columns;

    DiceShaderProgram& program = DiceShaderProgram::instance();
    QCoro::Task<void> loading = program.load();
    // The load must finish before a shader is asked for; whether one comes back decides the path
    // for the rest of the bake.
    co_await std::move(loading);
    DicePainter painter;
    painter.theme = spec;
    painter.shader = program.newShader();
    painter.flat = true;
    // Tiles are already counted in device pixels, so no further scaling applies.
    painter.pixelRatio = 1;
    std::shared_ptr<const DiceGlyphAtlas> glyphs;
    DiceTextureCache& textures = DiceTextureCache::instance();
    if (!painter.shader) {
        QCoro::Task<QImage> flat = textures.imageFor(spec);
        painter.materialImage = co_await std::move(flat);
    } else {
        QCoro::Task<std::shared_ptr<const DiceArtwork>> art = textures.artworkFor(spec);
        painter.artwork = co_await std::move(art);
        if (!painter.artwork) {
            QCoro::Task<MipList> mips = textures.materialMipsFor(spec);
            painter.materialMips = co_await std::move(mips);
        } else {
            // Artwork brings its own relief levels, which stand in for the theme's material
            // levels.
            painter.materialMips = std::make_shared<const std::vector<QImage>>(painter.artwork->reliefMips);
        }
        // Checked before `front()`, which is undefined on an empty vector; throwing here ends the
        // build with nothing stored.
        if (!painter.materialMips || painter.materialMips->empty()) {
            throw Exception(QStringLiteral("dice material has no levels"));
        }
        painter.baseImage = painter.materialMips->front();
        // The rolled value is passed on only when the mesh has fewer faces than the die has sides;
        // otherwise it is left out and the request is the same for every value.
        QCoro::Task<std::shared_ptr<const DiceGlyphAtlas>> glyphWait = DiceGlyphCache::instance().atlasFor(
            {sides, spec.glyph, faces < sides ? faceValue : std::nullopt, tile});
        glyphs = co_await std::move(glyphWait);
    }

    const int width = columns * tile, height = rows * tile;
    canvas::PictureRecorder recorder;
    canvas::Canvas& canvas = recorder.beginRecording(QRectF(0, 0, width, height));
    auto atlas = std::make_shared<DiceFaceAtlas>();
    const double k0 = dice_paint::kViewDistance;
    for (int i = 0; i < faces; ++i) {
        const DiceFace& face = mesh.faces()[size_t(i)];
        const QPointF origin((i % columns) * tile, (i / columns) * tile);
        const QPointF middle = origin + QPointF(tile / 2.0, tile / 2.0);
        const Quat q = Quat::between(face.normal);
        const double c = face.centre.length();
        const double k = k0 / (k0 - c);
        const double r = mesh.frames()[size_t(i)].outerRadius;
        // Half the tile less the margin, divided by the enlarged radius: at tile 128 that is 64 -
        // 6 = 58, so a point at distance r on the face lands 58 pixels from the middle. A radius
        // of zero gives size 0 instead of a division by zero.
        const double s = r > 0 ? (tile / 2.0 - 0.046875 * tile) / (r * k) : 0;

        DieRender die;
        die.mesh = &mesh;
        die.orientation = q;
        // A given face value is put on every face; otherwise face i shows i + 1.
        die.value = faceValue ? *faceValue : i + 1;
        die.centre = middle;
        die.size = s;
        die.glyphAtlas = glyphs;
        canvas.save();
        canvas.clipRect(QRectF(origin, QSizeF(tile, tile)), canvas::ClipOp::Intersect, true);
        // Each face gets its own copy of the painter, so the shared settings stay as they were
        // prepared.
        DicePainter one = painter;
        one.dice = DicePainter::list({die});
        one.paint(canvas, QSizeF(tile, tile));
        canvas.restore();

        // Projects the corners with the same turn, scale and perspective as the painted face,
        // giving the outline in level 0 pixels. Y is subtracted because image rows run downwards
        // while the model's y runs up.
        std::vector<QPointF> outline;
        for (int index : face.indices) {
            const Vec3 p = q.rotate(mesh.vertices()[size_t(index)]);
            const double kp = k0 / (k0 - p.z);
            outline.emplace_back(middle.x() + p.x * s * kp, middle.y() - p.y * s * kp);
        }
        atlas->outlines.push_back(std::move(outline));
    }
    const canvas::Picture picture = recorder.endRecording();
    QImage level0;
    QString error;
    if (painter.shader) {
        // The program shades every pixel, most of a bake's time: each face's tile is rasterised on a
        // worker of its own, which reads only the immutable recording (the program was copied into it
        // face by face). A face is clipped to its tile, so a tile drawn alone holds what the whole
        // picture holds there, and the tiles are laid side by side into the level.
        std::vector<QFuture<QImage>> tiles;
        tiles.reserve(size_t(faces));
        for (int i = 0; i < faces; ++i) {
            const QPoint origin((i % columns) * tile, (i / columns) * tile);
            tiles.push_back(
                QtConcurrent::run([picture, origin, tile] { return rasterTile(picture, origin, tile); }));
        }
        level0 = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        if (!level0.isNull()) {
            // Cells without a face are never copied into, so they must start out transparent.
            level0.fill(Qt::transparent);
        }
        for (int i = 0; i < faces; ++i) {
            // The workers are already running side by side; awaiting them in order only collects
            // the results.
            const QImage part = co_await tiles[size_t(i)];
            if (part.isNull() || level0.isNull()) {
                level0 = QImage();
                error = QStringLiteral("no memory for a tile of %1 pixels").arg(tile);
                // Goes on instead of throwing at once, so every started tile has been awaited
                // before the bake fails below.
                continue;
            }
            const int x = (i % columns) * tile, y = (i / columns) * tile;
            for (int row = 0; row < tile; ++row) {
                // Copied row by row, because a row of the level spans all columns while a row of
                // the part holds one tile.
                std::memcpy(level0.scanLine(y + row) + size_t(x) * 4, part.constScanLine(row),
                            size_t(tile) * 4);
            }
        }
    } else {
        // The plain path draws the whole picture in one go on the calling thread.
        level0 = picture.toImage(width, height, &error);
    }
    if (level0.isNull()) {
        throw Exception(QStringLiteral("dice face atlas could not be made: ") + error);
    }
    atlas->levels.push_back(level0);
    // The column count goes along because the halving stops by tile width, not by image width.
    QFuture<std::vector<QByteArray>> halving =
        mipBaker(AtlasMipRequest{canvas::toRgbaBytes(level0, true), width, height, columns});
    const std::vector<QByteArray> buffers = co_await halving;
    int w = width, h = height;
    for (const QByteArray& bytes : buffers) {
        // The buffers carry no sizes, so these divisions must follow the baker's own. A replaced
        // baker has to return its levels in the same order, each half the one before.
        w /= 2;
        h /= 2;
        QImage level = canvas::fromRgbaBytes(bytes, w, h, true);
        if (level.isNull()) {
            throw Exception(QStringLiteral("dice face atlas level could not be made"));
        }
        atlas->levels.push_back(std::move(level));
    }
    // In level 0 pixels, 116 for a tile of 128.
    atlas->facePixels = kFaceSpan * tile;
    co_return atlas;
}

}  // namespace zt
