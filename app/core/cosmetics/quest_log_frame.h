#pragma once
// The quest-log card frame ("card.questlog", still time 1, no layer, no back pass): a pixel-art
// border like a role-playing game's dialogue box. Square cells of one unit build a bevelled band of
// six or seven coloured rows along the four edges, rounded at the corners cell by cell; a faceted gem
// sits in each corner, one gem at a time flashes a white sparkle (0.5 s of every 2.4 s, gem after
// gem), and a blinking, bobbing arrow that asks the reader to go on sits inside the bottom-right
// corner.
//
// The unit is a whole number of device pixels, and every cell, gem, sparkle and arrow is drawn with
// one paint without anti-aliasing, so the cells stay crisp. The border is gathered into one path per
// colour and baked in bands when the size, radius, surface or keep-clear rects change; a paint draws
// the bands and at most ten rectangles. Cells near a keep-clear oval are left out and the ring
// round them is drawn in the outline colour; gems and the arrow that would touch one are left out.
// UI thread only.

#include <QPointF>
#include <optional>
#include <utility>
#include <vector>

#include "core/cosmetics/card_frames_c.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class QuestLogFrame final : public CardArt {
public:
    bool bakesOnWorker() const override { return true; }
    // Corners in gem order: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    struct Gem {
        QPointF corner;  // the sprite's top-left cell
        int index;       // its corner
    };

    QuestLogFrame();

    double stillTime() const override { return 1; }
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // The cell size: 2 × scale rounded down to whole device pixels, at least one device pixel.
    static double unitFor(double scale, double ratio);

    // The device pixel ratio of the bake; `bakeRatio()` when unset (tests set it).
    std::optional<double> ratio;

    // Of the last build: the cell size, the bands, the band colours in use (outermost first), the
    // cells gathered per colour in the order the colours came, how many cells there are, and the
    // gems placed.
    double unit() const { return u_; }
    int bands() const { return int(lit_.size()); }
    const std::vector<canvas::Color>& lit() const { return lit_; }
    const std::vector<canvas::Color>& shaded() const { return shaded_; }
    const std::vector<std::pair<canvas::Color, canvas::Path>>& cells() const { return cells_; }
    int cellCount() const { return cellCount_; }
    const std::vector<Gem>& gems() const { return gems_; }

private:
    void build(const CardShape& shape);
    void gem(canvas::Canvas& canvas, QPointF corner, int index);
    void fill(canvas::Canvas& canvas, QPointF from, QPointF to, canvas::Color colour);

    frames_c::Built built_;
    frames_c::Bake bake_;
    canvas::Paint cell_;
    double u_ = 1;
    double w_ = 0;
    double h_ = 0;
    std::vector<canvas::Color> lit_;
    std::vector<canvas::Color> shaded_;
    std::vector<std::pair<canvas::Color, canvas::Path>> cells_;
    int cellCount_ = 0;
    std::vector<Gem> gems_;
};

}  // namespace zt::cosmetics
