#include "features/dice/presentation/painting/dice_caches.h"

namespace zt {

DiceFaceAtlasCache& DiceFaceAtlasCache::instance() {
    static DiceFaceAtlasCache cache;
    return cache;
}

DiceGlyphCache& DiceGlyphCache::instance() {
    static DiceGlyphCache cache;
    return cache;
}

DiceTextureCache& DiceTextureCache::instance() {
    static DiceTextureCache cache;
    return cache;
}

}  // namespace zt
