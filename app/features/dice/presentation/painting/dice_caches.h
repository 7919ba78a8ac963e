#pragma once
// The drawing caches of the dice in a chat: face atlases, glyph reliefs and material textures per
// theme. Warming one builds what the first roll of that theme needs, so it draws at once.
//
//     DiceFaceAtlasCache::instance().warm(resolveDiceTheme({}));
//
// Until the chat's dice renderer fills them in, warming records the theme and builds nothing.
// Warming never fails (errors are the caches' to swallow). UI thread only.

#include <QSet>
#include <QString>

#include "features/dice/domain/entities/dice_theme_spec.h"

namespace zt {

class DiceFaceAtlasCache {
public:
    static DiceFaceAtlasCache& instance();
    void warm(const DiceThemeSpec& theme) { warmed_.insert(theme.id); }
    bool isWarm(const QString& themeId) const { return warmed_.contains(themeId); }

private:
    QSet<QString> warmed_;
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
