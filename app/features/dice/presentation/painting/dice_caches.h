#pragma once
// The drawing caches of the dice in a chat: face atlases, glyph reliefs and material textures per
// theme. Warming one builds what the first roll of that theme needs, so it draws at once.
//
//     DiceFaceAtlasCache::instance().warm(resolveDiceTheme({}));
//
// Views that draw dice ask the face atlas cache first: `peek` for an atlas at hand (never bakes),
// `atlasFor` to wait for one. Until the bake is built, no atlas is ever ready and `atlasFor` answers
// none, so the views draw on the painter's plain path. Warming records the theme and builds nothing.
// Warming never fails (errors are the caches' to swallow). UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "features/dice/domain/entities/dice_theme_spec.h"

namespace zt {

struct DiceFaceAtlas;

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

class DiceFaceAtlasCache {
public:
    static DiceFaceAtlasCache& instance();
    void warm(const DiceThemeSpec& theme) { warmed_.insert(theme.id); }
    bool isWarm(const QString& themeId) const { return warmed_.contains(themeId); }

    // The largest device pixel ratio among the screens, at least 1.
    static double screenPixelRatio();
    // The tile for a die of `sides` drawn at `logicalSize` logical pixels per model unit.
    static int tileFor(int sides, double logicalSize, double pixelRatio);
    // The first of 128, 192, 256, 320, 384 whose face span (0.90625 × tile) is at least 1.2 × px.
    static int tileForFacePixels(double px);

    // A ready atlas of the key's subject with at least its tile; never starts a bake.
    std::shared_ptr<const DiceFaceAtlas> peek(const DiceFaceAtlasKey& key) const;
    // The atlas for `key`, or none when it cannot be made.
    QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> atlasFor(DiceFaceAtlasKey key, DiceThemeSpec spec);

private:
    QSet<QString> warmed_;
    QHash<QString, std::pair<DiceFaceAtlasKey, std::shared_ptr<const DiceFaceAtlas>>> ready_;
};

class DiceGlyphCache {
public:
    static DiceGlyphCache& instance();
    void warm() { warm_ = true; }
    bool isWarm() const { return warm_; }

private:
    bool warm_ = false;
};

class DiceTextureCache {
public:
    static DiceTextureCache& instance();
    void warm(const DiceThemeSpec& theme) { warmed_.insert(theme.id); }
    bool isWarm(const QString& themeId) const { return warmed_.contains(themeId); }

private:
    QSet<QString> warmed_;
};

}  // namespace zt
