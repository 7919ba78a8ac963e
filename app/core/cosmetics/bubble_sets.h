#pragma once
// Bubble decorations whose built geometry or colours follow the bubble's colour as well as its size
// and corner radius (`Sized`).
//
// - SilverLiningBubble ("bubble.silverlining", still time 2.2): the bubble as a cloud. Big and small
//   puffs alternate along the outline, fewer and flatter along the bottom, drawn in the bubble's own
//   colour with a bright lining along the upper edges and a darker underside; each puff breathes so
//   the edge billows. Its one pass is the moving back pass. A translucent bubble keeps the cloud
//   outside its outline; an opaque one is covered too.
//
// UI thread only.

#include <QPointF>
#include <memory>
#include <vector>

#include "core/cosmetics/bubble_decorations.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class SilverLiningBubble final : public BubbleArt {
public:
    struct Puff {
        QPointF position;
        QPointF normal;
        double radius;
        double outset;
        double speed;
        double phase;
        bool big;
    };
    struct Sample {
        QPointF point;
        QPointF normal;
        std::vector<int> near;
    };

    SilverLiningBubble();

    double stillTime() const override { return 2.2; }
    void paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    const std::vector<Puff>& puffs() const { return puffs_; }
    const std::vector<Sample>& samples() const { return samples_; }
    // The cloud's outline points at t, one per sample (after a pass or `silhouette`).
    const std::vector<QPointF>& edgePoints() const { return edgePoints_; }
    void silhouette(double t);
    canvas::Color lining() const { return light_; }
    canvas::Color underside() const { return shadow_; }
    canvas::Color rimShade() const { return tintShade_; }
    const Sized& cache() const { return cache_; }
    // Rebuilds when the key changed (tests).
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);
    void fill(canvas::Canvas& canvas, double dy);

    Sized cache_;
    canvas::Paint fillPaint_;
    canvas::Path outline_;
    std::vector<Puff> puffs_;
    std::vector<Sample> samples_;
    std::vector<QPointF> puffCentres_;
    std::vector<QPointF> edgePoints_;
    std::vector<double> puffRadii_;
    canvas::Path outside_;
    std::shared_ptr<const canvas::Shader> shading_;
    canvas::Color light_{0};
    canvas::Color shadow_{0};
    canvas::Color tintShade_{0};
    bool dark_ = false;
};

}  // namespace zt::cosmetics
