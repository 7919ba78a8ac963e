#pragma once
// The surface images of a dice theme, for the face-atlas baker: the material (a normal and height map
// of the theme's pattern and seed) with its mip levels, the artwork of a theme with a picture of its
// own (its colour levels and a relief made from it), and the flat tinted texture the painter uses
// when the material program is not there.
//
//     QImage flat = co_await DiceTextureCache::instance().imageFor(theme);
//     auto artwork = co_await DiceTextureCache::instance().artworkFor(theme);   // null: none
//
// - Entries are keyed by what changes the surface: id, seed, pattern, body, alternate body and edge
//   colours, and the texture address ("drawn" without one). Pip colour, finish and glyph style are not
//   part of the key, so themes differing only in those share every image.
// - Every table shares one build per key among its callers; a build that fails leaves no entry.
// - A material comes from a picture shipped for the pattern ("assets/dice/<pattern>.png", read as a
//   grey height map) when the build lists one, else it is synthesised for the seed. Artwork comes
//   from a texture given with `provideTexture`, else the download store "zantuDiceTextures" (180 days,
//   80 files, 8 s for a fetch), else a picture shipped for the theme ("assets/dice/art/<id>.png").
//   The build ships no dice pictures; every one is optional.
// - Only https addresses are downloaded (plain http to a loopback host is kept for tests and the local
//   stand-in); log lines print addresses without their query, since signed addresses carry
//   credentials there.
// - The cache owns every image it hands out; nothing leaves except by `evict` and `forgetTexture`.
// UI thread only; synthesis runs on a worker (dice_material_synth.h).

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/painting/dice_cache_support.h"
#include "features/dice/presentation/painting/dice_renderer.h"

namespace zt::async {
class Clock;
}
namespace zt::canvas {
class Canvas;
}
namespace zt::image_cache {
class CacheManager;
}

namespace zt {

class AssetSource;

// The download store of dice artwork, files named by a hash of their address.
class DiceTextureCacheManager {
public:
    static constexpr const char* kKey = "zantuDiceTextures";
    static constexpr qint64 kStalePeriodSeconds = 180 * 86400;  // 15,552,000
    static constexpr int kMaxObjects = 80;
    static image_cache::CacheManager& instance();
};

using MipList = std::shared_ptr<const std::vector<QImage>>;

class DiceTextureCache {
public:
    static constexpr int kFetchLimitMs = 8000;
    static DiceTextureCache& instance();

    // id|seed|pattern|body|bodyAlt|edge|art (colours as 32-bit ARGB in decimal, art the address or
    // "drawn").
    static QString keyFor(const DiceThemeSpec& spec);

    // The artwork, else the material and its levels; never fails.
    QCoro::Task<void> warm(DiceThemeSpec spec);
    QCoro::Task<QImage> materialFor(DiceThemeSpec spec);
    // The material, then halvings down to 64 px (512 gives 512, 256, 128, 64).
    QCoro::Task<MipList> materialMipsFor(DiceThemeSpec spec);
    // Null when the theme has no picture of its own (remembered until `forgetTexture` of its address).
    QCoro::Task<std::shared_ptr<const DiceArtwork>> artworkFor(DiceThemeSpec spec);
    // The flat texture: the theme's own picture as it is, else its material tinted, 512 × 512.
    QCoro::Task<QImage> imageFor(DiceThemeSpec spec);

    // Drops the theme's flat texture only.
    void evict(const DiceThemeSpec& spec);
    // Later fetches of `url` use `image` instead of downloading.
    void provideTexture(const QString& url, const QImage& image);
    // Drops the provided image and every entry (and build) keyed with this address.
    void forgetTexture(const QString& url);
    // Whether an image was provided for `url` and not forgotten since.
    bool provides(const QString& url) const { return provided_.contains(url); }

    // Whether a shipped asset may hold `path`: true when the build's asset manifest lists it (or
    // cannot be read), else whether installed published content lists it.
    bool ships(const QString& path);

    // Tests: the download store, the clock of the fetch limit, where assets are read and which the
    // build lists (nullopt: the manifest cannot be read), and a clean slate of every table.
    void setDownloads(image_cache::CacheManager* manager) { downloads_ = manager; }
    void setClock(async::Clock* clock) { clock_ = clock; }
    void setAssetsForTests(AssetSource* source, std::optional<QStringList> manifest);
    void resetForTests();

private:
    DiceTextureCache() = default;
    QCoro::Task<QImage> buildMaterial(DiceThemeSpec spec);
    QCoro::Task<std::optional<QImage>> shippedMaterial(DicePattern pattern);
    QCoro::Task<std::optional<QImage>> loadShipped(QString path, int size);
    QCoro::Task<std::optional<QImage>> fetchTexture(QString url, QString themeId);
    QCoro::Task<std::optional<QImage>> themePicture(DiceThemeSpec spec);
    QCoro::Task<std::shared_ptr<const DiceArtwork>> buildArtwork(DiceThemeSpec spec);
    QCoro::Task<MipList> buildMaterialMips(DiceThemeSpec spec);
    QCoro::Task<QImage> generate(DiceThemeSpec spec);
    AssetSource& assets();
    image_cache::CacheManager& downloads();

    QHash<QString, QImage> textures_;
    dice_cache::KeyedFlights<QImage> textureFlights_;
    QHash<QString, MipList> mips_;
    dice_cache::KeyedFlights<MipList> mipFlights_;
    QHash<QString, std::shared_ptr<const DiceArtwork>> artworks_;
    QSet<QString> noArtwork_;
    dice_cache::KeyedFlights<std::shared_ptr<const DiceArtwork>> artworkFlights_;
    QHash<QString, QImage> provided_;

    // Kept for the process: shipped materials by pattern (a null image: none ships), synthesised
    // materials by "<pattern>:<seed>", and the build's asset list.
    QHash<int, QImage> shipped_;
    QHash<QString, QImage> synthesised_;
    dice_cache::KeyedFlights<QImage> synthFlights_;
    std::optional<std::optional<QStringList>> manifest_;

    image_cache::CacheManager* downloads_ = nullptr;
    async::Clock* clock_ = nullptr;
    AssetSource* assets_ = nullptr;
};

// The flat texture of a theme over `material`: the body gradient, the material overlaid, a screen
// layer tinted by the edge colour, and a soft light from the upper left.
void paintTintedMaterial(canvas::Canvas& canvas, QSizeF size, const DiceThemeSpec& spec,
                         const QImage& material);

// A grey picture as a height map (red channel), and a picture's luminance as one (dark stands high);
// both bake the picture's top-left square, as wide as its shorter side.
QCoro::Task<QImage> bakeFromGrayscale(QImage image);
QCoro::Task<QImage> bakeFromLuminance(QImage image);

// http(s) addresses the artwork may be downloaded from: https, or http to a loopback host.
bool isDiceArtworkAddress(const QString& url);

}  // namespace zt
