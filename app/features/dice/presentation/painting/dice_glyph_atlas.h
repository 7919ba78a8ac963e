#pragma once
// Face label reliefs for the material program: one image per die type, glyph style and tile, every
// face's label in its own cell, turned into the slope of an engraved label and its ink.
//
//     auto glyphs = co_await DiceGlyphCache::instance().atlasFor({20, DiceGlyph::numerals, {}, 256});
//
// Cells follow the face-atlas layout: five columns when the mesh has five faces or more, else one per
// face. A relief pixel holds the surface normal's x and y in R and G (−1 … 1 as 0 … 255, y down the
// image), the label's ink coverage in B, and 255 in A. The labels are laid out and recorded on the UI
// thread; the blur and the normals run on a worker (`reliefBaker`, bytes in and out). Builds of one
// key are shared; a failure reaches every waiter and leaves nothing. Ready atlases are kept up to
// 32 MiB, least recently used out first, the newest always kept. UI thread only.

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

struct GlyphAtlasKey {
    int sides = 6;
    DiceGlyph glyph = DiceGlyph::numerals;
    // The rolled value, only where the mesh has fewer faces than the die has sides.
    std::optional<int> faceValue;
    int tile = 128;

    QString id() const;
    bool operator==(const GlyphAtlasKey& other) const = default;
};

// The message to the worker: plain values only.
struct GlyphReliefRequest {
    QByteArray rgba;
    int width = 0;
    int height = 0;
    int tile = 128;
};

using ReliefBaker = std::function<QFuture<QByteArray>(GlyphReliefRequest)>;

class DiceGlyphCache {
public:
    static constexpr qint64 kMaxBytes = 32LL * 1024 * 1024;
    static DiceGlyphCache& instance();

    // Replaceable (tests stall or fail it); the default runs `bakeGlyphRelief` on a worker.
    static ReliefBaker reliefBaker;

    // The d20's and the d6's numerals at the roll view's tiles; never fails.
    QCoro::Task<void> warm();
    QCoro::Task<std::shared_ptr<const DiceGlyphAtlas>> atlasFor(GlyphAtlasKey key);
    std::shared_ptr<const DiceGlyphAtlas> peek(const GlyphAtlasKey& key);
    int readyCount() const { return int(ready_.size()); }
    qint64 bytesHeld() const;
    void resetForTests();

    // The label of face `face` (0-based) of a die with `key.sides`: 1 … F on dice whose mesh has a
    // face per side; on fewer faces each face stands for a step of sides ÷ faces, and the face of a
    // given value reads that value.
    static QString labelForFace(const DiceMesh& mesh, const GlyphAtlasKey& key, int face);
    static QByteArray bakeGlyphRelief(const GlyphReliefRequest& request);
    // One horizontal then one vertical mean of 2r + 1 values, edges repeated.
    static std::vector<float> boxBlur(const std::vector<float>& values, int width, int height, int radius);

private:
    DiceGlyphCache() = default;
    QCoro::Task<std::shared_ptr<const DiceGlyphAtlas>> build(GlyphAtlasKey key);
    void keep(const GlyphAtlasKey& key, std::shared_ptr<const DiceGlyphAtlas> atlas);

    // Least recently used first.
    std::list<std::pair<GlyphAtlasKey, std::shared_ptr<const DiceGlyphAtlas>>> ready_;
    dice_cache::KeyedFlights<std::shared_ptr<const DiceGlyphAtlas>> flights_;
};

}  // namespace zt
