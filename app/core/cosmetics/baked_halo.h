#pragma once
// The halo of a name on a nameplate, baked: up to ten soft shadows per glyph would be drawn on every
// paint, so a theme marks the text styles that want the halo (their shadow list is `HaloBake::marker`,
// which draws nothing when painted normally) and a `HaloBake` draws the halo of every marked
// paragraph below it once into an image, drawn under its content on every paint.
//
//     auto* bake = new HaloBake(NameplateDecoration::haloOf(art, capped), ratio, content);
//     // ClampedText below it whose theme carries the marker gets the halo
//
// What it collects: the paragraphs of the painted text views below it (`HaloText`), walking the
// widgets in child order, skipping hidden ones and never entering a widget that paints through a
// `StepImage` or another `HaloBake`; a paragraph is baked only when its style carries the marker and
// its inline objects match its placeholders. A stock QLabel gets no halo. Each shadow is the glyph
// coverage in its colour, offset and blurred, in list order. Where a later paragraph's halo lies on
// an earlier one's glyphs, a cover image restores that overlap, drawn over the content by a child
// raised above it.
//
// Bakes are shared: a process-wide cache of at most 48 keyed by the pixel ratio, the halo and every
// paragraph's layout (deep value equality). A view holds one bake at a time; an evicted bake keeps its
// images while a view still uses it. A bake wider or taller than 4096 device pixels is not made, and
// its key is kept so it is not tried again until the key changes. `HaloBakeUse` is the same for a row
// painter that hands its text items in. UI thread only.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/theme/toolkit_theme.h"
#include "core/widgets/halo_text.h"

class QPainter;

namespace zt {

// One collected paragraph: its layout (offset relative to the bake) and its inline objects' boxes.
struct HaloWords {
    HaloParagraph paragraph;
    QList<QSizeF> boxes;
    bool operator==(const HaloWords&) const = default;
};

struct HaloBakeKey {
    double pixelRatio = 1;
    QList<TextShadow> halo;
    std::vector<HaloParagraph> words;
    bool operator==(const HaloBakeKey&) const = default;
};
size_t qHash(const HaloBakeKey& key, size_t seed = 0);

// One bake: the halo image, the cover image (may be null) and where both are drawn.
struct HaloBaked {
    QImage halo;
    QImage cover;
    QRectF rect;
    int users = 0;
    bool evicted = false;
};

// The halo of a set of paragraphs for one view: the bake in use and its key.
class HaloBakeUse {
public:
    HaloBakeUse() = default;
    ~HaloBakeUse();
    HaloBakeUse(const HaloBakeUse&) = delete;
    HaloBakeUse& operator=(const HaloBakeUse&) = delete;

    // Takes the bake of these paragraphs (marked ones only; the others are left out): the current one
    // when the key is equal, else the cache's, else a new one.
    void update(const std::vector<HaloWords>& words, const QList<TextShadow>& halo, double pixelRatio);
    // Draws the halo image (under the text) or the cover image (over it), moved by `offset`.
    void paintHalo(QPainter& painter, QPointF offset = {}) const;
    void paintCover(QPainter& painter, QPointF offset = {}) const;
    // Lets go of the bake.
    void release();

    const std::shared_ptr<HaloBaked>& current() const { return bake_; }
    const std::optional<HaloBakeKey>& key() const { return key_; }

private:
    void use(std::optional<HaloBakeKey> key, std::shared_ptr<HaloBaked> bake);

    std::optional<HaloBakeKey> key_;
    std::shared_ptr<HaloBaked> bake_;
};

class HaloBake : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCapacity = 48;
    static constexpr int kMaxPixels = 4096;

    // The unique empty list by which a text style asks for the baked halo.
    static const TextShadows& marker();
    static bool marks(const TextShadows& shadows) { return shadows && shadows == marker(); }
    // ceil(the widest reach of a shadow, 3σ + |offset|) + 1; 1 for no shadows.
    static int reach(const QList<TextShadow>& halo);

    // Wraps `child` (which fills it); the halo is drawn at `pixelRatio` device pixels per logical one.
    HaloBake(QList<TextShadow> halo, double pixelRatio, QWidget* child, QWidget* parent = nullptr);
    ~HaloBake() override;

    void setHalo(const QList<TextShadow>& halo);
    void setPixelRatio(double ratio);
    const QList<TextShadow>& halo() const { return halo_; }
    double pixelRatio() const { return ratio_; }
    QWidget* child() const { return child_; }
    const HaloBakeUse& bake() const { return use_; }

    // The marked paragraphs below, as the next paint collects them.
    std::vector<HaloWords> collect() const;

    // The process-wide cache (tests): its size, the lookups made so far and a reset.
    static int cacheSize();
    static int cacheLookups();
    static void clearCache();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Cover;

    QList<TextShadow> halo_;
    double ratio_;
    QPointer<QWidget> child_;
    Cover* cover_;
    HaloBakeUse use_;
};

}  // namespace zt
