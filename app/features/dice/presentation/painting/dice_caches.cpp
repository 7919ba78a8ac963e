/*
 * Turns a theme and a die into text keys, works out how many pixels a face needs on screen, and
 * looks ready atlases up by those keys. A lookup compares subjects, which leave the tile out, so
 * one atlas can serve several sizes. Waiting for an atlas runs the same lookup and yields null
 * when nothing fits. Each cache is a function-local static, built on first use.
 */
#include "features/dice/presentation/painting/dice_caches.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <array>

#include "features/dice/presentation/painting/dice_mesh.h"
#include "features/dice/presentation/painting/dice_renderer.h"

namespace zt {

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

QString DiceFaceAtlasKey::subject() const {
    return themeKey + u'|' + QString::number(sides) + u'|' +
           (faceValue ? QString::number(*faceValue) : QString());
}

QString DiceFaceAtlasKey::id() const {
    return subject() + u'|' + QString::number(tile);
}

double DiceFaceAtlasCache::screenPixelRatio() {
    double ratio = 1;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* screen : QGuiApplication::screens())
            ratio = std::max(ratio, screen->devicePixelRatio());
    return ratio;
}

// The 1.2 leaves room to scale down rather than up. For px 100 the span must reach 120: 128 gives
// 116, so 192 (174) is taken. Above 290 px no tile is enough and 384 is used anyway.
int DiceFaceAtlasCache::tileForFacePixels(double px) {
    for (int tile : {128, 192, 256, 320, 384})
        if (0.90625 * tile >= 1.2 * px)
            return tile;
    return 384;
}

// The face lies c in front of the die's centre, so perspective enlarges its diameter 2r by k / (k
// - c).
int DiceFaceAtlasCache::tileFor(int sides, double logicalSize, double pixelRatio) {
    const DiceMesh& mesh = DiceMesh::forSides(sides);
    const double c = mesh.faces().front().centre.length();
    const double r = mesh.frames().front().outerRadius;
    const double k = dice_paint::kViewDistance;
    return tileForFacePixels(2 * r * logicalSize * pixelRatio * k / (k - c));
}

std::shared_ptr<const DiceFaceAtlas> DiceFaceAtlasCache::peek(const DiceFaceAtlasKey& key) const {
    const QString subject = key.subject();
    std::shared_ptr<const DiceFaceAtlas> best;
    int bestTile = 0;
    // Takes the smallest tile that is large enough: with 192 and 320 ready, a request for 128 gets
    // 192.
    for (const auto& [k, atlas] : ready_)
        if (k.subject() == subject && k.tile >= key.tile && (!best || k.tile < bestTile)) {
            best = atlas;
            bestTile = k.tile;
        }
    return best;
}

QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> DiceFaceAtlasCache::atlasFor(DiceFaceAtlasKey key,
                                                                               DiceThemeSpec) {
    // No bake yet: what is ready is all there is.
    co_return peek(key);
}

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
