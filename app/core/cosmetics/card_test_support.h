#pragma once
// A card frame that records what the painter hands it, for the tests of the card frames' painter,
// view and sample.

#include <vector>

#include "core/cosmetics/card_art.h"

namespace zt::cosmetics::testing {

class SpyCard final : public CardArt {
public:
    double still = 0.7;
    bool layer = false;
    std::vector<double> times;  // of the front passes
    int backs = 0;
    std::vector<CardShape> shapes;  // of every pass

    double stillTime() const override { return still; }
    bool usesLayer() const override { return layer; }
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override {
        times.push_back(t);
        shapes.push_back(shape);
        canvas.drawRect(QRectF(-10, -10, 4, 4), canvas::Paint::fill(0xFF00FF00u));
    }
    void paintBack(canvas::Canvas&, const CardShape& shape) override {
        ++backs;
        shapes.push_back(shape);
    }
};

}  // namespace zt::cosmetics::testing
