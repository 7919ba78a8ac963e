#pragma once
// Baked face atlases: every face of a die in one theme, finished (material, relief labels, artwork)
// and laid out in square cells of one tile size, with the levels halved down to 16 px tiles. Views
// that show dice draw from them with at most two triangle batches per die.
//
//     if (auto atlas = DiceFaceAtlasCache::instance().peek(key)) ...          // at hand, never bakes
//     auto atlas = co_await DiceFaceAtlasCache::instance().atlasFor(key, theme);   // throws on failure
//
// - A die with F faces takes five columns when F ≥ 5, else F; face i sits in column i mod C, row
//   i ÷ C; the face spans 0.90625 of its tile (`facePixels`).
// - A ready atlas of the same subject (theme, sides, face value) with a larger tile serves a request;
//   one key has at most one bake, shared by its callers; a failed bake leaves nothing.
// - The bake records each face head-on through the painter: on its material program path when the
//   program loads (material or artwork relief, glyph relief atlas), else on its textured plain path
//   with the flat texture and the painter's labels. A recording on the program path is rasterised on
//   a worker (the immutable picture in, an image out), so a cold bake does not stall frames; the
//   halving of the levels runs on a worker too (`mipBaker`, bytes in and out).
// - At most 24 atlases and 72 MiB of pixels (levels included) are kept, least recently used out
//   first; the newest always stays.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/painting/dice_cache_support.h"
#include "features/dice/presentation/painting/dice_renderer.h"

namespace zt {

// Which atlas a die needs: its theme's look, its sides, the rolled value where the mesh has fewer faces
// than the die has sides (the d100 on the twenty-face mesh), and the tile in pixels.
struct DiceFaceAtlasKey {
    QString themeKey;
    int sides = 6;
    std::optional<int> faceValue;
    int tile = 128;

    // What of a theme changes its baked faces, joined by "|".
    static QString themeKeyOf(const DiceThemeSpec& spec);
    QString subject() const;
    QString id() const;
    bool operator==(const DiceFaceAtlasKey& other) const { return id() == other.id(); }
};

// The message to the halving worker: level 0's pixels and its grid.
struct AtlasMipRequest {
    QByteArray rgba;
    int width = 0;
    int height = 0;
    int columns = 1;
};

using MipBaker = std::function<QFuture<std::vector<QByteArray>>(AtlasMipRequest)>;

class DiceFaceAtlasCache {
public:
    static constexpr int kMaxAtlases = 24;
    static constexpr qint64 kMaxBytes = 72LL * 1024 * 1024;
    static DiceFaceAtlasCache& instance();

    // Replaceable (tests stall or fail it); the default runs `bakeAtlasMips` on a worker.
    static MipBaker mipBaker;

    // The d20's and the d6's atlases at the roll view's tiles; never fails.
    QCoro::Task<void> warm(DiceThemeSpec theme);

    // The largest device pixel ratio among the screens, at least 1.
    static double screenPixelRatio();
    // The tile for a die of `sides` drawn at `logicalSize` logical pixels per model unit.
    static int tileFor(int sides, double logicalSize, double pixelRatio);
    // The first of 128, 192, 256, 320, 384 whose face span (0.90625 × tile) is at least 1.2 × px.
    static int tileForFacePixels(double px);

    // A ready atlas of the key's subject with at least its tile, touched; never starts a bake.
    std::shared_ptr<const DiceFaceAtlas> peek(const DiceFaceAtlasKey& key);
    // The atlas for `key`, baked when none is ready; throws when it cannot be made.
    QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> atlasFor(DiceFaceAtlasKey key, DiceThemeSpec spec);

    // The bytes of an atlas's levels, 4 per pixel.
    static qint64 bytesOf(const DiceFaceAtlas& atlas);
    qint64 bytesHeld() const;
    int readyCount() const { return int(ready_.size()); }
    bool isBaking(const DiceFaceAtlasKey& key) const { return flights_.isRunning(key.id()); }
    // Test seam: registers an atlas as if a bake had made it.
    void keepForTests(const DiceFaceAtlasKey& key, std::shared_ptr<const DiceFaceAtlas> atlas) {
        touch(key, std::move(atlas));
    }
    void resetForTests();

    // The halvings of level 0 while its tile is above 16 px: each byte the rounded mean of its 2 × 2
    // block, (sum + 2) >> 2.
    static std::vector<QByteArray> bakeAtlasMips(const AtlasMipRequest& request);

private:
    DiceFaceAtlasCache() = default;
    std::optional<std::list<std::pair<DiceFaceAtlasKey, std::shared_ptr<const DiceFaceAtlas>>>::iterator>
    readyAtLeast(const DiceFaceAtlasKey& key);
    void touch(const DiceFaceAtlasKey& key, std::shared_ptr<const DiceFaceAtlas> atlas);
    QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> bake(DiceThemeSpec spec, int sides,
                                                           std::optional<int> faceValue, int tile);

    // Least recently used first.
    std::list<std::pair<DiceFaceAtlasKey, std::shared_ptr<const DiceFaceAtlas>>> ready_;
    dice_cache::KeyedFlights<std::shared_ptr<const DiceFaceAtlas>> flights_;
};

}  // namespace zt
