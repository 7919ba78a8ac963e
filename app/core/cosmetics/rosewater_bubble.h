#pragma once
// The rosewater bubble ("bubble.rosewater", still time 2.0): a deep-red rose on the bottom-right
// corner (and a smaller second one beside it where there is room) with dark green leaves and a
// dewdrop, a water drop on a tall right edge and a thin rose line just inside the edge. Still back:
// the inner line and the drops; still front: the leaves and the dewdrop; moving front: a petal that
// falls from the rose for 2.6 s of every 8.5 s, the gently swaying roses and a sparkle on the dew.
// The layout follows the bubble's size, corner radius and colour. UI thread only.

#include <QPointF>
#include <optional>
#include <vector>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/sparkle_batch.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class RosewaterBubble final : public BubbleArt {
public:
    struct Leaf {
        QPointF at;
        double angle;  // turns the upward unit leaf clockwise
        double length;
    };
    struct Layout {
        explicit Layout(const BubbleShape& shape);
        double roseR = 0;
        double secondR = 0;
        QPointF bottomCorner;
        QPointF topCorner;
        QPointF rose;
        QPointF roseStem;
        QPointF dew;
        std::optional<QPointF> second;
        QPointF secondStem;
        std::vector<Leaf> leaves;
        std::vector<QPointF> drops;
        QPointF fallTo;
    };
    struct Petal {
        QPointF at;
        double turn;
        double size;
    };

    RosewaterBubble();

    double stillTime() const override { return 2.0; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // The falling petal at t, none outside its 2.6 s of each 8.5 s or once shrunk away.
    static std::optional<Petal> petalAt(const Layout& layout, double t);
    // The dew sparkle's level at t (0 outside the first 0.9 s of every 2.9 s) and its point.
    static double sparkleLevel(double t);
    static QPointF sparkleAt(const Layout& layout, double t);

    const Layout& layout(const BubbleShape& shape);

private:
    bool stale(const BubbleShape& shape);
    void leafAt(canvas::Canvas& canvas, const Leaf& leaf);
    void drop(canvas::Canvas& canvas, QPointF centre, bool dark, double radius);
    void roseAt(canvas::Canvas& canvas, QPointF centre, QPointF pivot, double radius, double angle);

    canvas::Paint fill_;
    canvas::Paint stroke_;
    canvas::Paint imagePaint_;
    SparkleBatch sparkles_;
    std::optional<QSizeF> lastSize_;
    double lastRadius_ = -1;
    std::optional<QColor> lastColour_;
    std::optional<Layout> l_;
};

}  // namespace zt::cosmetics
