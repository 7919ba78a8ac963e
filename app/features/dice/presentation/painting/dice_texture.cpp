/*
 * Turns a dice theme into the images its faces are painted from and keeps them in memory. A
 * theme's own picture is looked for first, provided or downloaded and then shipped; without one,
 * the surface comes from a material baked from a shipped grey picture or synthesised. artworkFor,
 * materialMipsFor and imageFor work alike: they look in their table, else join the running build
 * of that key, whose completion fills the table. materialFor feeds both the mip levels and the
 * drawn flat texture.
 */
#include "features/dice/presentation/painting/dice_texture.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "core/content/asset_source.h"
#include "core/content/content_assets.h"
#include "core/errors/app_exception.h"
#include "core/storage/app_directories.h"
#include "core/utils/file_utils.h"
#include "features/dice/presentation/painting/dice_material_synth.h"
#include "libs/async/clock.h"
#include "libs/async/timeout.h"
#include "libs/canvas/image_bytes.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/shader.h"
#include "libs/image_cache/cache_manager.h"

namespace zt {

Q_LOGGING_CATEGORY(lcDice, "zt.dice")

namespace dice_cache {

// Gives bytes in the order R, G, B, A with alpha not premultiplied, which lets heightsOf read
// channels by index.
QImage asRawRgba(const QImage& image) {
    if (image.format() == QImage::Format_RGBA8888) {
        return image;
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

// Bilinear resampling that blends each of the four bytes of a pixel on its own, so the channel
// order of the formats listed below does not matter. Other formats, such as 8-bit grey, are
// converted first because the loops step four bytes per pixel. A null source or a size below 1
// gives a null image.
QImage resampleRaw(const QImage& source, int width, int height) {
    if (source.isNull() || width <= 0 || height <= 0) {
        return {};
    }
    QImage image = source;
    switch (image.format()) {
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGB32:
            break;
        default:
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QImage out(width, height, image.format());
    const int sw = image.width(), sh = image.height();
    const double kx = double(sw) / width, ky = double(sh) / height;
    for (int y = 0; y < height; ++y) {
        // Pixel centres are mapped, not corners. Halving 512 to 256 gives ky = 2, so row 0 reads
        // from 0.5 × 2 - 0.5 = 0.5, an even mix of source rows 0 and 1. When enlarging, the outer
        // rows would land outside the source; the clamp holds them on its edge.
        const double fy = std::clamp((y + 0.5) * ky - 0.5, 0.0, double(sh - 1));
        const int y0 = int(fy), y1 = std::min(y0 + 1, sh - 1);
        const double wy = fy - y0;
        const uchar* r0 = image.constScanLine(y0);
        const uchar* r1 = image.constScanLine(y1);
        uchar* o = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double fx = std::clamp((x + 0.5) * kx - 0.5, 0.0, double(sw - 1));
            const int x0 = int(fx), x1 = std::min(x0 + 1, sw - 1);
            const double wx = fx - x0;
            for (int c = 0; c < 4; ++c) {
                const double top = r0[x0 * 4 + c] * (1 - wx) + r0[x1 * 4 + c] * wx;
                const double bottom = r1[x0 * 4 + c] * (1 - wx) + r1[x1 * 4 + c] * wx;
                o[x * 4 + c] = uchar(std::clamp(int(std::lround(top * (1 - wy) + bottom * wy)), 0, 255));
            }
        }
    }
    return out;
}

// Each level is made from the one before, because the resampler reads only four source pixels per
// result: going from 512 to 64 in one step would skip most of the picture. The width alone decides
// when to stop, so 100 gives 100 and 50, and 64 or less gives just the image itself. A null image
// gives an empty list.
std::vector<QImage> buildMips(const QImage& image) {
    std::vector<QImage> mips;
    if (image.isNull()) {
        return mips;
    }
    mips.push_back(image);
    while (mips.back().width() > 64) {
        const int w = mips.back().width() / 2;
        mips.push_back(resampleRaw(mips.back(), w, w));
    }
    return mips;
}

}  // namespace dice_cache

namespace {

const QString kWarn = QStringLiteral("⚠️ ");

QString withoutQuery(const QString& text) {
    return FileUtils::withoutQueries(text);
}

// Shipped theme art is looked up by the theme's id; an id with anything but plain name characters
// never becomes part of an asset path.
bool isPlainId(const QString& id) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_:-]+$"));
    return plain.match(id).hasMatch();
}

// The buffer is declared before the reader that uses it and so outlives it. With a target the
// picture is stretched to exactly that size, whatever its proportions. Bytes that cannot be
// decoded give nullopt, not an exception.
std::optional<QImage> decodeFirstFrame(const QByteArray& bytes, std::optional<QSize> target) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (target) {
        reader.setScaledSize(*target);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

// Fills a square grid row by row, values from 0 to 1. With luminance, white gives 0 and black 1,
// and pure red gives 1 - 0.299 = 0.701. Without it red alone counts, so a byte of 51 gives 0.2.
// Alpha is ignored in both.
std::vector<float> heightsOf(const QImage& image, bool luminance) {
    const QImage raw = dice_cache::asRawRgba(image);
    const int w = std::min(raw.width(), raw.height());
    std::vector<float> heights(size_t(w) * size_t(w));
    for (int y = 0; y < w; ++y) {
        const uchar* row = raw.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar* p = row + x * 4;
            heights[size_t(y) * size_t(w) + size_t(x)] =
                luminance ? float(1 - (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0)
                          : float(p[0] / 255.0);
        }
    }
    return heights;
}

// Turns a null image into an exception, so that a failed synthesis ends as a failed build and is
// not stored in synthesised_.
QCoro::Task<QImage> synthesise(DicePattern pattern, qint64 seed) {
    QCoro::Task<QImage> synth = synthesizeMaterial(pattern, seed);
    QImage image = co_await std::move(synth);
    if (image.isNull()) {
        throw Exception(QStringLiteral("dice material could not be made"));
    }
    co_return image;
}

}  // namespace

bool isDiceArtworkAddress(const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()) {
        return false;
    }
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    if (scheme == QLatin1String("http")) {
        const QString host = address.host().toLower();
        // Null for a host name, since this parses literal IP addresses and looks nothing up; that
        // is why localhost is compared by name.
        const QHostAddress ip(host);
        return host == QLatin1String("localhost") || (!ip.isNull() && ip.isLoopback());
    }
    return false;
}

image_cache::CacheManager& DiceTextureCacheManager::instance() {
    static image_cache::CacheManager manager(
        image_cache::CacheConfig{QString::fromLatin1(kKey), kStalePeriodSeconds, kMaxObjects},
        AppDirectories::system().temporary);
    return manager;
}

DiceTextureCache& DiceTextureCache::instance() {
    static DiceTextureCache cache;
    return cache;
}

// A field that alters an image must be part of the key, else two themes would share a wrong one.
// The address has to stay last: forgetTexture finds its entries by the end of the key.
QString DiceTextureCache::keyFor(const DiceThemeSpec& spec) {
    return QStringList{spec.id,
                       QString::number(spec.seed),
                       wireName(spec.pattern),
                       QString::number(quint32(spec.body)),
                       QString::number(quint32(spec.bodyAlt)),
                       QString::number(quint32(spec.edge)),
                       spec.textureUrl.value_or(QStringLiteral("drawn"))}
        .join(u'|');
}

AssetSource& DiceTextureCache::assets() {
    return assets_ ? *assets_ : ContentAssets::bundle();
}

image_cache::CacheManager& DiceTextureCache::downloads() {
    return downloads_ ? *downloads_ : DiceTextureCacheManager::instance();
}

void DiceTextureCache::setAssetsForTests(AssetSource* source, std::optional<QStringList> manifest) {
    assets_ = source;
    // The outer optional is set even when the list given is nullopt, so ships() reads no manifest
    // after this and takes nullopt as one that cannot be read.
    manifest_ = std::move(manifest);
}

void DiceTextureCache::resetForTests() {
    textures_.clear();
    textureFlights_.clear();
    mips_.clear();
    mipFlights_.clear();
    artworks_.clear();
    noArtwork_.clear();
    artworkFlights_.clear();
    provided_.clear();
    shipped_.clear();
    synthesised_.clear();
    synthFlights_.clear();
    manifest_.reset();
    downloads_ = nullptr;
    clock_ = nullptr;
    assets_ = nullptr;
}

// manifest_ has three states: empty (not read yet), holding nullopt (unreadable or not a JSON
// array) and holding the list. An unreadable manifest answers true for each path, so the load is
// tried and loadShipped turns a missing file into nullopt.
bool DiceTextureCache::ships(const QString& path) {
    if (!manifest_) {
        std::optional<QStringList> list;
        if (const std::optional<QByteArray> bytes =
                BuiltInAssets::read(QStringLiteral("AssetManifest.json"))) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
            if (error.error == QJsonParseError::NoError && doc.isArray()) {
                QStringList paths;
                for (const QJsonValue& v : doc.array()) {
                    paths.append(v.toString());
                }
                list = paths;
            }
        }
        manifest_ = list;
    }
    if (!*manifest_ || (*manifest_)->contains(path)) {
        return true;
    }
    return ContentAssets::has(path);
}

// A picture that is missing or cannot be decoded ends as nullopt, since shipped pictures are
// optional and the callers have something else to fall back on.
QCoro::Task<std::optional<QImage>> DiceTextureCache::loadShipped(QString path, int size) {
    try {
        QCoro::Task<QByteArray> load = assets().loadBytes(path);
        const QByteArray bytes = co_await std::move(load);
        co_return decodeFirstFrame(bytes, QSize(size, size));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QImage>> DiceTextureCache::shippedMaterial(DicePattern pattern) {
    const int slot = int(pattern);
    if (const auto it = shipped_.constFind(slot); it != shipped_.constEnd()) {
        co_return it->isNull() ? std::nullopt : std::optional<QImage>(*it);
    }
    const QString path = QStringLiteral("assets/dice/") + wireName(pattern) + QStringLiteral(".png");
    QImage baked;
    if (ships(path)) {
        QCoro::Task<std::optional<QImage>> load = loadShipped(path, kMaterialSize);
        const std::optional<QImage> picture = co_await std::move(load);
        if (picture) {
            QCoro::Task<QImage> bake = bakeFromGrayscale(*picture);
            baked = co_await std::move(bake);
        }
    }
    // A null image is stored too and means that none ships, so the asset is not looked for again.
    // If the bake throws, this line is not reached and a later call tries again.
    shipped_.insert(slot, baked);
    co_return baked.isNull() ? std::nullopt : std::optional<QImage>(baked);
}

// The spec is taken by value because the coroutine can outlive the calling expression; a reference
// could dangle after the first suspension. The other coroutines here take their arguments the same
// way.
QCoro::Task<QImage> DiceTextureCache::materialFor(DiceThemeSpec spec) {
    QCoro::Task<std::optional<QImage>> shipped = shippedMaterial(spec.pattern);
    const std::optional<QImage> picture = co_await std::move(shipped);
    if (picture) {
        co_return *picture;
    }
    // Colours are left out, so themes that differ only in them share one synthesis, though their
    // keyFor keys differ.
    const QString name = wireName(spec.pattern) + u':' + QString::number(spec.seed);
    if (const auto it = synthesised_.constFind(name); it != synthesised_.constEnd()) {
        co_return *it;
    }
    // One synthesis per pattern and seed, whoever asks (the warm-ups of a chat ask together).
    const DicePattern pattern = spec.pattern;
    const qint64 seed = spec.seed;
    // The first lambda only calls the coroutine, which copies its parameters into its own frame,
    // so the captures need not live as long as the synthesis.
    QCoro::Task<QImage> synth = synthFlights_.join(
        name, [pattern, seed] { return synthesise(pattern, seed); },
        [this, name](const QImage& image) { synthesised_.insert(name, image); });
    QImage image = co_await std::move(synth);
    co_return image;
}

QCoro::Task<MipList> DiceTextureCache::buildMaterialMips(DiceThemeSpec spec) {
    QCoro::Task<QImage> material = materialFor(spec);
    const QImage image = co_await std::move(material);
    co_return std::make_shared<const std::vector<QImage>>(dice_cache::buildMips(image));
}

QCoro::Task<MipList> DiceTextureCache::materialMipsFor(DiceThemeSpec spec) {
    const QString key = keyFor(spec);
    if (const auto it = mips_.constFind(key); it != mips_.constEnd()) {
        co_return *it;
    }
    QCoro::Task<MipList> join = mipFlights_.join(
        key, [this, spec] { return buildMaterialMips(spec); },
        [this, key](const MipList& mips) { mips_.insert(key, mips); });
    MipList mips = co_await std::move(join);
    co_return mips;
}

// Failures end as one warning and nullopt, which leaves the fallback to the caller. A provided
// image is returned before the address is checked, so it needs no downloadable address.
QCoro::Task<std::optional<QImage>> DiceTextureCache::fetchTexture(QString url, QString themeId) {
    if (const auto it = provided_.constFind(url); it != provided_.constEnd()) {
        co_return *it;
    }
    try {
        if (!isDiceArtworkAddress(url)) {
            throw Exception(QStringLiteral("only https addresses are downloaded"));
        }
        async::SharedResult<QByteArray> fetch = async::shared(downloads().getBytes(url));
        // Running out of time gives nullopt here. The message below spells the limit out, so a new
        // kFetchLimitMs needs a new text.
        QCoro::Task<std::optional<QByteArray>> wait =
            async::waitAtMost(clock_ ? *clock_ : async::defaultClock(), kFetchLimitMs, fetch);
        const std::optional<QByteArray> bytes = co_await std::move(wait);
        if (!bytes) {
            throw Exception(QStringLiteral("no answer within 8 s"));
        }
        std::optional<QImage> image = decodeFirstFrame(*bytes, std::nullopt);
        if (!image) {
            throw Exception(QStringLiteral("the picture could not be decoded"));
        }
        co_return image;
    } catch (...) {
        const std::exception& error = caughtException();
        qCWarning(lcDice).noquote() << kWarn + QStringLiteral("Failed to load dice texture for ") + themeId +
                                           QStringLiteral(": ") +
                                           withoutQuery(QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// If the address is absent or fails, the picture shipped under the theme's id is tried. Unlike
// generate, this draws nothing: nullopt tells buildArtwork that the theme has no picture.
QCoro::Task<std::optional<QImage>> DiceTextureCache::themePicture(DiceThemeSpec spec) {
    if (spec.textureUrl && !spec.textureUrl->isEmpty()) {
        QCoro::Task<std::optional<QImage>> fetch = fetchTexture(*spec.textureUrl, spec.id);
        std::optional<QImage> picture = co_await std::move(fetch);
        if (picture) {
            co_return picture;
        }
    }
    if (!isPlainId(spec.id)) {
        co_return std::nullopt;
    }
    const QString path = QStringLiteral("assets/dice/art/") + spec.id + QStringLiteral(".png");
    if (!ships(path)) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QImage>> load = loadShipped(path, kMaterialSize);
    std::optional<QImage> picture = co_await std::move(load);
    co_return picture;
}

QCoro::Task<std::shared_ptr<const DiceArtwork>> DiceTextureCache::buildArtwork(DiceThemeSpec spec) {
    QCoro::Task<std::optional<QImage>> find = themePicture(spec);
    const std::optional<QImage> picture = co_await std::move(find);
    if (!picture) {
        co_return std::shared_ptr<const DiceArtwork>();
    }
    QCoro::Task<QImage> bake = bakeFromLuminance(*picture);
    const QImage relief = co_await std::move(bake);
    auto artwork = std::make_shared<DiceArtwork>();
    artwork->colorMips = dice_cache::buildMips(*picture);
    artwork->reliefMips = dice_cache::buildMips(relief);
    co_return artwork;
}

QCoro::Task<std::shared_ptr<const DiceArtwork>> DiceTextureCache::artworkFor(DiceThemeSpec spec) {
    const QString key = keyFor(spec);
    if (const auto it = artworks_.constFind(key); it != artworks_.constEnd()) {
        co_return *it;
    }
    // Themes without artwork have a set of their own, so they are not searched or downloaded again
    // on each call.
    if (noArtwork_.contains(key)) {
        co_return std::shared_ptr<const DiceArtwork>();
    }
    QCoro::Task<std::shared_ptr<const DiceArtwork>> join = artworkFlights_.join(
        key, [this, spec] { return buildArtwork(spec); },
        [this, key](const std::shared_ptr<const DiceArtwork>& artwork) {
            if (artwork) {
                artworks_.insert(key, artwork);
            } else {
                noArtwork_.insert(key);
            }
        });
    std::shared_ptr<const DiceArtwork> artwork = co_await std::move(join);
    co_return artwork;
}

// Tries the address, then the shipped art, then draws. A downloaded or provided picture keeps its
// own size; a shipped one is scaled to kMaterialSize, the size of a drawn one.
QCoro::Task<QImage> DiceTextureCache::generate(DiceThemeSpec spec) {
    if (spec.textureUrl && !spec.textureUrl->isEmpty()) {
        QCoro::Task<std::optional<QImage>> fetch = fetchTexture(*spec.textureUrl, spec.id);
        const std::optional<QImage> picture = co_await std::move(fetch);
        if (picture) {
            co_return *picture;
        }
        qCWarning(lcDice).noquote() << kWarn + QStringLiteral("Dice texture ") +
                                           withoutQuery(*spec.textureUrl) +
                                           QStringLiteral(" unavailable; drawing ") + wireName(spec.pattern);
    }
    if (isPlainId(spec.id)) {
        const QString path = QStringLiteral("assets/dice/art/") + spec.id + QStringLiteral(".png");
        if (ships(path)) {
            QCoro::Task<std::optional<QImage>> load = loadShipped(path, kMaterialSize);
            const std::optional<QImage> picture = co_await std::move(load);
            if (picture) {
                co_return *picture;
            }
        }
    }
    QCoro::Task<QImage> material = materialFor(spec);
    const QImage image = co_await std::move(material);
    canvas::PictureRecorder recorder;
    const QRectF bounds(0, 0, kMaterialSize, kMaterialSize);
    paintTintedMaterial(recorder.beginRecording(bounds), bounds.size(), spec, image);
    QString error;
    QImage flat = recorder.endRecording().toImage(kMaterialSize, kMaterialSize, &error);
    // Thrown and not returned, so imageFor stores no null image under the key.
    if (flat.isNull()) {
        throw Exception(QStringLiteral("dice texture could not be made: ") + error);
    }
    co_return flat;
}

QCoro::Task<QImage> DiceTextureCache::imageFor(DiceThemeSpec spec) {
    const QString key = keyFor(spec);
    if (const auto it = textures_.constFind(key); it != textures_.constEnd()) {
        co_return *it;
    }
    QCoro::Task<QImage> join = textureFlights_.join(
        key, [this, spec] { return generate(spec); },
        [this, key](const QImage& image) { textures_.insert(key, image); });
    QImage image = co_await std::move(join);
    co_return image;
}

// The material is prepared only when there is no artwork. materialFor leaves its image in the
// material tables, so materialMipsFor finds it there and has just the levels left to make.
QCoro::Task<void> DiceTextureCache::warm(DiceThemeSpec spec) {
    try {
        QCoro::Task<std::shared_ptr<const DiceArtwork>> art = artworkFor(spec);
        const std::shared_ptr<const DiceArtwork> artwork = co_await std::move(art);
        if (!artwork) {
            QCoro::Task<QImage> material = materialFor(spec);
            co_await std::move(material);
            QCoro::Task<MipList> mips = materialMipsFor(spec);
            co_await std::move(mips);
        }
    } catch (...) {
        // A warm-up is a head start only: the bake asks again and reports its own failure.
    }
}

// The material tables stay, so a drawn texture is tinted again without a new synthesis.
void DiceTextureCache::evict(const DiceThemeSpec& spec) {
    textures_.remove(keyFor(spec));
}

// Only later builds see the image; a flat texture or artwork already in a table is still served.
// To replace one, call forgetTexture first and then this, since forgetTexture also removes the
// provided image.
void DiceTextureCache::provideTexture(const QString& url, const QImage& image) {
    provided_.insert(url, image);
}

void DiceTextureCache::forgetTexture(const QString& url) {
    provided_.remove(url);
    // The leading bar makes the match begin where the last field does; without it, an address that
    // is the tail of a longer one would match that one too.
    const QString suffix = u'|' + url;
    const auto matches = [&suffix](const QString& key) { return key.endsWith(suffix); };
    auto dropFrom = [&matches](auto& table) {
        for (auto it = table.begin(); it != table.end();) {
            // erase returns the entry after the removed one, so the loop must not step on again.
            it = matches(it.key()) ? table.erase(it) : std::next(it);
        }
    };
    dropFrom(textures_);
    dropFrom(mips_);
    dropFrom(artworks_);
    for (auto it = noArtwork_.begin(); it != noArtwork_.end();) {
        it = matches(*it) ? noArtwork_.erase(it) : std::next(it);
    }
    // Builds still running are dropped as well, else a later call could join one begun with the
    // old picture. Synthesised and shipped materials stay, as their keys hold no address.
    textureFlights_.dropIf(matches);
    mipFlights_.dropIf(matches);
    artworkFlights_.dropIf(matches);
}

void paintTintedMaterial(canvas::Canvas& canvas, QSizeF size, const DiceThemeSpec& spec,
                         const QImage& material) {
    using canvas::Color;
    using canvas::Paint;
    const QRectF r(QPointF(0, 0), size);
    Paint gradient = Paint::fill(0xFFFFFFFF);
    gradient.shader = canvas::Shader::linear(QPointF(0, 0), QPointF(size.width(), size.height()),
                                             {Color(spec.body), Color(spec.bodyAlt)});
    canvas.drawRect(r, gradient);
    // With a null material only the gradient and the light are painted.
    if (!material.isNull()) {
        const QRectF s(0, 0, material.width(), material.height());
        Paint overlay;
        overlay.blendMode = canvas::BlendMode::Overlay;
        overlay.filterQuality = canvas::FilterQuality::Medium;
        canvas.drawImageRect(material, s, r, overlay);
        Paint screen;
        screen.blendMode = canvas::BlendMode::Screen;
        // The layer keeps the tint apart: Modulate multiplies the material by the edge colour
        // inside it, and restore() then screens the result over the picture, which can only
        // lighten it. Without a layer the tint would multiply the gradient as well.
        canvas.saveLayer(r, screen);
        Paint plain;
        plain.filterQuality = canvas::FilterQuality::Medium;
        canvas.drawImageRect(material, s, r, plain);
        Paint tint = Paint::fill(Color(spec.edge).withOpacity(0.55));
        tint.blendMode = canvas::BlendMode::Modulate;
        canvas.drawRect(r, tint);
        canvas.restore();
    }
    Paint light = Paint::fill(0xFFFFFFFF);
    // For 512 × 512 the centre lies at about (164, 133) and the radius is 409.6. Both stops are
    // white, so only the opacity changes, from 0.12 to 0.
    light.shader =
        canvas::Shader::radial(QPointF(0.32 * size.width(), 0.26 * size.height()), 0.8 * size.width(),
                               {Color(0xFFFFFFFF).withOpacity(0.12), Color(0x00FFFFFF)});
    canvas.drawRect(r, light);
}

QCoro::Task<QImage> bakeFromGrayscale(QImage image) {
    // Has to equal the width heightsOf works out for itself, since the heights are a bare array
    // that does not record its row length.
    const int w = std::min(image.width(), image.height());
    QCoro::Task<QImage> bake = bakeNormalHeightMap(heightsOf(image, false), w);
    QImage map = co_await std::move(bake);
    co_return map;
}

QCoro::Task<QImage> bakeFromLuminance(QImage image) {
    const int w = std::min(image.width(), image.height());
    QCoro::Task<QImage> bake = bakeNormalHeightMap(heightsOf(image, true), w);
    QImage map = co_await std::move(bake);
    co_return map;
}

}  // namespace zt
