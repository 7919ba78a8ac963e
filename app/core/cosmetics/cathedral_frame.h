#pragma once
// The cathedral card frame ("card.cathedral", still time 3.4, drawn in a layer): a stained-glass
// border 11s deep inside the card's edge, cut into jewel-coloured panes held by lead cames, with a
// pale-glass diamond round a jewel between neighbouring panes of each edge and a ruby pane (or a ruby,
// amber and ruby triple on large corners) in each rounded corner. Coloured light spills a short way
// into the card, and a soft light travels once round the border every 11 s, brightening the panes it
// passes.
//
// Glass, leads and spill are baked in bands when the size, radius, surface colour or keep-clear rects
// change; only the travelling light is drawn per frame. Keep-clear areas are cut out of glass, leads
// and light and ringed by a came. UI thread only.

#include <QPointF>
#include <optional>
#include <vector>

#include "core/cosmetics/card_frames_c.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class CathedralFrame final : public CardArt {
public:
    bool bakesOnWorker() const override { return true; }
    enum class Part { corner, edge, jewel, pale };
    struct Pane {
        canvas::Path outline;
        canvas::Color colour;
        QPointF centre;
        Part part;
    };
    struct Spill {
        double from;
        double to;
        canvas::Color colour;
    };

    CathedralFrame();

    double stillTime() const override { return 3.4; }
    bool usesLayer() const override { return true; }
    void paintBack(canvas::Canvas& canvas, const CardShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // Where the travelling light is at t (after a build).
    QPointF lightAt(double t) const;

    // The layout of the last build.
    const std::vector<Pane>& panes() const { return panes_; }
    const std::vector<Spill>& spills() const { return spills_; }
    double rimLength() const { return length_; }
    const std::optional<frames_c::Rim>& rim() const { return rim_; }

private:
    struct Jewels {
        std::int64_t k = 0;
        int last = -1;
    };

    void ensure(const CardShape& shape);
    void build(const CardShape& shape);
    QPointF at(double a, double d) const;
    canvas::Color nextJewel(Jewels& jewels) const;
    void quad(double from, double to, canvas::Color colour, Part part);
    void curve(double a, double c);
    void straight(double from, double to, Jewels& jewels);
    void diamond(double a, double width, Jewels& jewels);
    void paintGlass(canvas::Canvas& canvas);
    void paintLeads(canvas::Canvas& canvas, const CardShape& shape);
    void paintSpill(canvas::Canvas& canvas, const CardShape& shape);

    frames_c::Built built_;
    frames_c::Bake glass_;
    frames_c::Bake leads_;
    frames_c::Bake spill_;
    canvas::Paint fill_;
    canvas::Paint line_;
    std::vector<Pane> panes_;
    // Per pane, made with the layout: whether it reaches where the keep-clear mask is not fully open.
    std::vector<bool> paneNearClear_;
    std::vector<Spill> spills_;
    double s_ = 1;
    double band_ = 11;
    double length_ = 0;
    bool dark_ = false;
    std::optional<frames_c::Rim> rim_;
    std::optional<canvas::Path> clearMask_;
};

}  // namespace zt::cosmetics
